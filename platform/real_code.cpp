#include "platform/real_code.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"
#include "program_interface/layouts.h"

namespace pc {

namespace {
// Where every run of the processor ends: a byte of the BIOS segment that nothing else runs.
constexpr FarPtr ReturnAddress(0xF000, 0xF000);
// The stack of real code entered from native code when no real code is waiting beneath it.
constexpr FarPtr FallbackStackTop(0xF000, 0xC000);
// The machine's turn while real code runs: once a timer tick of wall time.
constexpr std::chrono::nanoseconds TurnPeriod(Clock::TickNanoseconds);
// With IF clear the turn waits for STI, but the host's limits come every few turns.
constexpr int MaskedTurnsPerLimitCheck = 4;
// A Ctrl+Break that no DOS call of the program follows within this many turns ends it.
constexpr int BreakTurns = 4;

// A .COM's stack below this offset of its PSP lies over the fields DOS keeps there.
constexpr uint16_t PspFieldsEnd = 0x40;

FarPtr Bda(uint16_t offset) { return FarPtr(0x0040, offset); }

// The emulator can crash on some code (a fault inside it, not the program's): then the PC can no
// longer be trusted. While real code runs on a thread the PC's SIGSEGV says so in one line and
// ends kupc with the machine-fault code; DOS has no host write half done then, as its writes
// are made on this thread, between runs, and the drives' own files are replaced whole. Anywhere
// else the signal goes to the handler there was before.
constexpr int EmulatorCrashExit = 98;
thread_local bool in_emulator = false;
// The line to say, made before the run: nothing may be formatted in the signal handler.
char crash_line[128] = "kupc: the PC stopped: the x86 emulator crashed\n";
struct sigaction previous_segv;

void OnSegv(int number) {
    if (!in_emulator) {
        // Back to the handler before; the faulting instruction runs again and meets it.
        sigaction(number, &previous_segv, nullptr);
        return;
    }
    ssize_t ignored = write(STDERR_FILENO, crash_line, std::strlen(crash_line));
    (void)ignored;
    // exit rather than _exit: the terminal is put back and the host's output is flushed. Should
    // the emulator have died holding a lock that exit needs, the alarm ends the process anyway.
    signal(SIGALRM, SIG_DFL);
    alarm(2);
    std::exit(EmulatorCrashExit);
}

void CatchEmulatorCrashes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = OnSegv;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previous_segv);
}

// Real code runs in the emulator on this thread from construction to destruction (or stops for
// native code it called, with `running` false).
class EmulatorScope {
public:
    explicit EmulatorScope(bool running) : outer_(in_emulator) { in_emulator = running; }
    ~EmulatorScope() { in_emulator = outer_; }
    EmulatorScope(const EmulatorScope&) = delete;
    EmulatorScope& operator=(const EmulatorScope&) = delete;

private:
    bool outer_;
};

std::string Where(FarPtr at) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", at.Segment, at.Offset);
    return text;
}
}  // namespace

std::string DescribeStop(const CpuResult& result) { return std::string(CpuStopText(result.Stop)) + " at " + Where(result.At); }

RealCode::RealCode(Machine& machine) : machine_(machine) {}

RealCode::~RealCode() {
    if (ticker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(ticker_mutex_);
            ticker_quit_ = true;
        }
        ticker_wake_.notify_all();
        ticker_.join();
    }
}

Cpu& RealCode::Processor() {
    if (cpu_) return *cpu_;
    cpu_ = std::make_unique<Cpu>(machine_.memory, *this, ReturnAddress);
    CatchEmulatorCrashes();
    machine_.memory.Write8(ReturnAddress, 0xF4);
    ticker_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(ticker_mutex_);
        while (!ticker_wake_.wait_for(lock, TurnPeriod, [this] { return ticker_quit_; }))
            if (Running()) cpu_->RequestHostCall();
    });
    return *cpu_;
}

void RealCode::CodeWritten(uint32_t linear, uint32_t length) {
    if (cpu_) cpu_->CodeWritten(linear, length);
}

void RealCode::ForgetWrittenCode() {
    machine_.memory.TakeBlockWrites([this](uint32_t begin, uint32_t end) { CodeWritten(begin, end - begin); });
}

template <class F>
CpuResult RealCode::Enter(F&& run) {
    Cpu& cpu = Processor();
    ForgetWrittenCode();
    struct Counted {
        std::atomic<int>& runs;
        explicit Counted(std::atomic<int>& count) : runs(count) { ++runs; }
        ~Counted() { --runs; }
    } counted(runs_);
    EmulatorScope emulator(true);
    return run(cpu);
}

RealCode::CallerScope::CallerScope(RealCode& real, const CpuRegisters& regs)
    : callers_(real.callers_), emulator_(in_emulator) {
    callers_.push_back(regs);
    in_emulator = false;
}
RealCode::CallerScope::~CallerScope() {
    in_emulator = emulator_;
    callers_.pop_back();
}

std::string RealCode::SetRunningName(const std::string& name) {
    std::string outer = std::exchange(running_name_, name);
    std::snprintf(crash_line, sizeof crash_line, "kupc: the PC stopped: the x86 emulator crashed while %s ran\n",
                  name.empty() ? "real code" : name.c_str());
    return outer;
}

CpuResult RealCode::RunProgram(CpuRegisters& regs) {
    return Enter([&](Cpu& cpu) { return cpu.Run(regs); });
}

CpuRegisters RealCode::StartingRegisters() const {
    if (!callers_.empty()) return callers_.back();
    CpuRegisters regs;
    regs.SS = FallbackStackTop.Segment;
    regs.ESP = FallbackStackTop.Offset;
    return regs;
}

