// Real code in kupc next to DOSBox (core=dynamic, cycles=max), each started headless as its own
// process on the same program: 200 million simple instructions (LOOP200.COM: add, xor, dec, jnz)
// and one million INT 21h AH=30h (DOSVER1M.COM). A start costs far more than either program's
// setting up, so each round also starts both with NOTHING.COM, and the difference is the
// program's own time. The rounds pair the two PCs, so that machine noise hits both alike; the
// mean of the rounds and the fastest round of each side are both reported. DOSBox
// not printing what the program prints ends the benchmark with an error; kupc not printing it
// (without a processor it says "EXEC failure") leaves DOSBox's figures, with kupc's output as the
// label.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/dosbox/dosbox_run.h"
#include "tests/dosbox/kupc_run.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One start of DOSBox running `program` with its output in OUT.TXT; the seconds it took.
double DosBoxSeconds(const std::string& program, std::string& output) {
    ku::test::DosBoxRun run("cpu-bench");
    run.SetCore("dynamic");
    run.CopyIn(std::string(KU_REAL_PROGRAM_DIR) + "/" + program);
    auto start = Clock::now();
    run.Run({program + " > OUT.TXT"});
    double took = SecondsSince(start);
    if (!run.Succeeded()) throw std::runtime_error(run.Failure());
    output = run.ReadFile("OUT.TXT").value_or("");
    return took;
}

// The same in kupc.
double KupcSeconds(const std::string& program, std::string& output) {
    ku::test::KupcRun run("cpu-bench", KU_KUPC_PATH);
    run.CopyIn(std::string(KU_REAL_PROGRAM_DIR) + "/" + program);
    auto start = Clock::now();
    run.Run({program + " > OUT.TXT"});
    double took = SecondsSince(start);
    if (!run.Succeeded()) throw std::runtime_error(run.Failure());
    output = run.ReadFile("OUT.TXT").value_or("");
    return took;
}

struct Round {
    double DosBox = 0;
    double Kupc = 0;
    // The fastest round of each side: the one least disturbed by whatever else the machine runs.
    double DosBoxBest = 1e300;
    double KupcBest = 1e300;
    std::string KupcFault;  // what kupc printed instead of the program's output, once it has
};

// Adds one paired round of `program` less NOTHING.COM to `total`; false with the error set on
// `state` when DOSBox did not print `expected` or a PC could not be started. kupc printing
// something else is kept in `total`, and its time is not counted.
bool AddRound(benchmark::State& state, const std::string& program, const std::string& expected, Round& total) {
    try {
        std::string dosbox_output, ignored;
        double dosbox = DosBoxSeconds(program, dosbox_output) - DosBoxSeconds("NOTHING.COM", ignored);
        if (dosbox_output != expected) {
            state.SkipWithError(("DOSBox printed \"" + dosbox_output + "\" for " + program).c_str());
            return false;
        }
        total.DosBox += dosbox;
        total.DosBoxBest = std::min(total.DosBoxBest, dosbox);
        if (!total.KupcFault.empty()) return true;
        std::string kupc_output;
        double kupc = KupcSeconds(program, kupc_output) - KupcSeconds("NOTHING.COM", ignored);
        if (kupc_output != expected) {
            while (!kupc_output.empty() && (kupc_output.back() == '\n' || kupc_output.back() == '\r'))
                kupc_output.pop_back();
            total.KupcFault = "kupc printed \"" + kupc_output + "\" for " + program;
        }
        total.Kupc += kupc;
        total.KupcBest = std::min(total.KupcBest, kupc);
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

// The figures of the rounds: DOSBox's always, kupc's and the ratio when kupc ran the program.
void Report(benchmark::State& state, const Round& total, double per, const char* unit) {
    double rounds = double(state.iterations());
    state.counters[std::string("dosbox_") + unit] = total.DosBox / rounds / per;
    if (!total.KupcFault.empty()) {
        state.SetLabel(total.KupcFault);
        return;
    }
    state.counters[std::string("kupc_") + unit] = total.Kupc / rounds / per;
    state.counters["x_faster_than_dosbox"] = total.DosBox / total.Kupc;
    state.counters[std::string("best_dosbox_") + unit] = total.DosBoxBest / per;
    state.counters[std::string("best_kupc_") + unit] = total.KupcBest / per;
    state.counters["best_x_faster"] = total.DosBoxBest / total.KupcBest;
}

// The sum LOOP200.COM prints: EAX alternates 1 and 1 ^ 5A5A5A5Ah over 50 million rounds.
const char* const LoopSum = "B700\r\n";

void BM_Instructions200Million(benchmark::State& state) {
    Round total;
    for (auto _ : state)
        if (!AddRound(state, "LOOP200.COM", LoopSum, total)) return;
    Report(state, total, 1, "s");
}
BENCHMARK(BM_Instructions200Million)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr double DosCalls = 1e6;

void BM_DosVersionCallsMillion(benchmark::State& state) {
    Round total;
    for (auto _ : state)
        if (!AddRound(state, "DOSVER1M.COM", "5.0\r\n", total)) return;
    Report(state, total, DosCalls / 1e9, "ns_per_call");
}
BENCHMARK(BM_DosVersionCallsMillion)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The monitor recording a real program's 10,000 opens: the package's real KURES.EXE on the
// processor against the native KuRes, both in kupc, paired in each round; less the same run
// without a monitor.
double MonitoredOpensSeconds(bool real_monitor) {
    ku::test::KupcRun run("opens-bench", KU_KUPC_PATH);
    run.CopyIn(std::string(KU_REAL_PROGRAM_DIR) + "/OPEN10K.COM");
    run.CopyIn(std::string(KU_DOS_PROGRAM_DIR) + "/KURES.EXE");
    run.WriteFile("INPUT.TXT", "x\r\n");
    std::vector<std::string> options;
    if (real_monitor) options.push_back("--real-mode-package");
    auto start = Clock::now();
    run.Run({"KURES", "OPEN10K"}, options);
    double took = SecondsSince(start);
    if (!run.Succeeded() || run.ExitCode() != 0) throw std::runtime_error("OPEN10K did not run: " + run.Output());
    return took;
}

void BM_MonitoredOpensRealAgainstNative(benchmark::State& state) {
    double real = 0, native = 0;
    try {
        for (auto _ : state) {
            real += MonitoredOpensSeconds(true);
            native += MonitoredOpensSeconds(false);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    double rounds = double(state.iterations());
    state.counters["real_kures_s"] = real / rounds;
    state.counters["native_kures_s"] = native / rounds;
    state.counters["real_over_native"] = real / native;
    state.counters["goal_at_most"] = 2.0;
}
BENCHMARK(BM_MonitoredOpensRealAgainstNative)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
