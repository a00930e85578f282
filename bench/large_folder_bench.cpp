// The DOS kernel on a folder of 100,000 files next to one of 1,000: the first open of one file
// through INT 21h in a PC that has looked at nothing yet (target: at most 50 ms); DIR of each as a
// whole headless kupc run (target: linear, so within 2x of 100 times the small folder's time once
// the time of an empty run is taken off); the peak memory of a whole kupc process that types one
// file of the large folder (target: at most 20 MB), next to the same run on the small folder and to
// a DIR of the large folder.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "host/kupc.h"
#include "platform/dos/files.h"
#include "platform/machine.h"
#include "platform/program_registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int LargeFiles = 100000;
constexpr int SmallFiles = 1000;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// F000000.TXT ... in "large" and "small", each holding its own name.
struct Folders {
    fs::path base;
    Folders() {
        char pattern[] = "/tmp/kupc-large-folder-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        base = pattern;
        for (const char* d : {"large", "small", "data"}) fs::create_directory(base / d);
        Fill(base / "large", LargeFiles);
        Fill(base / "small", SmallFiles);
        // Made a moment ago: let the change stamps settle as on any disk in use.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
    static void Fill(const fs::path& folder, int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%06d.TXT", i);
            int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::write(fd, name, 11) != 11) std::abort();
            ::close(fd);
        }
    }
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

// Milliseconds of one INT 21h open (and its close) of the file in the middle of `folder`, in a
// new PC that has looked at nothing on its drive; negative when it failed.
double FirstOpen(const char* folder, int files) {
    pc::ProgramRegistry programs;
    pc::Machine machine(pc::MachineConfig{}, programs);
    machine.dos().files().drives().Map('C', (TheFolders().base / folder).string());
    pc::Regs block;
    block.AX = 0x4800;
    block.BX = 0x10;
    machine.Raise(0x21, block);
    char name[24];
    std::snprintf(name, sizeof name, "C:\\F%06d.TXT", files / 2);
    machine.memory.WriteString(pc::FarPtr(block.AX, 0), name);
    pc::Regs r;
    r.AX = 0x3D00;
    r.DS = block.AX;
    r.DX = 0;
    auto start = std::chrono::steady_clock::now();
    machine.Raise(0x21, r);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (r.CF()) return -1;
    pc::Regs close;
    close.AX = 0x3E00;
    close.BX = r.AX;
    machine.Raise(0x21, close);
    return ms;
}

// One headless kupc run in this process; false when it failed.
bool Kupc(const char* folder, const std::string& line) {
    ku::host::KupcOptions options;
    ku::host::DriveOption drive;
    drive.Letter = 'C';
    drive.HostDir = (TheFolders().base / folder).string();
    options.Drives = {drive};
    options.Lines = {line};
    options.NoAutoexec = true;
    options.Headless = true;
    options.DataDir = (TheFolders().base / "data").string();
    NullBuffer buffer;
    std::ostream out(&buffer), err(&buffer);
    return ku::host::RunKupc(options, out, err, nullptr) == 0;
}

// The peak resident memory in MB of a kupc process of its own running `line` on `folder`;
// negative when it failed.
double PeakMegabytes(const char* folder, const std::string& line) {
    std::string data = (TheFolders().base / "data").string();
    std::string drive = "C=" + (TheFolders().base / folder).string();
    std::vector<std::string> args = {KU_KUPC_PATH, "--headless", "--no-autoexec", "--data-dir", data,
                                     "--drive", drive, "-c", line};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    bool ok = posix_spawn(&pid, KU_KUPC_PATH, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double Timed(const std::function<bool()>& run) {
    auto start = std::chrono::steady_clock::now();
    if (!run()) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of `rounds`, the rounds of a pair interleaved so that both see the same machine.
std::pair<double, double> Best(const std::function<double()>& a, const std::function<double()>& b, int rounds) {
    double best_a = 1e300, best_b = 1e300;
    for (int i = 0; i < rounds; ++i) {
        best_a = std::min(best_a, a());
        best_b = std::min(best_b, b());
    }
    return {best_a, best_b};
}

void BM_FirstOpenIn100000Files(benchmark::State& state) {
    TheFolders();
    for (auto _ : state) {
        double ms = FirstOpen("large", LargeFiles);
        if (ms < 0) state.SkipWithError("the open failed");
        state.SetIterationTime(ms / 1000);
    }
}
void BM_FirstOpenIn1000Files(benchmark::State& state) {
    TheFolders();
    for (auto _ : state) {
        double ms = FirstOpen("small", SmallFiles);
        if (ms < 0) state.SkipWithError("the open failed");
        state.SetIterationTime(ms / 1000);
    }
}
void BM_DirOf100000Files(benchmark::State& state) {
    TheFolders();
    for (auto _ : state)
        if (!Kupc("large", "DIR")) state.SkipWithError("a run failed");
}
void BM_DirOf1000Files(benchmark::State& state) {
    TheFolders();
    for (auto _ : state)
        if (!Kupc("small", "DIR")) state.SkipWithError("a run failed");
}
BENCHMARK(BM_FirstOpenIn100000Files)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpenIn1000Files)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirOf100000Files)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DirOf1000Files)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TheFolders();
    // A process spawned keeps the peak of the memory it was spawned from: measured before this
    // one has grown, with its own peak said beside.
    double one = PeakMegabytes("large", "TYPE F050000.TXT");
    double one_small = PeakMegabytes("small", "TYPE F000500.TXT");
    double dir_large = PeakMegabytes("large", "DIR");
    double dir_small = PeakMegabytes("small", "DIR");
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    benchmark::RunSpecifiedBenchmarks();
    auto open = Best([] { return FirstOpen("large", LargeFiles); }, [] { return FirstOpen("small", SmallFiles); }, 10);
    std::printf("first open in 100,000 files %8.3f ms (in 1,000: %.3f ms), target at most 50 ms\n", open.first,
                open.second);
    double empty = 1e300;
    for (int i = 0; i < 5; ++i) empty = std::min(empty, Timed([] { return Kupc("small", "REM"); }));
    auto dir = Best([] { return Timed([] { return Kupc("large", "DIR"); }); },
                    [] { return Timed([] { return Kupc("small", "DIR"); }); }, 3);
    double per_entry = (dir.first - empty) / std::max(dir.second - empty, 1e-3) / (LargeFiles / SmallFiles);
    std::printf("DIR of 100,000 files %9.2f ms vs of 1,000 %7.2f ms (empty run %.2f ms): %.2fx the time per "
                "entry, target linear (within 2x)\n",
                dir.first, dir.second, empty, per_entry);
    std::printf("peak memory of a kupc typing one file of 100,000 %6.1f MB (of 1,000: %.1f MB), target at most "
                "20 MB\n", one, one_small);
    std::printf("peak memory of a kupc listing 100,000 files with DIR %6.1f MB (1,000: %.1f MB); the benchmark "
                "itself had %.1f MB when it started them\n", dir_large, dir_small, double(self.ru_maxrss) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
