// Open, read and close of a small file through INT 21h on a mapped drive, next to the host's own
// open, read and close of the same file; the ratio is printed at the end (target: within 1.3x).
// The same for 64 small files opened in turn, none of them again soon enough to be kept open
// between two reads: the cost of a fresh open of each.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/dos/files.h"
#include "platform/machine.h"
#include "platform/program_registry.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    std::string folder;
    pc::ProgramRegistry programs;
    std::unique_ptr<pc::Machine> machine;
    uint16_t scratch = 0;

    Setup() {
        char pattern[] = "/tmp/kupc-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        std::ofstream(folder + "/SMALL.TXT") << std::string(200, 'x');
        for (int i = 0; i < Many; ++i) std::ofstream(folder + "/F" + std::to_string(i) + ".TXT") << std::string(200, 'x');
        machine = std::make_unique<pc::Machine>(pc::MachineConfig{}, programs);
        machine->dos().files().drives().Map('C', folder);
        pc::Regs r;
        r.AX = 0x4800;
        r.BX = 0x100;
        machine->Raise(0x21, r);
        scratch = r.AX;
        machine->memory.WriteString(pc::FarPtr(scratch, 0), "C:\\SMALL.TXT");
        for (int i = 0; i < Many; ++i)
            machine->memory.WriteString(pc::FarPtr(scratch, uint16_t(0x1000 + 16 * i)), "C:\\F" + std::to_string(i) + ".TXT");
    }
    static constexpr int Many = 64;
    int next = 0;
    ~Setup() {
        machine.reset();
        fs::remove_all(folder);
    }

    // One open, read and close through INT 21h (of SMALL.TXT, or of the next of the many files);
    // false when a call failed.
    bool DosRound(bool many = false) {
        pc::Regs r;
        r.AX = 0x3D00;
        r.DS = scratch;
        r.DX = many ? uint16_t(0x1000 + 16 * (next++ % Many)) : 0;
        machine->Raise(0x21, r);
        if (r.CF()) return false;
        uint16_t handle = r.AX;
        r.AX = 0x3F00;
        r.BX = handle;
        r.CX = 512;
        r.DX = 0x100;
        machine->Raise(0x21, r);
        if (r.CF() || r.AX != 200) return false;
        r.AX = 0x3E00;
        r.BX = handle;
        machine->Raise(0x21, r);
        return !r.CF();
    }
    bool HostRound(bool many = false) {
        char buffer[512];
        std::string name = many ? "/F" + std::to_string(next++ % Many) + ".TXT" : "/SMALL.TXT";
        int fd = ::open((folder + name).c_str(), O_RDONLY);
        if (fd < 0) return false;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        benchmark::DoNotOptimize(buffer);
        return n == 200;
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void BM_DosOpenReadClose(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state)
        if (!s.DosRound()) state.SkipWithError("a DOS call failed");
}
BENCHMARK(BM_DosOpenReadClose);

void BM_HostOpenReadClose(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state)
        if (!s.HostRound()) state.SkipWithError("a host call failed");
}
BENCHMARK(BM_HostOpenReadClose);

void BM_DosOpenReadCloseManyFiles(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state)
        if (!s.DosRound(true)) state.SkipWithError("a DOS call failed");
}
BENCHMARK(BM_DosOpenReadCloseManyFiles);

void BM_HostOpenReadCloseManyFiles(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state)
        if (!s.HostRound(true)) state.SkipWithError("a host call failed");
}
BENCHMARK(BM_HostOpenReadCloseManyFiles);

// Both rounds timed in the same run, interleaved, for the ratio.
template <class F>
double NanosPerRound(F round, int count) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) round();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Setup& s = TheSetup();
    double dos = 0, host = 0;
    for (int pass = 0; pass < 5; ++pass) {
        dos += NanosPerRound([&] { s.DosRound(); }, 2000);
        host += NanosPerRound([&] { s.HostRound(); }, 2000);
    }
    std::printf("open+read+close: INT 21h %.0f ns, host %.0f ns, ratio %.2fx (target within 1.3x)\n", dos / 5, host / 5,
                dos / host);
    dos = host = 0;
    for (int pass = 0; pass < 5; ++pass) {
        dos += NanosPerRound([&] { s.DosRound(true); }, 2000);
        host += NanosPerRound([&] { s.HostRound(true); }, 2000);
    }
    std::printf("the same of %d files in turn: INT 21h %.0f ns, host %.0f ns, ratio %.2fx\n", Setup::Many, dos / 5,
                host / 5, dos / host);
    benchmark::Shutdown();
    return 0;
}
