// The DOS kernel on crowded disks, each measure next to its reference in one run: DIR of 10,000
// long host names next to 10,000 short ones (target within 2x); 50 opens of missing names in a
// folder of 10,000 files next to a folder of 10 (within 2x); a 4 MiB COPY onto a size-limited
// drive holding 1,000 files next to an unlimited one holding the same (within 1.3x); TYPE of a 1 MiB text file
// next to `cat` of it (within 5x); a batch file of 10,000 ECHO lines next to `dash` running the
// same lines (within 3x); and a run that starts KURES 700, loads a KuDir.SAV of 700 records in
// KuDir and quits (at most 8 ms). Whole headless kupc runs are timed, as a user runs them; the
// time of a run that does nothing is printed too, and the ratios without it.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <streambuf>
#include <thread>
#include <vector>

#include "host/kupc.h"
#include "platform/dos/files.h"
#include "platform/machine.h"
#include "platform/program_registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Folders {
    fs::path base;
    Folders() {
        char pattern[] = "/tmp/kupc-scale-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        base = pattern;
        for (const char* d : {"long", "short", "few", "limited", "unlimited", "source", "data", "batch", "files"})
            fs::create_directory(base / d);
        {
            std::ofstream bat(base / "batch" / "TENK.BAT", std::ios::binary), sh(base / "batch" / "tenk.sh");
            for (int i = 0; i < 10000; ++i) {
                bat << "@ECHO line " << i << " of the batch file\r\n";
                sh << "echo line " << i << " of the batch file\n";
            }
            // 700 files for the monitor to record, each opened once by a batch file.
            std::ofstream opens(base / "files" / "OPEN700.BAT", std::ios::binary);
            opens << "@ECHO OFF\r\n";
            fs::create_directory(base / "files" / "F");
            for (int i = 0; i < 700; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "F%04d.TXT", i);
                std::ofstream(base / "files" / "F" / name) << "x";
                opens << "TYPE F\\" << name << " > NUL\r\n";
            }
        }
        for (int i = 0; i < 10000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Long file name number %05d.txt", i);
            std::ofstream(base / "long" / name) << "x";
            std::snprintf(name, sizeof name, "F%05d.TXT", i);
            std::ofstream(base / "short" / name) << "x";
        }
        for (int i = 0; i < 10; ++i) std::ofstream(base / "few" / ("F" + std::to_string(i) + ".TXT")) << "x";
        // The two target drives hold the same 1,000 files; only one has a size limit.
        for (int i = 0; i < 1000; ++i)
            for (const char* d : {"limited", "unlimited"}) std::ofstream(base / d / ("F" + std::to_string(i) + ".DAT")) << std::string(100, 'y');
        {
            std::ofstream four(base / "source" / "FOUR.BIN", std::ios::binary);
            std::string block(4096, '\0');
            for (int i = 0; i < 1024; ++i) {
                for (size_t j = 0; j < block.size(); ++j) block[j] = char((i * 131 + j * 7) & 0xFF);
                four << block;
            }
            std::ofstream text(base / "source" / "BIG.TXT", std::ios::binary);
            std::string line = "a line of ordinary text, as a README or a log file holds it\r\n";
            for (size_t n = 0; n < (1u << 20); n += line.size()) text << line;
        }
        // The folders were made a moment ago: let their change stamps settle as on any disk in use.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

ku::host::DriveOption Drive(char letter, const fs::path& folder, std::optional<uint64_t> size = std::nullopt) {
    ku::host::DriveOption d;
    d.Letter = letter;
    d.HostDir = folder.string();
    d.SizeLimit = size;
    return d;
}

// One headless kupc run of `lines`; false when it failed.
bool Kupc(std::vector<ku::host::DriveOption> drives, std::vector<std::string> lines,
          std::optional<std::string> keys = std::nullopt) {
    ku::host::KupcOptions options;
    options.Keys = std::move(keys);
    options.Drives = std::move(drives);
    options.Lines = std::move(lines);
    options.NoAutoexec = true;
    options.Headless = true;
    options.DataDir = (TheFolders().base / "data").string();
    NullBuffer buffer;
    std::ostream out(&buffer), err(&buffer);
    return ku::host::RunKupc(options, out, err, nullptr) == 0;
}

