// The x86 processor: a tight loop of simple 32-bit instructions, and INT 21h answered natively
// from real code, the path every DOS call of a real program takes; and what the machine's turns
// (a host call requested from another thread once a timer tick, as the PC's ticker does) cost a
// loop that never calls anything.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/cpu/cpu.h"

namespace {

using pc::CpuRegisters;
using pc::FarPtr;

constexpr FarPtr ReturnAddress(0xF000, 0xFFF0);
constexpr FarPtr Program(0x1000, 0);

// again: add edx, eax / xor eax, 5A5A5A5Ah / dec esi / jnz again / retf
constexpr uint8_t Loop[] = {0x66, 0x01, 0xC2, 0x66, 0x35, 0x5A, 0x5A, 0x5A, 0x5A, 0x66, 0x4E, 0x75, 0xF3, 0xCB};
// again: mov ah, 30h / int 21h / dec esi / jnz again / retf
constexpr uint8_t IntLoop[] = {0xB4, 0x30, 0xCD, 0x21, 0x66, 0x4E, 0x75, 0xF8, 0xCB};

// Answers INT 21h AH=30h as DOS 5 does.
struct VersionHost : pc::CpuHost {
    pc::InterruptAction OnInterrupt(uint8_t, CpuRegisters& regs) override {
        regs.SetAX(0x0005);
        regs.EBX &= 0xFFFF0000u;
        regs.ECX &= 0xFFFF0000u;
        return pc::InterruptAction::Handled;
    }
    void OnNativeCode(FarPtr, CpuRegisters&) override {}
    uint8_t In(uint16_t) override { return 0xFF; }
    void Out(uint16_t, uint8_t) override {}
    void WaitForEvent() override {}
    void OnHostCall(CpuRegisters&) override { ++turns; }
    int turns = 0;
};

CpuRegisters Start(uint32_t count) {
    CpuRegisters regs;
    regs.SS = 0x9000;
    regs.ESP = 0xFFF0;
    regs.ESI = count;
    return regs;
}

// 200 million instructions a run (4 a round).
void BM_CpuLoop200M(benchmark::State& state) {
    pc::Memory memory;
    memory.WriteBlock(Program, Loop, sizeof Loop);
    VersionHost host;
    pc::Cpu cpu(memory, host, ReturnAddress);
    constexpr uint32_t rounds = 50'000'000;
    for (auto _ : state) {
        CpuRegisters regs = Start(rounds);
        regs.EAX = 0x12345678;
        auto result = cpu.CallFar(Program, regs);
        if (!result.Returned()) state.SkipWithError("the loop did not return");
        benchmark::DoNotOptimize(regs.EDX);
    }
    state.counters["ns_per_instruction"] =
        benchmark::Counter(double(state.iterations()) * rounds * 4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CpuLoop200M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// One million INT 21h AH=30h a run.
void BM_CpuInt21h1M(benchmark::State& state) {
    pc::Memory memory;
    memory.WriteBlock(Program, IntLoop, sizeof IntLoop);
    VersionHost host;
    pc::Cpu cpu(memory, host, ReturnAddress);
    constexpr uint32_t calls = 1'000'000;
    for (auto _ : state) {
        CpuRegisters regs = Start(calls);
        auto result = cpu.CallFar(Program, regs);
        if (!result.Returned() || regs.AX() != 0x0005) state.SkipWithError("the calls did not return");
    }
    state.counters["ns_per_int"] =
        benchmark::Counter(double(state.iterations()) * calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CpuInt21h1M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The loop without and with a host call requested every 55 ms from another thread, paired in
// each round; the ratio is what the turns cost (their own work aside).
void BM_CpuLoopTickedAgainstUnticked(benchmark::State& state) {
    pc::Memory memory;
    memory.WriteBlock(Program, Loop, sizeof Loop);
    VersionHost host;
    pc::Cpu cpu(memory, host, ReturnAddress);
    constexpr uint32_t rounds = 50'000'000;
    using Clock = std::chrono::steady_clock;
    auto run = [&] {
        CpuRegisters regs = Start(rounds);
        auto start = Clock::now();
        if (!cpu.CallFar(Program, regs).Returned()) state.SkipWithError("the loop did not return");
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double plain = 0, ticked = 0;
    for (auto _ : state) {
        plain += run();
        std::mutex mutex;
        std::condition_variable wake;
        bool quit = false;
        std::thread ticker([&] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!wake.wait_for(lock, std::chrono::milliseconds(55), [&] { return quit; })) cpu.RequestHostCall();
        });
        ticked += run();
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        ticker.join();
    }
    state.counters["plain_s"] = plain / double(state.iterations());
    state.counters["ticked_s"] = ticked / double(state.iterations());
    state.counters["ticked_over_plain"] = ticked / plain;
    state.counters["turns"] = host.turns;
}
BENCHMARK(BM_CpuLoopTickedAgainstUnticked)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
