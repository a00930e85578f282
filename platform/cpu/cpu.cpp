#include "platform/cpu/cpu.h"

// The CPU on Unicorn (x86, 16-bit mode). Facts about Unicorn 2.0.1 this relies on:
// - uc_emu_start's begin and until are linear addresses (CS × 16 + IP); every run here ends at
//   the one return address, so translated code never depends on which run made it.
// - Its INT hook ignores the vector table: INT n reaches OnInterruptHook, which asks the host and
//   enters the handler itself. A divide error arrives there as INT 0 with EIP at the DIV.
// - A hook may run uc_emu_start again; the outer run's state is kept with uc_context_save and
//   restore around the inner one.
// - uc_emu_stop is only safe where no translated block is half done: in the INT hook and in the
//   block hook at the start of a block. Called from an IN or OUT hook or from another thread, it
//   can end the run with EIP at the start of the block while the instructions before the stop
//   have had their effects, so they would run twice; from another thread it even ends runs
//   between the instructions of a block with EIP at its start, with or without a block hook
//   (most of 20,000 such stops of a two-block counting loop did, and the CPU test
//   RequestsFromAnotherThreadNeverSplitOrRepeatAnInstruction fails when a request stops the run
//   itself). Nor does Unicorn have another way in from outside: its run timeout is the same stop
//   and breaks the same loop as often. So requests from anywhere only set flags; the block hook,
//   run at the start of every block, acts on them.
// - Whether a block calls the block hook is decided when it is translated, by the hooks' ranges:
//   a block hook limited to a range costs nothing outside it (a four-instruction loop runs as
//   fast as with no hook). One over all of memory, which the flags need, is a call out of
//   translated code at every block: it about doubles a tight loop's time (200 million
//   instructions: 0.07 to 0.09 s without, 0.15 to 0.2 s with an empty one), and that is most of
//   what a loop here costs above the bare emulator. A PC's timer and keyboard need it.
// - An INT that reaches an empty hook costs about 40 to 50 ns of Unicorn's own; reading the 16
//   registers in one batch costs about 90 more (EFLAGS, which Unicorn computes, about 11 of
//   them), so the register exchange is most of what an INT answered natively costs.
// - A hook that writes EIP makes Unicorn drop a uc_emu_stop of the same round; the stop flag
//   stays set, so the next block stops.
// - HLT ends uc_emu_start with EIP past the HLT; the loop then waits or reports the hang.
// - Writes to memory from C++ are not seen by code already translated: CodeWritten drops it.
// - Straight-line code is not held to its segment: EIP goes on past FFFFh (a 386 would fault, an
//   8086 wrap). Going on from such an EIP after a stop, with code that writes where code was
//   translated, crashes Unicorn (SIGSEGV in page_collection_lock), so a run ends there instead.

#include <unicorn/unicorn.h>

#include <array>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pc {

namespace {

constexpr int MaxDepth = 64;

// The registers in the order of CpuRegisters' fields as read and written in one batch.
constexpr int RegisterCount = 16;
constexpr std::array<int, RegisterCount> RegisterIds = {
    UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
    UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EIP, UC_X86_REG_EFLAGS, UC_X86_REG_CS, UC_X86_REG_DS,
    UC_X86_REG_ES,  UC_X86_REG_SS,  UC_X86_REG_FS,  UC_X86_REG_GS,
};

uint32_t Linear(const CpuRegisters& r) { return uint32_t(r.CS) * 16u + uint16_t(r.EIP); }

}  // namespace

const char* CpuStopText(CpuStop stop) {
    switch (stop) {
        case CpuStop::Returned: return "returned";
        case CpuStop::Stopped: return "stopped";
        case CpuStop::Halted: return "halted with interrupts disabled";
        case CpuStop::InvalidOpcode: return "invalid opcode";
        case CpuStop::UnmappedFetch: return "code fetch outside memory";
        case CpuStop::UnmappedAccess: return "memory access outside memory";
        case CpuStop::TooDeep: return "calls nested too deeply";
        case CpuStop::NoCode: return "jump to where no program is";
        case CpuStop::PastSegment: return "code ran past the end of its segment";
        case CpuStop::Failed: break;
    }
    return "processor failure";
}