bool DirOf(const char* folder) { return Kupc({Drive('C', TheFolders().base / folder)}, {"DIR"}); }
bool Empty() { return Kupc({Drive('C', TheFolders().base / "few")}, {"REM"}); }
bool CopyOnto(const char* folder, std::optional<uint64_t> limit) {
    const Folders& f = TheFolders();
    return Kupc({Drive('C', f.base / "source"), Drive('D', f.base / folder, limit)}, {"COPY FOUR.BIN D:", "DEL D:FOUR.BIN"});
}
bool Type() { return Kupc({Drive('C', TheFolders().base / "source")}, {"TYPE BIG.TXT"}); }
bool Batch() { return Kupc({Drive('C', TheFolders().base / "batch")}, {"TENK"}); }
// KuDir.SAV of 700 records, made once by a run that records 700 opens and saves them.
bool SaveSeven() {
    return Kupc({Drive('C', TheFolders().base / "files")}, {"Z:\\KURES 700", "OPEN700", "Z:\\KUDIR"},
                "{Alt+A}{Alt+S}{Esc}Y");
}
// The load as a user runs it: the kupc program, a process of its own.
bool LoadSeven() {
    const Folders& f = TheFolders();
    std::vector<std::string> args = {KU_KUPC_PATH, "--headless", "--no-autoexec", "--data-dir", (f.base / "data").string(),
                                     "--drive", "C=" + (f.base / "files").string(), "-c", "Z:\\KURES 700", "-c",
                                     "Z:\\KUDIR", "--keys", "{Alt+A}{Alt+L}Y{Esc}Y"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    bool ok = posix_spawn(&pid, KU_KUPC_PATH, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (ok) ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ok;
}
// `program` with `argument`, its output thrown away; false when it failed.
bool Spawn(const char* program, std::string argument) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string name = program;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid;
    bool ok = posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (ok) ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ok;
}
bool Cat() { return Spawn("cat", (TheFolders().base / "source" / "BIG.TXT").string()); }
bool Dash() { return Spawn("dash", (TheFolders().base / "batch" / "tenk.sh").string()); }

// 50 opens of names that are not there, through INT 21h, in a PC of its own.
struct Lookups {
    pc::ProgramRegistry programs;
    std::unique_ptr<pc::Machine> machine;
    uint16_t scratch = 0;
    Lookups() {
        machine = std::make_unique<pc::Machine>(pc::MachineConfig{}, programs);
        machine->dos().files().drives().Map('C', (TheFolders().base / "short").string());
        machine->dos().files().drives().Map('D', (TheFolders().base / "few").string());
        pc::Regs r;
        r.AX = 0x4800;
        r.BX = 0x100;
        machine->Raise(0x21, r);
        scratch = r.AX;
    }
    bool Misses(char drive) {
        for (int i = 0; i < 50; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "%c:\\NONE%04d.TXT", drive, i);
            machine->memory.WriteString(pc::FarPtr(scratch, 0), name);
            pc::Regs r;
            r.AX = 0x3D00;
            r.DS = scratch;
            r.DX = 0;
            machine->Raise(0x21, r);
            if (!r.CF() || r.AX != 2) return false;
        }
        return true;
    }
};

Lookups& TheLookups() {
    static Lookups lookups;
    return lookups;
}

void Measure(benchmark::State& state, const std::function<bool()>& round) {
    TheFolders();
    for (auto _ : state)
        if (!round()) state.SkipWithError("a run failed");
}

