#pragma once
// Where native bindings and real code meet. Real code (a user's .COM or .EXE, the package's
// real-mode build) runs on the x86 processor over the PC's own memory. Its INT n reads the
// vector: a native binding there runs natively with its registers and returns as IRET does;
// anything else is entered as the 8086 enters a handler. The other way, a native call that
// reaches an address without a binding (Interrupts::CallFar) runs the code there until it
// returns, on the stack of the real code that called into native code, else on the running
// native program's own. The processor is made the first time real code runs, so a PC that runs
// only native programs never pays for it. While real code runs, the machine gets its turn
// (keys, ticks, the host's limits) about 18 times a second of wall time, as at a DOS call.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cpu/cpu.h"
#include "platform/interrupts.h"

namespace pc {

class Machine;

// Real code that stopped the processor where a PC would have crashed or hung: an invalid
// opcode, a fetch outside memory, a halt with interrupts off. Caught by the exec that runs the
// program; anywhere else it stops the PC.
class RealCodeStopped : public MachineFault {
public:
    RealCodeStopped(CpuResult result, const std::string& what) : MachineFault(what), result_(result) {}
    const CpuResult& Result() const { return result_; }

private:
    CpuResult result_;
};

// "invalid opcode at 1234:0056"
std::string DescribeStop(const CpuResult& result);

// The stack DOS gave the real program that runs now, which the machine looks at whenever the
// processor comes to it (an INT, its turn): with SS still `Segment`, a stack pointer above where
// it started and outside the program's memory [BlockBegin, BlockEnd) has passed 0 and wrapped;
// a .COM's (`Com`: SS the PSP) that is down among the PSP's fields has run over all of the
// program. Segment 0: none is looked at.
struct StackBounds {
    uint16_t Segment = 0;
    uint16_t StartSp = 0;
    uint32_t BlockBegin = 0, BlockEnd = 0;
    bool Com = false;
};

class RealCode final : public RealCodeRunner, public CpuHost {
public:
    explicit RealCode(Machine& machine);
    ~RealCode();
    RealCode(const RealCode&) = delete;
    RealCode& operator=(const RealCode&) = delete;

    // Runs a program's code from regs' CS:IP with its SS:SP until it ends through DOS (the
    // terminate services' exception leaves here) or the processor stops (the result).
    CpuResult RunProgram(CpuRegisters& regs);
    // Interrupts::CallFar's way into real code. A stop of the processor throws RealCodeStopped.
    void RunRealCode(FarPtr target, Regs& regs, int number) override;

    // Real code is on the host's stack: a run of the processor is in progress.
    bool Running() const { return runs_.load(std::memory_order_relaxed) > 0; }
    // The registers of the innermost real code waiting for the native code that runs now (at an
    // INT: CS:IP past it), or null when native code was not entered from real code.
    const CpuRegisters* WaitingCaller() const { return callers_.empty() ? nullptr : &callers_.back(); }
    // Where a program may have code (DOS's memory blocks that have an owner, DOS itself);
    // without one, all of memory but the vector table and the BIOS data.
    using CodeOwner = std::function<bool(uint32_t linear, uint32_t& begin, uint32_t& end)>;
    void SetCodeOwner(CodeOwner owner) { code_owner_ = std::move(owner); }
    // [begin, end) holds code where none would be looked for (the vector table, above 1 MiB).
    void AllowCode(uint32_t begin, uint32_t end) { allowed_code_.emplace_back(begin, end); }
    // Native code wrote bytes that real code may have been translated from.
    void CodeWritten(uint32_t linear, uint32_t length);
    // The program whose real code runs, named in the line said if the emulator itself crashes.
    // The name before is given back.
    std::string SetRunningName(const std::string& name);
    // The running program's stack; the one before is given back.
    StackBounds SetStackBounds(const StackBounds& bounds) { return std::exchange(stack_bounds_, bounds); }

private:
    InterruptAction OnInterrupt(uint8_t number, CpuRegisters& regs) override;
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    void OnNativeCode(FarPtr, CpuRegisters&) override {}
    void WaitForEvent() override;
    void OnHostCall(CpuRegisters& regs) override;
    bool CodeExtent(uint32_t linear, uint32_t& begin, uint32_t& end) override;

    Cpu& Processor();
    // Runs the native chain at `target` for real code whose registers are `regs`.
    void CallNative(uint8_t number, CpuRegisters& regs);
    // Real code jumped or called to a native binding's stub.
    void EnterStub(FarPtr stub, CpuRegisters& regs);
    // Drops what the processor translated from bytes native code has written since.
    void ForgetWrittenCode();
    // The registers a run entered from native code starts from: the innermost real caller's,
    // else the running native program's stack.
    CpuRegisters StartingRegisters() const;
    // Runs the processor through `run(cpu)`, with what native code wrote forgotten first.
    template <class F>
    CpuResult Enter(F&& run);
    // Real code waits, with `regs`, for the native code it called: what that native code runs
    // of real code starts beneath it.
    class CallerScope {
    public:
        CallerScope(RealCode& real, const CpuRegisters& regs);
        ~CallerScope();
        CallerScope(const CallerScope&) = delete;
        CallerScope& operator=(const CallerScope&) = delete;

    private:
        std::vector<CpuRegisters>& callers_;
        bool emulator_;
    };
    void Tick();
    // Throws RealCodeStopped when `regs` show the running program's stack overflowed.
    void CheckStack(const CpuRegisters& regs) const;

    Machine& machine_;
    std::unique_ptr<Cpu> cpu_;
    // The real code that called into native code and is waiting for it, innermost last.
    std::vector<CpuRegisters> callers_;
    std::atomic<int> runs_{0};
    // Counts the DOS calls of real code: a Ctrl+Break that none follows ends the program.
    uint32_t dos_calls_ = 0;
    uint32_t break_dos_calls_ = 0;
    int break_turns_ = -1;
    int masked_turns_ = 0;

    CodeOwner code_owner_;
    std::vector<std::pair<uint32_t, uint32_t>> allowed_code_;
    StackBounds stack_bounds_;
    std::string running_name_;
    std::thread ticker_;
    std::mutex ticker_mutex_;
    std::condition_variable ticker_wake_;
    bool ticker_quit_ = false;
};

}  // namespace pc