struct Cpu::Engine {
    Engine(Memory& pc_memory, CpuHost& cpu_host)
        : memory(pc_memory),
          host(cpu_host),
          read_ptrs{&read.EAX, &read.EBX, &read.ECX, &read.EDX, &read.ESI, &read.EDI, &read.EBP, &read.ESP,
                    &read.EIP, &read.EFlags, &read.CS,  &read.DS,  &read.ES,  &read.SS,  &read.FS,  &read.GS} {}

    Memory& memory;
    CpuHost& host;
    uc_engine* uc = nullptr;
    uint32_t until = 0;
    int depth = 0;
    std::vector<uc_context*> saved;  // the outer run's state, one per nesting level

    // Requested hardware interrupts, one bit a number.
    std::array<std::atomic<uint64_t>, 4> pending{};
    std::atomic<bool> stop{false};
    std::atomic<bool> host_call{false};
    // What a host callback threw inside the emulator; thrown again once the run is out of it.
    std::exception_ptr failure;
    // Set with every request, so the block hook has one flag to look at.
    std::atomic<bool> attention{false};
    // Set where a hook stopped the run, so the loop does not take it for HLT.
    bool stopped_by_hook = false;
    // Where code may run, as the host last said; a block outside is asked about.
    uint32_t code_begin = 0, code_end = 0;
    bool no_code = false;
    uc_hook native_hook = 0;
    uint64_t native_begin = 0, native_end = 0;

    // Where batch reads land: Unicorn writes 32 bits of a general register, EIP and EFLAGS and
    // 16 of a segment register, each into its own field of the width it has, so no read of them
    // waits for a narrower store to reach memory. The pointers are set once.
    CpuRegisters read;
    std::array<void*, RegisterCount> read_ptrs;

    // One run of real code, which writes memory without telling it: the memory's watches see
    // the run begin and end, however it ends.
    uc_err RunGuest(uint64_t start, uint64_t stop_at) {
        struct Foreign {
            Memory& m;
            explicit Foreign(Memory& memory) : m(memory) { m.BeginForeignWrites(); }
            ~Foreign() { m.EndForeignWrites(); }
            Foreign(const Foreign&) = delete;
            Foreign& operator=(const Foreign&) = delete;
        } foreign(memory);
        return uc_emu_start(uc, start, stop_at, 0, 0);
    }

    CpuRegisters ReadAll() {
        uc_reg_read_batch(uc, const_cast<int*>(RegisterIds.data()), read_ptrs.data(), RegisterCount);
        return read;
    }

    // Writes the registers of `now` that differ from `before` (all when `before` is null). Field
    // by field, as the host has just stored them.
    void Write(const CpuRegisters& now, const CpuRegisters* before) {
        std::array<int, RegisterCount> ids;
        std::array<uint32_t, RegisterCount> values;
        std::array<void*, RegisterCount> ptrs;
        int n = 0;
        auto put = [&](int index, uint32_t value, uint32_t old) {
            if (before && value == old) return;
            ids[n] = RegisterIds[index];
            values[n] = value;
            ptrs[n] = &values[n];
            ++n;
        };
        const CpuRegisters& old = before ? *before : now;
        put(0, now.EAX, old.EAX);
        put(1, now.EBX, old.EBX);
        put(2, now.ECX, old.ECX);
        put(3, now.EDX, old.EDX);
        put(4, now.ESI, old.ESI);
        put(5, now.EDI, old.EDI);
        put(6, now.EBP, old.EBP);
        put(7, now.ESP, old.ESP);
        put(8, now.EIP, old.EIP);
        put(9, now.EFlags, old.EFlags);
        put(10, now.CS, old.CS);
        put(11, now.DS, old.DS);
        put(12, now.ES, old.ES);
        put(13, now.SS, old.SS);
        put(14, now.FS, old.FS);
        put(15, now.GS, old.GS);
        if (n > 0) uc_reg_write_batch(uc, ids.data(), ptrs.data(), n);
    }

    bool AnyPending() const {
        for (const auto& word : pending)
            if (word.load(std::memory_order_relaxed) != 0) return true;
        return false;
    }
    // Takes the lowest requested number; false when none is.
    bool TakePending(uint8_t& number) {
        for (int w = 0; w < 4; ++w) {
            uint64_t bits = pending[w].load(std::memory_order_acquire);
            while (bits != 0) {
                uint64_t lowest = bits & (~bits + 1);
                if (pending[w].compare_exchange_weak(bits, bits & ~lowest, std::memory_order_acq_rel)) {
                    number = uint8_t(w * 64 + __builtin_ctzll(lowest));
                    return true;
                }
            }
        }
        return false;
    }

