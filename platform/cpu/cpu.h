#pragma once
// The PC's x86 processor for real code: a 386 in real mode running on the PC's own memory bytes,
// mapped in place, so the vector table, DOS's structures and video memory are the ones the
// native side sees. Real code is entered as a far call or as an interrupt and runs until it
// returns to the CPU's return address. Its INT n, IN and OUT, and HLT go to the CpuHost; hardware
// interrupts are delivered between instructions while IF is set. A host callback may run real
// code again (nested runs), and may throw: the run ends where the callback was made and the
// exception leaves the Cpu call that started it. The emulator itself stays inside cpu.cpp.

#include <cstdint>
#include <memory>

#include "platform/cpu/cpu_registers.h"
#include "platform/memory.h"

namespace pc {

enum class CpuStop {
    Returned,       // the code returned to the return address
    Stopped,        // RequestStop
    Halted,         // HLT with IF clear: the processor would wait for ever
    InvalidOpcode,  // an instruction the 386 does not have
    UnmappedFetch,  // code fetched past the end of memory
    UnmappedAccess, // data read or written past the end of memory
    TooDeep,        // runs nested through host callbacks past the limit
    NoCode,         // code reached memory that holds no program (CpuHost::CodeExtent)
    PastSegment,    // code ran on past offset FFFFh of its segment; At is CS:FFFF
    Failed,         // any other failure of the emulator
};

// A short lower-case text for a stop, for messages such as "invalid opcode at 1234:0056".
const char* CpuStopText(CpuStop stop);

struct CpuResult {
    CpuStop Stop = CpuStop::Returned;
    FarPtr At;  // where the code stopped; for a fault, the faulting instruction

    bool Returned() const { return Stop == CpuStop::Returned; }
};

// What an INT n of real code, or a hardware interrupt, or a processor exception delivered as
// one (divide error as INT 0, whose return address is the faulting instruction, so a handler
// that neither moves CS:IP nor stops the run meets it again) turns into.
enum class InterruptAction {
    Handled,  // the host handled it natively: the CPU goes on after the INT with the registers it set
    Vector,   // the CPU enters the handler at the vector as the 8086 does
};

// The machine's side of the CPU. Callbacks run on the thread that runs the CPU.
class CpuHost {
public:
    // INT `number` with the registers at the INT (EIP past the instruction, EFLAGS the caller's).
    // A handler that returns Handled has left in `regs` what the code goes on with, as an IRET
    // with its flags would return them. It may run real code through the Cpu meanwhile.
    virtual InterruptAction OnInterrupt(uint8_t number, CpuRegisters& regs) = 0;
    // Byte ports; a word or dword IN or OUT reaches consecutive ports, low byte first.
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
    // Real code reached `at` inside the native code range (see Cpu::SetNativeCodeRange): the
    // native handler bound there runs with `regs`. Then the instruction at `at` runs (the
    // binding's stub, an IRET or RETF), unless the handler moved CS:IP elsewhere. Where the stub
    // is an IRET, regs.EFlags is the FLAGS image of the interrupt frame, and what the handler
    // leaves there is what the IRET returns, as a DOS handler returns CF and ZF.
    virtual void OnNativeCode(FarPtr at, CpuRegisters& regs) = 0;
    // HLT with IF set and no interrupt requested: wait until the next event may have come (a key,
    // a timer tick, a stop) and return; the CPU then looks for requested interrupts and a stop,
    // and waits again if there is neither.
    virtual void WaitForEvent() = 0;
    // Cpu::RequestHostCall was made: the machine's turn at the start of a translated block,
    // whatever IF says (the host's events, a time limit). It may run real code meanwhile.
    virtual void OnHostCall(CpuRegisters&) {}
    // Whether code may run at `linear`; when it may, [begin, end) around it where it may as well.
    // Asked at the start of a translated block outside the span last answered.
    virtual bool CodeExtent(uint32_t linear, uint32_t& begin, uint32_t& end) {
        begin = 0;
        end = UINT32_MAX;
        (void)linear;
        return true;
    }

protected:
    ~CpuHost() = default;
};

class Cpu {
public:
    // `memory` is mapped in place and must outlive the CPU. `return_address`: where every run
    // ends; nothing else may run there (a spare byte of the BIOS area is right). Throws
    // std::runtime_error when the emulator cannot be set up.
    Cpu(Memory& memory, CpuHost& host, FarPtr return_address);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // A far call: pushes the return address as CALL FAR does and runs `target` with `regs`
    // until it returns there (RETF). On return `regs` holds the registers the code left.
    CpuResult CallFar(FarPtr target, CpuRegisters& regs);
    // An interrupt entry: pushes FLAGS and the return address, clears IF and TF and runs
    // `target` until it returns (IRET, or RETF 2 keeping its own flags).
    CpuResult CallInterruptHandler(FarPtr target, CpuRegisters& regs);
    // Goes on from regs.CS:EIP until the return address is reached: resumes a stopped run.
    CpuResult Run(CpuRegisters& regs);

    // Hardware interrupt `number`, delivered through CpuHost::OnInterrupt at the next start of a
    // translated block (a jump, a call, STI, POPF, IRET end one) where IF is set, or at once
    // when HLT waits. Each number is held once until delivered, lowest first. Any thread.
    void RequestInterrupt(uint8_t number);
    bool InterruptRequested() const;
    // Ends the innermost run with CpuStop::Stopped at the next start of a translated block, or
    // right after the INT whose handler asked for it. Any thread: Ctrl+Break, a time limit. A
    // request that comes while no run is in progress ends the next one at its start. An outer
    // run goes on; the handler that ran the stopped one passes the stop on if it should end too.
    void RequestStop();
    // Calls CpuHost::OnHostCall at the next start of a translated block. Any thread.
    void RequestHostCall();
    // Linear addresses [begin, end) hold the stubs of native handlers: reaching one calls
    // CpuHost::OnNativeCode. Code elsewhere runs at full speed. One range; a new one replaces it.
    void SetNativeCodeRange(uint32_t begin, uint32_t end);
    // Native code wrote [linear, linear + length): drop what was translated from it.
    void CodeWritten(uint32_t linear, uint32_t length);

    // How many runs are in progress (nested through host callbacks).
    int Depth() const;
    FarPtr ReturnAddress() const { return return_address_; }

private:
    struct Engine;
    CpuResult Enter(CpuRegisters& regs);

    FarPtr return_address_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace pc
