// The program interface on a real PC under DOS: far memory through FS (and the copy and the
// lookup of start.asm), ports through IN and OUT, interrupts raised as a far call through the
// vector table, and handlers bound to the entries of start.asm. The program runs as an MZ
// executable: code in one segment, data, .bss and stack in another, with DS = ES = SS = the data
// segment whenever C++ code runs.

#include "program_interface/program_api.h"

#include "realmode/program_image.h"

extern "C" {
// start.asm
void ku_far_call(pc::Regs* regs, uint32_t target, uint32_t mode);
void ku_far_copy(uint32_t to, uint32_t from, uint32_t count);
uint32_t ku_far_find(uint32_t first, uint32_t count, uint32_t stride, uint32_t key, uint32_t size);
extern const char ku_entries[];      // code-segment labels: their addresses are CS offsets
extern const char ku_entries_end[];
extern uint16_t ku_psp;
// The linker script: the top of the stack, an offset in the data segment.
extern char __stack_top[];

uint32_t ku_dispatch(uint32_t return_offset, pc::Regs* regs);
[[noreturn]] void ku_run_program();
}

namespace pc {

namespace {
// Each entry of start.asm is CLI and a 3-byte near CALL.
constexpr uint16_t EntryBytes = 4;
constexpr uint16_t MaxBindings = 16;
constexpr uint8_t FailureExitCode = 98;
// The modes of ku_far_call.
constexpr uint32_t AsCall = 0;
constexpr uint32_t AsInterrupt = 1;
constexpr uint32_t NoReturn = 2;

struct Binding {
    HandlerFn Fn;
    void* Context;
    const FarPtr* Chain;
};
Binding bindings[MaxBindings];
uint16_t binding_count = 0;

uint16_t Offset(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

uint16_t DataSegment() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

uint32_t Packed(FarPtr p) { return (uint32_t(p.Segment) << 16) | p.Offset; }

FarPtr Near(const void* p) { return FarPtr(DataSegment(), Offset(p)); }

// A fault of the program itself: says so on standard error and ends the program.
[[noreturn]] void Fail(const char* text) {
    uint16_t n = 0;
    while (text[n] != 0) ++n;
    Regs r;
    r.AX = 0x4000;
    r.BX = 2;
    r.CX = n;
    r.DS = DataSegment();
    r.DX = Offset(text);
    Interrupt(0x21, r);
    Terminate(FailureExitCode);
}


uint16_t CurrentFlags() {
    uint16_t value;
    asm volatile("pushfw\n\tpopw %0" : "=r"(value) : : "memory");
    return value;
}

void SetInterruptFlag(uint16_t flags_image) {
    if ((flags_image & flags::Interrupt) != 0)
        asm volatile("sti" ::: "memory");
    else
        asm volatile("cli" ::: "memory");
}

// The binding whose entry `target` is, or MaxBindings.
uint16_t OwnSlot(FarPtr target) {
    if (target.Segment != CodeSegment()) return MaxBindings;
    uint16_t first = Offset(ku_entries);
    if (target.Offset < first) return MaxBindings;
    uint16_t distance = uint16_t(target.Offset - first);
    uint16_t slot = uint16_t(distance / EntryBytes);
    if (distance % EntryBytes != 0 || slot >= binding_count) return MaxBindings;
    return slot;
}

// An interrupt raised by the program itself whose vector holds one of its own entries runs that
// entry's handler here, as the thunk would run it (interrupts off, the registers and the flags
// of the call), and passes the call on the same way: the thunk's saving and restoring of every
// register is stores a processor that translates code pays for one by one.
void RaiseInterrupt(uint8_t number, Regs& regs, uint32_t mode) {
    FarPtr target = ReadFar(FarPtr(0, uint16_t(number * 4)));
    if (mode == AsInterrupt) {
        // The flags of the frame the next handler returns with.
        uint16_t frame = CurrentFlags();
        for (uint16_t slot = OwnSlot(target); slot < MaxBindings; slot = OwnSlot(target)) {
            const Binding& binding = bindings[slot];
            regs.Flags = frame;
            asm volatile("cli" ::: "memory");
            HandlerResult result = binding.Fn(binding.Context, regs);
            FarPtr next = *binding.Chain;
            SetInterruptFlag(regs.Flags);
            if (result == HandlerResult::Answered || next.IsNull()) return;
            frame = regs.Flags;
            target = next;
        }
    }
    ku_far_call(&regs, Packed(target), mode);
}
}  // namespace

void Interrupt(uint8_t number, Regs& regs) { RaiseInterrupt(number, regs, AsInterrupt); }

void CallFar(FarPtr target, Regs& regs) { ku_far_call(&regs, Packed(target), AsCall); }

uint8_t Read8(FarPtr at) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(at.Segment), "r"(uint32_t(at.Offset))
                 : "memory");
    return value;
}

