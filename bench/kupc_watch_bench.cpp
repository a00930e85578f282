// What watching costs the host, side by side in one run: a host process opens, reads and closes
// 10,000 small files in a folder with nothing watching, with fatrace watching the folder's mount,
// and with kupc --watch on a drive mapped to the folder (KuRes loaded, the PC waiting at its
// prompt). Prints the slowdown ratios (fastest of interleaved rounds) and how many opens each
// captured and kupc raised in the PC (all 10,000 is the target), and what was lost (none); then
// the same for one file opened 10,000 times, unwatched and under kupc.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/host_workload.h"

namespace {

namespace fs = std::filesystem;
using ku::bench::Files;
using ku::bench::Workload;
constexpr int Rounds = 5;

// Starts `argv` in `dir` with its standard output and error into the pipe `out` (when given).
pid_t Start(const std::vector<std::string>& argv, const fs::path& dir, int out) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid, int signal) {
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
}

struct Round {
    double ms = -1;        // the workload's time; below 0 when the side could not run
    uint64_t captured = 0;  // opens of the folder's files the side saw
    uint64_t raised = 0;    // kupc: accesses raised in the PC
    uint64_t lost = 0;      // kupc: lost by the kernel's queue
};

Round Unwatched() { return Round{Workload(), 0, 0, 0}; }

