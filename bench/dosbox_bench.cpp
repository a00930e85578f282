// KUDIR.EXE from its start to its quit with 700 entries, as real code in DOSBox next to the same
// file in the simulated PC, in the same rounds. A DOSBox start costs most of a second by itself,
// so each DOSBox start runs the viewer ten times, and a start that runs a program doing nothing
// ten times instead gives what the start, the shell and the loads cost: the difference over ten
// is one run of the viewer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/resident_layout.h"
#include "monitor/monitor.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/dosbox/file_use.h"
#include "tests/support/test_pc.h"
#include "viewer/viewer.h"

namespace {

constexpr int RunsPerStart = 10;
const char* const Entries = "700";
const char* const ViewerTail = "@X Y";

std::string HostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing " + path + ": build dos_programs");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Seconds for one DOSBox start that loads KuRes, fills its table and then runs `step` ten times;
// a dump at the end shows the table was full.
double DosBoxSeconds(const std::string& step) {
    ku::test::DosBoxRun run("bench");
    run.CopyIn(KU_DOS_PROGRAM_DIR "/KURES.EXE");
    run.CopyIn(KU_DOS_PROGRAM_DIR "/KUDIR.EXE");
    run.CopyIn(KU_DOS_TEST_PROGRAM_DIR "/FILEUSE.EXE");
    std::vector<std::string> steps = {std::string("kures ") + Entries, std::string("fileuse L ") + Entries};
    for (int i = 0; i < RunsPerStart; ++i) steps.push_back(step);
    steps.push_back("fileuse D TABLE.BIN");
    auto start = std::chrono::steady_clock::now();
    run.Run(steps);
    auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.Succeeded()) throw std::runtime_error(run.Failure());
    std::string dump = run.ReadFile("TABLE.BIN").value_or("");
    ku::ResidentHeader header{};
    if (dump.size() >= sizeof header) std::memcpy(&header, dump.data(), sizeof header);
    if (header.EntryCount != std::stoi(Entries)) throw std::runtime_error("the table was not filled");
    return took;
}

// The same KURES.EXE, KUDIR.EXE and FILEUSE.EXE on the simulated PC's drive C:.
class SimulatedPc {
public:
    SimulatedPc() {
        pc_.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
        pc_.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
        pc_.programs().Register<ku::test::FileUse>("FILEUSE", ku::test::FileUseLayout);
        pc_.MapDrive('C');
        for (const char* name : {"KURES.EXE", "KUDIR.EXE"})
            pc_.WriteHostFile('C', name, HostFile(std::string(KU_DOS_PROGRAM_DIR) + "/" + name));
        pc_.WriteHostFile('C', "FILEUSE.EXE", HostFile(KU_DOS_TEST_PROGRAM_DIR "/FILEUSE.EXE"));
        pc_.dos().files().drives().SetDefault(2);
        if (pc_.Run("C:\\KURES.EXE", Entries) != 0x0300) throw std::runtime_error("KuRes did not install");
        if (pc_.Run("C:\\FILEUSE.EXE", std::string("L ") + Entries) != 0) throw std::runtime_error("no table");
    }
    // Seconds for ten runs of the viewer.
    double Seconds() {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < RunsPerStart; ++i)
            if (pc_.Run("C:\\KUDIR.EXE", ViewerTail) != 0) throw std::runtime_error("KuDir failed");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    ku::test::TestPc pc_;
};

// Paired rounds, so that machine noise hits all three alike.
void BM_KudirExeStartToQuit(benchmark::State& state) {
    SimulatedPc simulated;
    double viewer = 0, idle = 0, simulated_seconds = 0;
    for (auto _ : state) {
        viewer += DosBoxSeconds(std::string("kudir ") + ViewerTail);
        idle += DosBoxSeconds("fileuse G \\");
        simulated_seconds += simulated.Seconds();
    }
    double rounds = double(state.iterations()) * RunsPerStart;
    double dosbox_run = (viewer - idle) / rounds;
    double simulated_run = simulated_seconds / rounds;
    state.counters["dosbox_ms"] = dosbox_run * 1e3;
    state.counters["simulated_ms"] = simulated_run * 1e3;
    state.counters["x_simulated"] = dosbox_run / simulated_run;
    state.counters["dosbox_start_ms"] = idle / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_KudirExeStartToQuit)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