void RealCode::RunRealCode(FarPtr target, Regs& regs, int number) {
    CpuRegisters cpu = StartingRegisters();
    StoreRegs(regs, cpu);
    CpuResult result = Enter([&](Cpu& processor) {
        return number >= 0 ? processor.CallInterruptHandler(target, cpu) : processor.CallFar(target, cpu);
    });
    if (!result.Returned()) throw RealCodeStopped(result, EntryName(number) + ": " + DescribeStop(result));
    regs = ToRegs(cpu);
}

void RealCode::CheckStack(const CpuRegisters& regs) const {
    const StackBounds& b = stack_bounds_;
    if (regs.SS != b.Segment || b.Segment == 0) return;
    uint16_t sp = regs.SP();
    uint32_t linear = regs.StackTop().Linear();
    // A stack that starts at 0 has the whole segment.
    bool wrapped = b.StartSp != 0 && sp > b.StartSp && (linear < b.BlockBegin || linear >= b.BlockEnd);
    bool over_psp = b.Com && sp < PspFieldsEnd;
    if (wrapped || over_psp)
        throw RealCodeStopped(CpuResult{CpuStop::Stopped, regs.CodeAt()}, "stack overflow at " + Where(regs.CodeAt()));
}

InterruptAction RealCode::OnInterrupt(uint8_t number, CpuRegisters& regs) {
    CheckStack(regs);
    if (number == 3) {
        // INT 3 on a native binding's address: real code jumped or called to the binding.
        FarPtr stub(regs.CS, uint16_t(regs.IP() - 1));
        if (machine_.memory.Read8(stub) == NativeStub[0] && machine_.interrupts.IsBound(stub)) {
            EnterStub(stub, regs);
            return InterruptAction::Handled;
        }
    }
    FarPtr vector = machine_.interrupts.Vector(number);
    if (!machine_.interrupts.IsBound(vector)) return InterruptAction::Vector;
    CallNative(number, regs);
    return InterruptAction::Handled;
}

void RealCode::CallNative(uint8_t number, CpuRegisters& regs) {
    if (number == 0x21) ++dos_calls_;
    Regs native = ToRegs(regs);
    {
        CallerScope waiting(*this, regs);
        machine_.Raise(number, native);
    }
    StoreRegs(native, regs);
    ForgetWrittenCode();
}

void RealCode::EnterStub(FarPtr stub, CpuRegisters& regs) {
    // The stub's IRET returns the FLAGS of the frame beneath: the binding answers in those.
    FarPtr flags_image(regs.SS, uint16_t(regs.SP() + 4));
    Regs native = ToRegs(regs);
    native.Flags = machine_.memory.Read16(flags_image);
    {
        CallerScope waiting(*this, regs);
        // Whatever the binding passes the call on to is entered with an interrupt's frame too.
        machine_.interrupts.CallFar(stub, native, AnInterrupt);
    }
    uint32_t eflags = regs.EFlags;
    StoreRegs(native, regs);
    regs.EFlags = eflags;
    machine_.memory.Write16(flags_image, uint16_t(native.Flags | flags::Reserved));
    ForgetWrittenCode();
}

uint8_t RealCode::In(uint16_t port) { return machine_.ports.In(port); }
void RealCode::Out(uint16_t port, uint8_t value) { machine_.ports.Out(port, value); }

void RealCode::WaitForEvent() { machine_.WaitForInput(); }

bool RealCode::CodeExtent(uint32_t linear, uint32_t& begin, uint32_t& end) {
    // The vector table and the BIOS's data hold no code; nor do the video and adapter areas.
    constexpr uint32_t LowData = 0x500, AdapterBegin = 0xA0000, BiosBegin = 0xF0000, BiosEnd = 0x100000;
    for (const auto& [from, to] : allowed_code_) {
        if (linear < from || linear >= to) continue;
        begin = from;
        end = to;
        return true;
    }
    if (linear < LowData || (linear >= AdapterBegin && linear < BiosBegin) || linear >= BiosEnd) return false;
    if (linear >= BiosBegin) {
        begin = BiosBegin;
        end = BiosEnd;
        return true;
    }
    if (code_owner_) return code_owner_(linear, begin, end);
    begin = LowData;
    end = AdapterBegin;
    return true;
}

void RealCode::OnHostCall(CpuRegisters& regs) {
    CheckStack(regs);
    bool masked = !regs.InterruptsEnabled();
    if (masked && ++masked_turns_ < MaskedTurnsPerLimitCheck) return;
    masked_turns_ = 0;
    CallerScope waiting(*this, regs);
    // The host's events bring the ticks of the clock (wall time in a terminal, the key script's
    // in a headless run), so the same run gives the same screens however fast it runs.
    machine_.PollBusy();
    uint8_t break_flag = machine_.memory.Read8(Bda(bda::BreakFlag));
    if ((break_flag & 0x80) != 0) {
        // Ctrl+Break: DOS sees it at the program's next call. One that never calls DOS gets the
        // check made for it, as if it asked for the keyboard's status.
        machine_.memory.Write8(Bda(bda::BreakFlag), uint8_t(break_flag & 0x7F));
        break_turns_ = 0;
        break_dos_calls_ = dos_calls_;
    } else if (break_turns_ >= 0) {
        if (dos_calls_ != break_dos_calls_) {
            break_turns_ = -1;
        } else if (++break_turns_ >= BreakTurns) {
            break_turns_ = -1;
            Regs check;
            check.AX = 0x0B00;
            machine_.Raise(0x21, check);
        }
    }
    ForgetWrittenCode();
}

}  // namespace pc