uint16_t Read16(FarPtr at) {
    // A word at offset FFFFh would run past the segment: a 386 faults on it in real mode.
    if (at.Offset == 0xFFFF) return uint16_t(Read8(at) | (Read8(at + 1) << 8));
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(at.Segment), "r"(uint32_t(at.Offset))
                 : "memory");
    return value;
}

void Write8(FarPtr at, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%2)"
                 :
                 : "r"(at.Segment), "q"(value), "r"(uint32_t(at.Offset))
                 : "memory");
}

void Write16(FarPtr at, uint16_t value) {
    if (at.Offset == 0xFFFF) {
        Write8(at, uint8_t(value));
        Write8(at + 1, uint8_t(value >> 8));
        return;
    }
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%2)"
                 :
                 : "r"(at.Segment), "r"(value), "r"(uint32_t(at.Offset))
                 : "memory");
}

// The copy reaches the program's own buffer through a far pointer made from its address: the
// barriers keep the compiler from holding the buffer's bytes in registers across it.
void ReadBlock(FarPtr from, void* to, uint16_t size) {
    asm volatile("" ::: "memory");
    ku_far_copy(Packed(Near(to)), Packed(from), size);
    asm volatile("" ::: "memory");
}

void WriteBlock(FarPtr to, const void* from, uint16_t size) {
    asm volatile("" ::: "memory");
    ku_far_copy(Packed(to), Packed(Near(from)), size);
    asm volatile("" ::: "memory");
}

// The key is read through the program's own buffer's address: the barrier makes sure its bytes
// are in memory.
uint16_t FindFar(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size) {
    asm volatile("" ::: "memory");
    return uint16_t(ku_far_find(Packed(first), count, stride, Offset(key), size));
}

uint8_t InPort(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void OutPort(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

FarPtr BindEntry(HandlerFn fn, void* context, const FarPtr* chain) {
    uint16_t room = uint16_t((Offset(ku_entries_end) - Offset(ku_entries)) / EntryBytes);
    if (binding_count >= MaxBindings || binding_count >= room) Fail("out of interrupt entries\r\n");
    bindings[binding_count] = Binding{fn, context, chain};
    FarPtr entry(CodeSegment(), uint16_t(Offset(ku_entries) + binding_count * EntryBytes));
    ++binding_count;
    return entry;
}

uint16_t CodeSegment() {
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

FarPtr TransferArea() { return Near(realmode::Image.Transfer); }
FarPtr DataArea() { return Near(realmode::Image.Data); }

// As an offset from the PSP, which is how programs size their memory block with it.
FarPtr StackPosition() {
    uint32_t from_psp = uint32_t(uint16_t(DataSegment() - ku_psp)) * 16 + Offset(__stack_top) - 2;
    if (from_psp > 0xFFFF) Fail("image too large for a stack position from the PSP\r\n");
    return FarPtr(ku_psp, uint16_t(from_psp));
}

ImageBlock ProgramImageBlock() {
    uint32_t top = uint32_t(reinterpret_cast<uintptr_t>(__stack_top));
    uint16_t stack_paragraphs = uint16_t(((top - 2) >> 4) + 1);
    return ImageBlock{ku_psp, uint16_t(DataSegment() - ku_psp + stack_paragraphs)};
}

void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

void Terminate(uint8_t exit_code) {
    Regs r;
    r.AX = uint16_t(0x4C00 | exit_code);
    Interrupt(0x21, r);
    for (;;) asm volatile("hlt");
}

void TerminateResident(uint8_t exit_code, uint16_t paragraphs) {
    Regs r;
    r.AX = uint16_t(0x3100 | exit_code);
    r.DX = paragraphs;
    // From here on the stack belongs to the resident handlers alone.
    RaiseInterrupt(0x21, r, AsInterrupt | NoReturn);
    for (;;) asm volatile("hlt");
}

}  // namespace pc

// Called by the thunk of every entry with interrupts off. 0 answers the call; otherwise the far
// address (segment in the high word) to pass it on to. An empty chain slot has nowhere to pass
// the call, so it is answered with the registers as they are.
uint32_t ku_dispatch(uint32_t return_offset, pc::Regs* regs) {
    uint16_t slot = uint16_t((uint16_t(return_offset) - pc::Offset(ku_entries)) / pc::EntryBytes - 1);
    const pc::Binding& binding = pc::bindings[slot];
    if (binding.Fn(binding.Context, *regs) == pc::HandlerResult::Answered) return 0;
    pc::FarPtr next = *binding.Chain;
    return next.IsNull() ? 0 : pc::Packed(next);
}

void ku_run_program() { pc::Terminate(pc::realmode::Image.TheProgram->Main()); }
