// What the monitor costs a program: an open of a file through INT 21h (with its close) on a PC
// without the monitor, with the monitor and an empty table, and with a full table of 700 records
// whose match is the last one (also in paired rounds on one PC, and the lookup alone); and calls
// the monitor does not watch (30h, the cheapest DOS has, and 42h on an open file), without and
// with it. The counter `x_plain` is the ratio to the same call on the PC without the monitor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/resident_layout.h"
#include "monitor/directory_table.h"
#include "monitor/monitor.h"
#include "tests/support/test_pc.h"

namespace {

constexpr pc::FarPtr NameArea(0x0050, 0x0000);
constexpr char FileName[] = "C:\\DATA\\FILE.TXT";

enum class Setup : uint8_t { Plain, EmptyTable, FullTable };

// A PC with C:\DATA\FILE.TXT and, unless plain, KuRes with 700 slots.
class BenchPc {
public:
    explicit BenchPc(Setup setup) {
        pc_.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
        pc_.AddProgramFile("C:\\KURES.COM", "KURES");
        pc_.WriteHostFile('C', "DATA/FILE.TXT", "some bytes");
        pc_.memory().WriteString(NameArea, FileName);
        dos_entry_ = pc_.machine().interrupts.Vector(0x21);
        if (setup == Setup::Plain) return;
        if (pc_.Run("C:\\KURES.COM", "700") != 0x0300) throw std::runtime_error("KuRes did not install");
        monitor_entry_ = pc_.machine().interrupts.Vector(0x21);
        pc_.memory().WriteBlock(NameArea + 0x40, ku::resident::SignatureText, 8);
        header_ = ku::MultiplexProbeAt(NameArea + 0x40).Header;
        if (setup == Setup::FullTable) FillTable();
    }

    // The open the program makes, and its close.
    void OpenAndClose() {
        pc::Regs open;
        open.AX = 0x3D00;
        open.DS = NameArea.Segment;
        open.DX = NameArea.Offset;
        pc::Interrupt(0x21, open);
        if (open.CF()) throw std::runtime_error("open failed");
        pc::Regs close;
        close.AX = 0x3E00;
        close.BX = open.AX;
        pc::Interrupt(0x21, close);
    }

    // An open handle of the file, for calls that work on one.
    uint16_t OpenHandle() {
        pc::Regs open;
        open.AX = 0x3D00;
        open.DS = NameArea.Segment;
        open.DX = NameArea.Offset;
        pc::Interrupt(0x21, open);
        if (open.CF()) throw std::runtime_error("open failed");
        return open.AX;
    }

    // The monitor taken out of the INT 21h chain and put back, as between two runs of the same PC.
    void Monitored(bool on) { pc_.machine().interrupts.SetVector(0x21, on ? monitor_entry_ : dos_entry_); }

    bool MonitorFirstInChain() { return pc_.machine().interrupts.Vector(0x21).Segment == header_.Segment; }
    void EmptyTheTable() { pc_.memory().Write16(header_ + 10, 0); }
    uint16_t EntryCount() { return pc_.memory().Read16(header_ + 10); }
    pc::FarPtr Table() { return pc_.memory().ReadFar(header_ + 120); }

private:
    // 699 other files of the same directory, then the file itself: every lookup compares deep
    // into the key of each record before it finds the last one.
    void FillTable() {
        pc::FarPtr table = pc_.memory().ReadFar(header_ + 120);
        for (uint16_t i = 0; i < 700; ++i) {
            ku::DirEntry e{};
            e.UsageCount = 1;
            e.Drive = 'C';
            std::memcpy(e.Directory, "\\DATA\\", 6);
            std::string name = i == 699 ? "FILE" : "F" + std::to_string(i);
            std::memcpy(e.FileName, name.data(), name.size());
            std::memcpy(e.Extension, "TXT", 3);
            pc_.memory().WriteStruct(table + uint16_t(i * 93), e);
        }
        pc_.memory().Write16(header_ + 10, 700);
    }