    void Push(CpuRegisters& regs, uint16_t value) {
        uint16_t sp = uint16_t(regs.SP() - 2);
        regs.SetSP(sp);
        memory.Write16(FarPtr(regs.SS, sp), value);
    }

    // The 8086's interrupt entry: FLAGS, CS, IP pushed, IF and TF cleared, CS:IP from the vector.
    void EnterVector(uint8_t number, CpuRegisters& regs) {
        Push(regs, uint16_t(regs.EFlags));
        Push(regs, regs.CS);
        Push(regs, regs.IP());
        regs.EFlags &= ~uint32_t(flags::Interrupt | flags::Trap);
        regs.SetCodeAt(memory.ReadFar(FarPtr(0, uint16_t(number * 4))));
    }

    // INT `number` at the instruction boundary `regs` describes, as the host decides.
    void Dispatch(uint8_t number, CpuRegisters& regs) {
        if (host.OnInterrupt(number, regs) == InterruptAction::Vector) EnterVector(number, regs);
    }

    // Delivers the requested interrupts that IF lets through.
    void DeliverPending(CpuRegisters& regs) {
        uint8_t number = 0;
        while (regs.InterruptsEnabled() && TakePending(number)) Dispatch(number, regs);
    }

    void StopFromHook() {
        stopped_by_hook = true;
        uc_emu_stop(uc);
    }

    // Runs a host callback inside the emulator, where no C++ exception may pass: one that is
    // thrown ends the run and waits in `failure` until the run is out.
    template <class F>
    void Guarded(F&& callback) {
        try {
            callback();
        } catch (...) {
            failure = std::current_exception();
            StopFromHook();
        }
    }

    static void OnInterruptHook(uc_engine*, uint32_t number, void* user) {
        Engine& e = *static_cast<Engine*>(user);
        e.Guarded([&] {
            CpuRegisters before = e.ReadAll();
            if (before.EIP > 0xFFFF) {
                e.StopFromHook();
                return;
            }
            CpuRegisters regs = before;
            e.Dispatch(uint8_t(number), regs);
            if (e.attention.load(std::memory_order_relaxed)) e.DeliverPending(regs);
            e.Write(regs, &before);
            if (e.stop.load(std::memory_order_relaxed) || e.host_call.load(std::memory_order_relaxed))
                e.StopFromHook();
        });
    }

    // At the start of every translated block: stops, and hardware interrupts that IF lets
    // through, which the loop delivers (an EIP written here is not honoured at once).
    static void OnBlockHook(uc_engine*, uint64_t address, uint32_t, void* user) {
        Engine& e = *static_cast<Engine*>(user);
        if (address < e.code_begin || address >= e.code_end) e.CheckCode(uint32_t(address));
        if (e.attention.load(std::memory_order_relaxed)) e.OnAttention();
    }
    [[gnu::noinline]] void CheckCode(uint32_t address) {
        Guarded([&] {
            if (host.CodeExtent(address, code_begin, code_end)) return;
            code_begin = code_end = 0;
            no_code = true;
            StopFromHook();
        });
    }
    // Kept out of the block hook, which runs for every block and should be a load and a return.
    [[gnu::noinline]] void OnAttention() {
        if (stop || host_call) {
            StopFromHook();
            return;
        }
        // Cleared before looking, so a request that comes meanwhile sets it again.
        attention = false;
        if (!AnyPending()) return;
        attention = true;
        uint32_t eflags = 0;
        uc_reg_read(uc, UC_X86_REG_EFLAGS, &eflags);
        if ((eflags & flags::Interrupt) != 0) StopFromHook();
    }

    static uint32_t OnInHook(uc_engine*, uint32_t port, int size, void* user) {
        Engine& e = *static_cast<Engine*>(user);
        uint32_t value = 0;
        e.Guarded([&] {
            for (int i = 0; i < size; ++i) value |= uint32_t(e.host.In(uint16_t(port + i))) << (8 * i);
        });
        return value;
    }

