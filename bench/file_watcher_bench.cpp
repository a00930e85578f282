// The host file watcher's cost to the host, side by side in one run: a host process opens, reads
// and closes 10,000 small files in a folder with nothing watching it, with the inotify watcher
// and with the fanotify watcher. Prints the slowdown ratios (fastest of interleaved rounds, so
// that every side sees the same machine), the accesses each watcher captured per round (all
// 10,000 is the target) and the events the kernel's queue lost (none is the target).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/host_workload.h"
#include "host/watch/file_watcher.h"

namespace {

using ku::host::FileWatcher;
using ku::host::HostAccess;
using ku::host::StartFileWatcher;
using ku::host::WatchMechanism;
using ku::bench::Files;
using ku::bench::Workload;

struct Round {
    double ms = 0;
    size_t captured = 0;
    uint64_t lost = 0;
};

// One workload with `use` watching (nothing: no watcher), the watcher started and stopped
// outside the time measured.
Round RunRound(std::optional<WatchMechanism> use) {
    std::unique_ptr<FileWatcher> watcher;
    if (use) {
        auto started = StartFileWatcher({ku::bench::TheWorkloadFolder().files.string()}, use);
        if (!started.Ok()) return Round{-1, 0, 0};
        watcher = std::move(started.Value());
    }
    Round round;
    round.ms = Workload();
    if (watcher) {
        watcher->Settle(std::chrono::seconds(30));
        std::vector<HostAccess> accesses;
        round.captured = watcher->Take(accesses);
        round.lost = watcher->Counts().LostByKernel;
    }
    return round;
}

void BM_Workload(benchmark::State& state, std::optional<WatchMechanism> use) {
    Round last;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<FileWatcher> watcher;
        std::string error;
        if (use) {
            auto started = StartFileWatcher({ku::bench::TheWorkloadFolder().files.string()}, use);
            error = started.Error();
            watcher = std::move(started.Value());
        }
        if (use && !watcher) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
        Workload();
        state.PauseTiming();
        if (watcher) {
            watcher->Settle(std::chrono::seconds(30));
            std::vector<HostAccess> accesses;
            last.captured = watcher->Take(accesses);
            last.lost = watcher->Counts().LostByKernel;
        }
        watcher.reset();
        state.ResumeTiming();
    }
    state.counters["captured"] = static_cast<double>(last.captured);
    state.counters["lost"] = static_cast<double>(last.lost);
}
BENCHMARK_CAPTURE(BM_Workload, unwatched, std::nullopt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Workload, inotify, WatchMechanism::Inotify)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Workload, fanotify, WatchMechanism::Fanotify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    constexpr int Rounds = 10;
    const std::optional<WatchMechanism> sides[] = {std::nullopt, WatchMechanism::Inotify, WatchMechanism::Fanotify};
    const char* names[] = {"unwatched", "inotify", "fanotify"};
    Round best[3];
    for (Round& b : best) b.ms = 1e300;
    size_t fewest[3] = {Files, Files, Files};
    uint64_t lost[3] = {};
    for (int i = 0; i < Rounds; ++i) {
        for (int side = 0; side < 3; ++side) {
            Round r = RunRound(sides[side]);
            best[side].ms = std::min(best[side].ms, r.ms);
            fewest[side] = std::min(fewest[side], r.captured);
            lost[side] += r.lost;
        }
    }
    std::printf("open/read/close of %d small files by a host process, fastest of %d rounds:\n", Files, Rounds);
    std::printf("  %-10s %8.2f ms\n", names[0], best[0].ms);
    for (int side = 1; side < 3; ++side) {
        if (best[side].ms < 0) {
            std::printf("  %-10s not available here\n", names[side]);
            continue;
        }
        std::printf("  %-10s %8.2f ms: ratio %.2fx, fewest accesses captured in a round %zu of %d, events lost %llu\n",
                    names[side], best[side].ms, best[side].ms / best[0].ms, fewest[side], Files,
                    static_cast<unsigned long long>(lost[side]));
    }
    benchmark::Shutdown();
    return 0;
}
