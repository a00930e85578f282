// What an interrupt costs on the simulated PC: an INT 21h call that nobody records, passing
// through three resident hooks on its way to DOS, and a timer hook on INT 1Ch, each next to a
// plain virtual call. The counter `x_virtual_call` is the ratio of the two.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>

#include "common/call_counter.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/processes.h"
#include "platform/machine.h"
#include "platform/program_registry.h"

namespace {

// A base with one virtual function, called through a pointer the optimiser cannot see through.
struct Callee {
    virtual ~Callee() = default;
    virtual int Call(int x) = 0;
};
struct Adder final : Callee {
    int Call(int x) override { return x + 1; }
};

Callee* OpaqueCallee() {
    static Adder adder;
    Callee* p = &adder;
    benchmark::DoNotOptimize(p);
    return p;
}

// Seconds per plain virtual call: what BM_VirtualCall measured last (it runs first), or, when a
// filter left it out, a calibration loop of the same kind.
double measured_virtual_call = 0;

double VirtualCallSeconds() {
    if (measured_virtual_call > 0) return measured_virtual_call;
    static const double seconds = [] {
        Callee* callee = OpaqueCallee();
        constexpr int Calls = 20'000'000;
        double best = 1.0;
        for (int round = 0; round < 5; ++round) {
            int value = 0;
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < Calls; ++i) {
                value = callee->Call(value);
                benchmark::DoNotOptimize(value);
            }
            std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            best = std::min(best, elapsed.count() / Calls);
        }
        return best;
    }();
    return seconds;
}

// Times the benchmark loop and reports one iteration in units of a virtual call; the timer of
// the baseline itself records the unit.
enum class Role : uint8_t { Measure, Baseline };

class RatioTimer {
public:
    explicit RatioTimer(benchmark::State& state, Role role = Role::Measure) : state_(state), role_(role) {
        if (role_ == Role::Measure) VirtualCallSeconds();
        start_ = std::chrono::steady_clock::now();
    }
    ~RatioTimer() {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        if (state_.iterations() == 0) return;
        double per_iteration = elapsed.count() / double(state_.iterations());
        if (role_ == Role::Baseline) measured_virtual_call = per_iteration;
        state_.counters["x_virtual_call"] = per_iteration / VirtualCallSeconds();
    }
    RatioTimer(const RatioTimer&) = delete;
    RatioTimer& operator=(const RatioTimer&) = delete;

private:
    benchmark::State& state_;
    Role role_;
    std::chrono::steady_clock::time_point start_;
};

// Program files of the benchmark, by path.
class BenchProgramFiles : public pc::dos::ProgramFiles {
public:
    void Add(const std::string& path, const std::string& name) { files_[path] = pc::ProgramRegistry::FileContent(name); }
    pc::dos::DosResult<Found> ReadProgramFile(const std::string& dos_path) override {
        auto it = files_.find(dos_path);
        if (it == files_.end()) return pc::dos::DosError::FileNotFound;
        return Found{it->first, it->second};
    }

private:
    std::map<std::string, std::string> files_;
};

// A resident program with one INT 1Ch hook that counts ticks and passes them on, as the
// monitor's timer handler does.
class TickCounter : public pc::Program {
public:
    uint8_t Main() override {
        count_ = pc::DataArea();
        pc::HookVector(0x1C, hook_, &TickCounter::OnTick, this);
        pc::TerminateResident(0, uint16_t((pc::StackPosition().Offset >> 4) + 1));
    }

private:
    static pc::HandlerResult OnTick(void* self, pc::Regs&) {
        auto* me = static_cast<TickCounter*>(self);
        pc::Write16(me->count_, uint16_t(pc::Read16(me->count_) + 1));
        return pc::HandlerResult::PassOn;
    }
    pc::HookRecord hook_;
    pc::FarPtr count_;
};

// A PC with `counters` copies of CALLCNT and `tick_hooks` tick counters resident.
class BenchPc {
public:
    BenchPc(int counters, int tick_hooks) {
        registry_.Register<ku::CallCounter>("CALLCNT");
        registry_.Register<TickCounter>("TICKCNT");
        files_.Add("C:\\CALLCNT.COM", "CALLCNT");
        files_.Add("C:\\TICKCNT.COM", "TICKCNT");
        machine_.emplace(pc::MachineConfig{}, registry_);
        machine_->dos().SetProgramFiles(&files_);
        for (int i = 0; i < counters; ++i) Load("C:\\CALLCNT.COM");
        for (int i = 0; i < tick_hooks; ++i) Load("C:\\TICKCNT.COM");
    }
    pc::Machine& machine() { return *machine_; }

private:
    void Load(const std::string& path) {
        if (!machine_->dos().processes().RunFromHost(path, "").Ok()) throw std::runtime_error("cannot load " + path);
    }

    pc::ProgramRegistry registry_;
    BenchProgramFiles files_;
    std::optional<pc::Machine> machine_;
};

void BM_VirtualCall(benchmark::State& state) {
    Callee* callee = OpaqueCallee();
    int value = 0;
    RatioTimer timer(state, Role::Baseline);
    for (auto _ : state) {
        value = callee->Call(value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_VirtualCall);

// INT 21h 30h (get version), a call the monitor does not record, through `hooks` resident
// CALLCNT handlers to the DOS dispatcher, raised as program code raises it.
void BM_UnwatchedInt21(benchmark::State& state) {
    BenchPc pc(int(state.range(0)), 0);
    RatioTimer timer(state);
    for (auto _ : state) {
        pc::Regs r;
        r.AX = 0x3000;
        pc::Interrupt(0x21, r);
        benchmark::DoNotOptimize(r.AX);
    }
}
BENCHMARK(BM_UnwatchedInt21)->Arg(0)->Arg(3);

// INT 1Ch with one resident hook that passes on to the BIOS's default handler.
void BM_Int1CWithOneHook(benchmark::State& state) {
    BenchPc pc(0, 1);
    RatioTimer timer(state);
    for (auto _ : state) {
        pc::Regs r;
        pc::Interrupt(0x1C, r);
        benchmark::DoNotOptimize(r.AX);
    }
}
BENCHMARK(BM_Int1CWithOneHook);

// A whole timer tick: INT 08h (clock and data area), then INT 1Ch with one hook.
void BM_TimerTickWithOneHook(benchmark::State& state) {
    BenchPc pc(0, 1);
    RatioTimer timer(state);
    for (auto _ : state) pc.machine().TimerTick();
}
BENCHMARK(BM_TimerTickWithOneHook);

}  // namespace

BENCHMARK_MAIN();