Round Fatrace() {
    const ku::bench::WorkloadFolder& folder = ku::bench::TheWorkloadFolder();
    fs::path log = folder.base / "fatrace.log";
    pid_t pid = Start({"fatrace", "--current-mount", "-o", log.string()}, folder.files, -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its marks are in place
    Round round;
    round.ms = Workload();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Stop(pid, SIGINT);
    // "cat(8527): RO  /path": an event whose types include O, of a file in the folder.
    std::ifstream in(log);
    std::string line;
    std::string prefix = folder.files.string() + "/";
    while (std::getline(in, line)) {
        size_t colon = line.find("): ");
        size_t path = line.find(prefix);
        if (colon == std::string::npos || path == std::string::npos) continue;
        std::string types = line.substr(colon + 3, path - colon - 3);
        if (types.find('O') != std::string::npos) ++round.captured;
    }
    fs::remove(log);
    if (round.captured == 0) round.ms = -1;  // fatrace is missing or may not watch here
    return round;
}

// The number in "... N words" of kupc's closing line; 0 when the words are not there.
uint64_t NumberBefore(const std::string& text, const std::string& words) {
    size_t at = text.find(" " + words);
    if (at == std::string::npos || at == 0) return 0;
    size_t start = text.rfind(' ', at - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return std::strtoull(text.substr(start, at - start).c_str(), nullptr, 10);
}

Round Kupc(ku::bench::Opens opens) {
    const ku::bench::WorkloadFolder& folder = ku::bench::TheWorkloadFolder();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::abort();
    pid_t pid = Start({KU_KUPC_PATH, "--headless", "--data-dir", (folder.base / "data").string(), "--drive",
                       "C=" + folder.files.string(), "--watch", "C", "-c", "KURES", "-c", "PAUSE", "--keys",
                       "{Wait 600000}x"},
                      folder.base, pipe_fds[1]);
    close(pipe_fds[1]);
    // Ready when the monitor is resident.
    std::string text;
    char buffer[4096];
    while (text.find("KuRes successfully loaded") == std::string::npos) {
        ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    Round round;
    if (text.find("KuRes successfully loaded") == std::string::npos) {
        Stop(pid, SIGKILL);
        close(pipe_fds[0]);
        return round;
    }
    round.ms = Workload(opens);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the PC raises what came
    kill(pid, SIGTERM);  // ends the run at the PC's next safe point, with its counts said
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(pipe_fds[0]);
    waitpid(pid, nullptr, 0);
    round.raised = NumberBefore(text, "raised in the PC");
    round.captured = round.raised + NumberBefore(text, "not raised before") + NumberBefore(text, "in names DOS");
    round.lost = NumberBefore(text, "lost by the kernel");
    return round;
}

Round KupcEachFileOnce() { return Kupc(ku::bench::Opens::EachFileOnce); }
Round KupcOneFileAgain() { return Kupc(ku::bench::Opens::OneFileAgain); }
Round UnwatchedOneFileAgain() { return Round{Workload(ku::bench::Opens::OneFileAgain), 0, 0, 0}; }

// One benchmark per side, for Google Benchmark's table; the ratios come from main's rounds.
void BM_HostWorkload(benchmark::State& state, Round (*side)()) {
    Round last;
    for (auto _ : state) {
        last = side();
        if (last.ms < 0) {
            state.SkipWithError("not available on this machine");
            break;
        }
        state.SetIterationTime(last.ms / 1000);
    }
    state.counters["captured"] = double(last.captured);
}
BENCHMARK_CAPTURE(BM_HostWorkload, unwatched, &Unwatched)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostWorkload, fatrace, &Fatrace)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostWorkload, kupc_watch, &KupcEachFileOnce)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Round best[3];
    uint64_t fewest[3] = {Files, Files, Files};
    uint64_t fewest_raised = Files;
    uint64_t lost = 0;
    for (int i = 0; i < Rounds; ++i) {
        Round rounds[3] = {Unwatched(), Fatrace(), KupcEachFileOnce()};
        for (int side = 0; side < 3; ++side) {
            if (rounds[side].ms < 0) continue;
            if (best[side].ms < 0 || rounds[side].ms < best[side].ms) best[side].ms = rounds[side].ms;
            fewest[side] = std::min(fewest[side], rounds[side].captured);
        }
        if (rounds[2].ms >= 0) {
            fewest_raised = std::min(fewest_raised, rounds[2].raised);
            lost += rounds[2].lost;
        }
    }
    std::printf("open/read/close of %d small files by a host process, fastest of %d interleaved rounds:\n", Files,
                Rounds);
    std::printf("  unwatched   %8.2f ms\n", best[0].ms);
    const char* names[] = {"", "fatrace", "kupc"};
    for (int side = 1; side < 3; ++side) {
        if (best[side].ms < 0) {
            std::printf("  %-10s  not available here\n", names[side]);
            continue;
        }
        std::printf("  %-10s  %8.2f ms: %.2fx the unwatched time, fewest opens captured in a round %llu of %d",
                    names[side], best[side].ms, best[side].ms / best[0].ms, (unsigned long long)fewest[side], Files);
        if (side == 2)
            std::printf(", fewest raised in the PC %llu, lost by the kernel's queue %llu", (unsigned long long)fewest_raised,
                        (unsigned long long)lost);
        std::printf("\n");
    }
    if (best[1].ms > 0 && best[2].ms > 0)
        std::printf("  kupc's slowdown next to fatrace's: %.2f\n", (best[2].ms / best[0].ms) / (best[1].ms / best[0].ms));

    // One file again and again: what the kernel merges must still be counted.
    double again_unwatched = -1, again_kupc = -1;
    uint64_t again_fewest = Files, again_most = 0, again_lost = 0;
    for (int i = 0; i < Rounds; ++i) {
        Round plain = UnwatchedOneFileAgain();
        Round watched = KupcOneFileAgain();
        if (again_unwatched < 0 || plain.ms < again_unwatched) again_unwatched = plain.ms;
        if (watched.ms < 0) continue;
        if (again_kupc < 0 || watched.ms < again_kupc) again_kupc = watched.ms;
        again_fewest = std::min(again_fewest, watched.raised);
        again_most = std::max(again_most, watched.raised);
        again_lost += watched.lost;
    }
    std::printf("open/read/close of one file %d times, fastest of %d interleaved rounds:\n", Files, Rounds);
    std::printf("  unwatched   %8.2f ms\n", again_unwatched);
    if (again_kupc < 0)
        std::printf("  kupc        not available here\n");
    else
        std::printf("  kupc        %8.2f ms: %.2fx the unwatched time, raised in the PC %llu to %llu of %d, lost by "
                    "the kernel's queue %llu\n",
                    again_kupc, again_kupc / again_unwatched, (unsigned long long)again_fewest,
                    (unsigned long long)again_most, Files, (unsigned long long)again_lost);
    benchmark::Shutdown();
    return 0;
}