    static void OnOutHook(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
        Engine& e = *static_cast<Engine*>(user);
        e.Guarded([&] {
            for (int i = 0; i < size; ++i) e.host.Out(uint16_t(port + i), uint8_t(value >> (8 * i)));
        });
    }

    static void OnNativeCodeHook(uc_engine*, uint64_t address, uint32_t, void* user) {
        Engine& e = *static_cast<Engine*>(user);
        e.Guarded([&] { e.NativeCode(address); });
    }
    void NativeCode(uint64_t address) {
        Engine& e = *this;
        CpuRegisters before = e.ReadAll();
        CpuRegisters regs = before;
        // An IRET stub returns the FLAGS image of the interrupt frame: the handler works on that.
        bool iret = e.memory.Raw()[address] == 0xCF;
        FarPtr image(regs.SS, uint16_t(regs.SP() + 4));
        if (iret) regs.EFlags = (regs.EFlags & 0xFFFF0000u) | e.memory.Read16(image);
        e.host.OnNativeCode(regs.CodeAt(), regs);
        if (iret) {
            e.memory.Write16(image, uint16_t(regs.EFlags | flags::Reserved));
            regs.EFlags = before.EFlags;
        }
        e.Write(regs, &before);
    }

    CpuResult Loop(CpuRegisters& regs);
};

Cpu::Cpu(Memory& memory, CpuHost& host, FarPtr return_address)
    : return_address_(return_address), engine_(std::make_unique<Engine>(memory, host)) {
    Engine& e = *engine_;
    e.until = return_address.Linear();
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &e.uc);
    if (err == UC_ERR_OK) err = uc_mem_map_ptr(e.uc, 0, MemoryMappedSize, UC_PROT_ALL, memory.Raw());
    uc_hook hook;
    if (err == UC_ERR_OK)
        err = uc_hook_add(e.uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Engine::OnInterruptHook), &e, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(e.uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Engine::OnBlockHook), &e, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(e.uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Engine::OnInHook), &e, 1, 0,
                          UC_X86_INS_IN);
    if (err == UC_ERR_OK)
        err = uc_hook_add(e.uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Engine::OnOutHook), &e, 1, 0,
                          UC_X86_INS_OUT);
    if (err != UC_ERR_OK) {
        if (e.uc) uc_close(e.uc);
        throw std::runtime_error(std::string("x86 emulator: ") + uc_strerror(err));
    }
}

Cpu::~Cpu() {
    for (uc_context* context : engine_->saved) uc_context_free(context);
    uc_close(engine_->uc);
}

CpuResult Cpu::CallFar(FarPtr target, CpuRegisters& regs) {
    engine_->Push(regs, return_address_.Segment);
    engine_->Push(regs, return_address_.Offset);
    regs.SetCodeAt(target);
    return Enter(regs);
}

CpuResult Cpu::CallInterruptHandler(FarPtr target, CpuRegisters& regs) {
    engine_->Push(regs, uint16_t(regs.EFlags));
    engine_->Push(regs, return_address_.Segment);
    engine_->Push(regs, return_address_.Offset);
    regs.EFlags &= ~uint32_t(flags::Interrupt | flags::Trap);
    regs.SetCodeAt(target);
    return Enter(regs);
}

CpuResult Cpu::Run(CpuRegisters& regs) { return Enter(regs); }

CpuResult Cpu::Enter(CpuRegisters& regs) {
    Engine& e = *engine_;
    if (e.depth >= MaxDepth) return CpuResult{CpuStop::TooDeep, regs.CodeAt()};
    uc_context* outer = nullptr;
    if (e.depth > 0) {
        if (int(e.saved.size()) < e.depth) {
            uc_context* context = nullptr;
            if (uc_context_alloc(e.uc, &context) != UC_ERR_OK) return CpuResult{CpuStop::Failed, regs.CodeAt()};
            e.saved.push_back(context);
        }
        outer = e.saved[e.depth - 1];
        uc_context_save(e.uc, outer);
    }
    // However the run ends (an exception from a host callback included), the outer run finds
    // the emulator as it left it.
    struct Nesting {
        Engine& e;
        uc_context* outer;
        bool outer_stopped_by_hook;
        ~Nesting() {
            --e.depth;
            e.stopped_by_hook = outer_stopped_by_hook;
            if (outer) uc_context_restore(e.uc, outer);
        }
    } nesting{e, outer, e.stopped_by_hook};
    ++e.depth;
    // What the host said of memory may have changed since the last run.
    e.code_begin = e.code_end = 0;
    return e.Loop(regs);
}

