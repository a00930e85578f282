// What the viewer's copy engine costs: one unused 4 MB file copied to a size-limited diskette
// through KuDir (Alt+A, Alt+Y: start, copy, end message, quit), next to a host loop that copies
// the same file in 2,048-byte reads and writes, and next to the host's cp. Paired rounds: every
// iteration runs all three. Counters: the ratios to the host loop and to cp.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/resident_layout.h"
#include "monitor/monitor.h"
#include "tests/support/test_pc.h"
#include "viewer/viewer.h"

namespace {

constexpr size_t FileBytes = 4 * 1024 * 1024;

void HostLoopCopy(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) throw std::runtime_error("host copy cannot open");
    char buffer[2048];
    for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
        if (write(out, buffer, size_t(n)) != n) throw std::runtime_error("host copy short write");
    close(in);
    close(out);
}

void BM_CopyOneFileToALimitedDiskette(benchmark::State& state) {
    ku::test::TestPc pc;
    pc.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
    pc.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
    pc.AddProgramFile("C:\\KURES.COM", "KURES");
    pc.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
    pc.WriteHostFile('C', "DATA/BIG.DAT", std::string(FileBytes, 'x'));
    pc.MapDrive('A', ku::test::TestDrive{.Floppy = true, .SizeLimit = 3 * FileBytes});
    if (pc.Run("C:\\KURES.COM", "700") != 0x0300) throw std::runtime_error("KuRes did not install");
    // The monitor records nothing more, so the file stays unused from one round to the next.
    pc.memory().WriteBlock(pc::FarPtr(0x0050, 0), ku::resident::SignatureText, 8);
    pc::FarPtr header = ku::MultiplexProbeAt(pc::FarPtr(0x0050, 0)).Header;
    pc.memory().Write16(header + 12, 1);
    // One record, of another file: the commands act only on a directory that holds something.
    ku::DirEntry other{};
    other.Drive = 'C';
    other.Directory[0] = '\\';
    other.FileName[0] = 'X';
    pc.memory().WriteStruct(pc.memory().ReadFar(header + 120), other);
    pc.memory().Write16(header + 10, 1);
    std::string source = pc.HostFolder('C') + "/DATA/BIG.DAT";
    std::string copy = pc.HostFolder('A') + "/BIG.DAT";
    std::string host_copy = pc.HostFolder('C') + "/HOSTCOPY.DAT";
    std::string command = "cp " + source + " " + pc.HostFolder('C') + "/CPCOPY.DAT";
    double engine = 0, loop = 0, cp = 0;
    for (auto _ : state) {
        std::filesystem::remove(copy);
        auto t0 = std::chrono::steady_clock::now();
        pc.Keys("{Alt+O}{Ctrl+Backspace}c:\\data{Esc}{Alt+A}{Alt+Y}Yx{Esc}Y");
        if (pc.Run("C:\\KU\\KUDIR.EXE") != 0) throw std::runtime_error("KuDir failed");
        auto t1 = std::chrono::steady_clock::now();
        HostLoopCopy(source, host_copy);
        auto t2 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
        auto t3 = std::chrono::steady_clock::now();
        if (std::filesystem::file_size(copy) != FileBytes) throw std::runtime_error("the copy is not whole");
        engine += std::chrono::duration<double, std::milli>(t1 - t0).count();
        loop += std::chrono::duration<double, std::milli>(t2 - t1).count();
        cp += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    state.counters["engine_ms"] = engine / double(state.iterations());
    state.counters["host_2k_loop_ms"] = loop / double(state.iterations());
    state.counters["cp_ms"] = cp / double(state.iterations());
    state.counters["x_host_2k_loop"] = engine / loop;
    state.counters["x_cp"] = engine / cp;
}
BENCHMARK(BM_CopyOneFileToALimitedDiskette)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same for 200 unused files of 20 KB, where the cost of each file's opens, creates and
// stamps counts more than its bytes; next to one cp of all of them. Target: within 2x of cp.
void BM_Copy200SmallFilesToALimitedDiskette(benchmark::State& state) {
    constexpr int Files = 200;
    constexpr size_t SmallBytes = 20 * 1024;
    ku::test::TestPc pc;
    pc.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
    pc.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
    pc.AddProgramFile("C:\\KURES.COM", "KURES");
    pc.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
    for (int i = 0; i < Files; ++i) pc.WriteHostFile('C', "DATA/F" + std::to_string(i) + ".DAT", std::string(SmallBytes, 'x'));
    pc.MapDrive('A', ku::test::TestDrive{.Floppy = true, .SizeLimit = 3 * Files * SmallBytes});
    if (pc.Run("C:\\KURES.COM", "700") != 0x0300) throw std::runtime_error("KuRes did not install");
    pc.memory().WriteBlock(pc::FarPtr(0x0050, 0), ku::resident::SignatureText, 8);
    pc::FarPtr header = ku::MultiplexProbeAt(pc::FarPtr(0x0050, 0)).Header;
    pc.memory().Write16(header + 12, 1);
    ku::DirEntry other{};
    other.Drive = 'C';
    other.Directory[0] = '\\';
    other.FileName[0] = 'X';
    pc.memory().WriteStruct(pc.memory().ReadFar(header + 120), other);
    pc.memory().Write16(header + 10, 1);
    std::string cp_target = pc.HostFolder('C') + "/CPCOPY";
    std::string command = "cp " + pc.HostFolder('C') + "/DATA/* " + cp_target;
    double engine = 0, cp = 0;
    for (auto _ : state) {
        // The diskette's folder stays (the drive holds it open); its files go.
        for (const auto& e : std::filesystem::directory_iterator(pc.HostFolder('A'))) std::filesystem::remove_all(e.path());
        std::filesystem::remove_all(cp_target);
        std::filesystem::create_directories(cp_target);
        auto t0 = std::chrono::steady_clock::now();
        pc.Keys("{Alt+O}{Ctrl+Backspace}c:\\data{Esc}{Alt+A}{Alt+Y}Yx{Esc}Y");
        try {
            if (pc.Run("C:\\KU\\KUDIR.EXE") != 0) throw std::runtime_error("KuDir failed");
        } catch (...) {
            for (const std::string& line : pc.Screen()) std::fprintf(stderr, "%s\n", line.c_str());
            throw;
        }
        auto t1 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
        auto t2 = std::chrono::steady_clock::now();
        size_t copied = 0;
        for (const auto& e : std::filesystem::directory_iterator(pc.HostFolder('A')))
            if (e.path().extension() == ".DAT" && std::filesystem::file_size(e.path()) == SmallBytes) ++copied;
        if (copied != Files) throw std::runtime_error("copied " + std::to_string(copied) + " of the files");
        engine += std::chrono::duration<double, std::milli>(t1 - t0).count();
        cp += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["engine_ms"] = engine / double(state.iterations());
    state.counters["cp_ms"] = cp / double(state.iterations());
    state.counters["x_cp"] = engine / cp;
}
BENCHMARK(BM_Copy200SmallFilesToALimitedDiskette)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