    ku::test::TestPc pc_;
    pc::FarPtr header_;
    pc::FarPtr dos_entry_;
    pc::FarPtr monitor_entry_;
};

// Seconds per iteration of the plain case of each kind, measured first.
double plain_open = 0;
double plain_unwatched = 0;

class Timer {
public:
    Timer(benchmark::State& state, double* baseline_out, const double* baseline)
        : state_(state), out_(baseline_out), baseline_(baseline), start_(std::chrono::steady_clock::now()) {}
    ~Timer() {
        if (state_.iterations() == 0) return;
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        double per = elapsed.count() / double(state_.iterations());
        if (out_) *out_ = per;
        if (baseline_ && *baseline_ > 0) state_.counters["x_plain"] = per / *baseline_;
    }

private:
    benchmark::State& state_;
    double* out_;
    const double* baseline_;
    std::chrono::steady_clock::time_point start_;
};

void BM_OpenWithoutMonitor(benchmark::State& state) {
    BenchPc pc(Setup::Plain);
    Timer timer(state, &plain_open, nullptr);
    for (auto _ : state) pc.OpenAndClose();
}
BENCHMARK(BM_OpenWithoutMonitor);

void BM_OpenWithMonitorEmptyTable(benchmark::State& state) {
    BenchPc pc(Setup::EmptyTable);
    Timer timer(state, nullptr, &plain_open);
    for (auto _ : state) {
        pc.EmptyTheTable();
        pc.OpenAndClose();
    }
}
BENCHMARK(BM_OpenWithMonitorEmptyTable);

void BM_OpenWithMonitor700EntriesLastMatches(benchmark::State& state) {
    BenchPc pc(Setup::FullTable);
    Timer timer(state, nullptr, &plain_open);
    for (auto _ : state) pc.OpenAndClose();
    if (pc.EntryCount() != 700) state.SkipWithError("the open was not matched to the last record");
}
BENCHMARK(BM_OpenWithMonitor700EntriesLastMatches);

// The same opens on the same PC, with the monitor in the chain and out of it by turns, 100 opens
// a turn: what the monitor adds, free of the drift of the machine between benchmarks. `x_plain`
// is the ratio of the sums, `x_median` the median of the rounds' ratios.
void PairedRounds(benchmark::State& state, BenchPc& pc) {
    using Clock = std::chrono::steady_clock;
    constexpr int Batch = 100;
    auto time_batch = [&](bool monitored) {
        pc.Monitored(monitored);
        auto start = Clock::now();
        for (int i = 0; i < Batch; ++i) pc.OpenAndClose();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double plain = 0, monitored = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        double p = time_batch(false);
        double m = time_batch(true);
        plain += p;
        monitored += m;
        ratios.push_back(m / p);
    }
    pc.Monitored(true);
    std::sort(ratios.begin(), ratios.end());
    state.counters["x_plain"] = monitored / plain;
    state.counters["x_median"] = ratios[ratios.size() / 2];
    state.counters["plain_ns"] = plain / double(state.iterations() * Batch) * 1e9;
}

// With the 700 records, the match the last: the goal is x_plain <= 1.4.
void BM_OpenWithMonitor700EntriesPaired(benchmark::State& state) {
    BenchPc pc(Setup::FullTable);
    PairedRounds(state, pc);
    state.counters["goal_at_most"] = 1.4;
    if (pc.EntryCount() != 700) state.SkipWithError("the open was not matched to the last record");
}
BENCHMARK(BM_OpenWithMonitor700EntriesPaired);

// With the file's record alone: the monitor's own work without the lookup's.
void BM_OpenWithMonitorOneEntryPaired(benchmark::State& state) {
    BenchPc pc(Setup::FullTable);
    pc.EmptyTheTable();
    PairedRounds(state, pc);
    if (pc.EntryCount() != 1) state.SkipWithError("the open was not matched to its record");
}
BENCHMARK(BM_OpenWithMonitorOneEntryPaired);

// The lookup alone, as the open above makes it: 700 records, the match the last.
void BM_LookupOfTheLastOf700(benchmark::State& state) {
    BenchPc pc(Setup::FullTable);
    ku::DirEntry key{};
    key.Drive = 'C';
    std::memcpy(key.Directory, "\\DATA\\", 6);
    std::memcpy(key.FileName, "FILE", 4);
    std::memcpy(key.Extension, "TXT", 3);
    for (auto _ : state) benchmark::DoNotOptimize(ku::monitor::FindEntry(pc.Table(), 700, key));
    if (ku::monitor::FindEntry(pc.Table(), 700, key) != 699) state.SkipWithError("the last record was not found");
}
BENCHMARK(BM_LookupOfTheLastOf700);

// INT 21h 30h, which the monitor passes straight on.
void UnwatchedCall() {
    pc::Regs r;
    r.AX = 0x3000;
    pc::Interrupt(0x21, r);
    benchmark::DoNotOptimize(r.AX);
}

void BM_UnwatchedCallWithoutMonitor(benchmark::State& state) {
    BenchPc pc(Setup::Plain);
    Timer timer(state, &plain_unwatched, nullptr);
    for (auto _ : state) UnwatchedCall();
}
BENCHMARK(BM_UnwatchedCallWithoutMonitor);

void BM_UnwatchedCallWithMonitor(benchmark::State& state) {
    BenchPc pc(Setup::FullTable);
    Timer timer(state, nullptr, &plain_unwatched);
    for (auto _ : state) UnwatchedCall();
    if (!pc.MonitorFirstInChain()) state.SkipWithError("the monitor is not in the INT 21h chain");
}
BENCHMARK(BM_UnwatchedCallWithMonitor);

// INT 21h 42h, moving the file pointer of an open handle: an unwatched call that does file work.
double plain_seek = 0;

void Seek(uint16_t handle) {
    pc::Regs r;
    r.AX = 0x4200;
    r.BX = handle;
    r.CX = 0;
    r.DX = 4;
    pc::Interrupt(0x21, r);
    benchmark::DoNotOptimize(r.AX);
}

void BM_UnwatchedSeekWithoutMonitor(benchmark::State& state) {
    BenchPc pc(Setup::Plain);
    uint16_t handle = pc.OpenHandle();
    Timer timer(state, &plain_seek, nullptr);
    for (auto _ : state) Seek(handle);
}
BENCHMARK(BM_UnwatchedSeekWithoutMonitor);

void BM_UnwatchedSeekWithMonitor(benchmark::State& state) {
    BenchPc pc(Setup::FullTable);
    uint16_t handle = pc.OpenHandle();
    Timer timer(state, nullptr, &plain_seek);
    for (auto _ : state) Seek(handle);
}
BENCHMARK(BM_UnwatchedSeekWithMonitor);

}  // namespace

BENCHMARK_MAIN();