CpuResult Cpu::Engine::Loop(CpuRegisters& regs) {
    Write(regs, nullptr);
    for (;;) {
        if (stop.exchange(false)) return CpuResult{CpuStop::Stopped, regs.CodeAt()};
        if (host_call.exchange(false)) {
            CpuRegisters before = regs;
            host.OnHostCall(regs);
            Write(regs, &before);
            continue;
        }
        if (regs.InterruptsEnabled() && AnyPending()) {
            CpuRegisters before = regs;
            DeliverPending(regs);
            Write(regs, &before);
            continue;
        }
        uint32_t start = Linear(regs);
        if (start == until) return CpuResult{CpuStop::Returned, regs.CodeAt()};
        stopped_by_hook = false;
        uc_err err = RunGuest(start, until);
        regs = ReadAll();
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
        if (no_code) {
            no_code = false;
            return CpuResult{CpuStop::NoCode, regs.CodeAt()};
        }
        switch (err) {
            case UC_ERR_OK: break;
            case UC_ERR_INSN_INVALID: return CpuResult{CpuStop::InvalidOpcode, regs.CodeAt()};
            case UC_ERR_FETCH_UNMAPPED:
            case UC_ERR_FETCH_PROT: return CpuResult{CpuStop::UnmappedFetch, regs.CodeAt()};
            case UC_ERR_READ_UNMAPPED:
            case UC_ERR_WRITE_UNMAPPED:
            case UC_ERR_READ_PROT:
            case UC_ERR_WRITE_PROT: return CpuResult{CpuStop::UnmappedAccess, regs.CodeAt()};
            default: return CpuResult{CpuStop::Failed, regs.CodeAt()};
        }
        if (regs.EIP > 0xFFFF) return CpuResult{CpuStop::PastSegment, FarPtr(regs.CS, 0xFFFF)};
        uint32_t now = Linear(regs);
        if (now == until || stopped_by_hook || stop) continue;
        // Nothing else ends a run of Unicorn without an error but HLT.
        if (now == 0 || memory.Raw()[now - 1] != 0xF4) return CpuResult{CpuStop::Failed, regs.CodeAt()};
        if (!regs.InterruptsEnabled()) return CpuResult{CpuStop::Halted, FarPtr(regs.CS, uint16_t(regs.IP() - 1))};
        while (!AnyPending() && !stop && !host_call) host.WaitForEvent();
    }
}

void Cpu::RequestInterrupt(uint8_t number) {
    Engine& e = *engine_;
    e.pending[number / 64].fetch_or(uint64_t(1) << (number % 64), std::memory_order_acq_rel);
    e.attention = true;
}

void Cpu::RequestHostCall() {
    Engine& e = *engine_;
    e.host_call = true;
    e.attention = true;
}

bool Cpu::InterruptRequested() const { return engine_->AnyPending(); }

void Cpu::RequestStop() {
    Engine& e = *engine_;
    e.stop = true;
    e.attention = true;
}

void Cpu::CodeWritten(uint32_t linear, uint32_t length) {
    if (length == 0) return;
    uc_ctl_remove_cache(engine_->uc, uint64_t(linear), uint64_t(linear) + length);
}

void Cpu::SetNativeCodeRange(uint32_t begin, uint32_t end) {
    Engine& e = *engine_;
    if (e.native_hook) {
        uc_hook_del(e.uc, e.native_hook);
        uc_ctl_remove_cache(e.uc, e.native_begin, e.native_end);
    }
    e.native_hook = 0;
    if (begin >= end) return;
    if (uc_hook_add(e.uc, &e.native_hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Engine::OnNativeCodeHook), &e,
                    uint64_t(begin), uint64_t(end) - 1) != UC_ERR_OK)
        throw std::runtime_error("x86 emulator: no hook for native code");
    e.native_begin = begin;
    e.native_end = end;
    // Code translated before knows nothing of the hook.
    uc_ctl_remove_cache(e.uc, uint64_t(begin), uint64_t(end));
}

int Cpu::Depth() const { return engine_->depth; }

}  // namespace pc