void BM_DirOf10000LongNames(benchmark::State& s) { Measure(s, [] { return DirOf("long"); }); }
void BM_DirOf10000ShortNames(benchmark::State& s) { Measure(s, [] { return DirOf("short"); }); }
void BM_50MissesIn10000Files(benchmark::State& s) { Measure(s, [] { return TheLookups().Misses('C'); }); }
void BM_50MissesIn10Files(benchmark::State& s) { Measure(s, [] { return TheLookups().Misses('D'); }); }
void BM_Copy4MiBOntoLimitedDrive(benchmark::State& s) { Measure(s, [] { return CopyOnto("limited", 100'000'000); }); }
void BM_Copy4MiBOntoUnlimitedDrive(benchmark::State& s) { Measure(s, [] { return CopyOnto("unlimited", std::nullopt); }); }
void BM_Type1MiB(benchmark::State& s) { Measure(s, Type); }
void BM_Cat1MiB(benchmark::State& s) { Measure(s, Cat); }
void BM_EmptyRun(benchmark::State& s) { Measure(s, Empty); }
BENCHMARK(BM_DirOf10000LongNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirOf10000ShortNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_50MissesIn10000Files)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_50MissesIn10Files)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy4MiBOntoLimitedDrive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy4MiBOntoUnlimitedDrive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Type1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyRun)->Unit(benchmark::kMillisecond);

// Milliseconds of the fastest round of each side, the pair's rounds interleaved so that both see
// the same machine; the fastest round is the one least disturbed by whatever else runs.
struct Pair {
    double a = 1e300, b = 1e300;
};
Pair Interleaved(const std::function<bool()>& a, const std::function<bool()>& b, int rounds) {
    Pair p;
    for (int i = 0; i < rounds; ++i) {
        for (int side = 0; side < 2; ++side) {
            auto start = std::chrono::steady_clock::now();
            (side == 0 ? a : b)();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            double& best = side == 0 ? p.a : p.b;
            best = std::min(best, ms);
        }
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    TheFolders();
    DirOf("long");  // the first run binds the aliases; later runs find them bound
    double empty = Interleaved(Empty, Empty, 10).a;
    auto report = [&](const char* what, Pair p, double target, bool whole_runs) {
        std::printf("%-44s %9.2f ms vs %9.2f ms: ratio %.2fx", what, p.a, p.b, p.a / p.b);
        if (whole_runs) std::printf(" (%.2fx without the empty run)", (p.a - empty) / std::max(p.b - empty, 1e-3));
        std::printf(", target within %.1fx\n", target);
    };
    std::printf("an empty headless run: %.2f ms\n", empty);
    report("DIR 10,000 long names vs short names", Interleaved([] { return DirOf("long"); }, [] { return DirOf("short"); }, 5), 2.0, true);
    report("50 misses in 10,000 files vs in 10", Interleaved([] { return TheLookups().Misses('C'); }, [] { return TheLookups().Misses('D'); }, 200), 2.0, false);
    report("COPY 4 MiB onto limited vs unlimited drive",
           Interleaved([] { return CopyOnto("limited", 100'000'000); }, [] { return CopyOnto("unlimited", std::nullopt); }, 10), 1.3, true);
    Pair type = Interleaved(Type, Cat, 10);
    std::printf("%-44s %9.2f ms vs %9.2f ms: ratio %.2fx (%.2fx without the empty run), target within 5x\n",
                "TYPE 1 MiB vs cat (a process of its own)", type.a, type.b, type.a / type.b, (type.a - empty) / type.b);
    Pair batch = Interleaved(Batch, Dash, 5);
    std::printf("%-44s %9.2f ms vs %9.2f ms: ratio %.2fx (%.2fx without the empty run), target within 3x\n",
                "10,000 ECHO lines vs dash (a process of its own)", batch.a, batch.b, batch.a / batch.b,
                (batch.a - empty) / batch.b);
    if (!SaveSeven()) std::printf("KuDir.SAV of 700 records could not be made\n");
    std::vector<double> loads;
    for (int i = 0; i < 11; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!LoadSeven()) break;
        loads.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(loads.begin(), loads.end());
    if (loads.size() < 11) std::printf("a run loading KuDir.SAV failed\n");
    if (!loads.empty())
        std::printf("%-44s %9.2f ms median of %zu runs, target at most 8 ms\n", "kupc: KURES 700, KuDir loads 700 records",
                    loads[loads.size() / 2], loads.size());
    benchmark::Shutdown();
    return 0;
}
