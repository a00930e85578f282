#pragma once
// The program interface: all that a DOS program of the package (common/, monitor/, viewer/,
// installer/, shell/) sees of the PC. Registers and raising an interrupt, far memory, ports,
// binding a handler to a vector, terminating. The simulator implements it on the host; a real-mode
// runtime can implement the same declarations on DOS. Freestanding: no heap, no library.

#include <stddef.h>
#include <stdint.h>

namespace pc {

// A real-mode address: 16-bit offset, then 16-bit segment (the order of a far pointer in memory).
struct FarPtr {
    uint16_t Offset = 0;
    uint16_t Segment = 0;

    constexpr FarPtr() = default;
    constexpr FarPtr(uint16_t segment, uint16_t offset) : Offset(offset), Segment(segment) {}

    // Offsets wrap inside the segment, as real-mode address arithmetic does.
    constexpr FarPtr operator+(uint16_t n) const { return FarPtr(Segment, uint16_t(Offset + n)); }
    constexpr uint32_t Linear() const { return uint32_t(Segment) * 16u + Offset; }
    constexpr bool operator==(const FarPtr&) const = default;
    constexpr bool IsNull() const { return Offset == 0 && Segment == 0; }
};

namespace flags {
constexpr uint16_t Carry = 0x0001;
constexpr uint16_t Zero = 0x0040;
constexpr uint16_t Interrupt = 0x0200;
}  // namespace flags

// The register block an interrupt is raised with and returns in.
struct Regs {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0, SI = 0, DI = 0, BP = 0, DS = 0, ES = 0;
    uint16_t Flags = flags::Interrupt;

    constexpr uint8_t AL() const { return uint8_t(AX); }
    constexpr uint8_t AH() const { return uint8_t(AX >> 8); }
    constexpr uint8_t BL() const { return uint8_t(BX); }
    constexpr uint8_t BH() const { return uint8_t(BX >> 8); }
    constexpr uint8_t CL() const { return uint8_t(CX); }
    constexpr uint8_t CH() const { return uint8_t(CX >> 8); }
    constexpr uint8_t DL() const { return uint8_t(DX); }
    constexpr uint8_t DH() const { return uint8_t(DX >> 8); }
    constexpr void SetAL(uint8_t v) { AX = uint16_t((AX & 0xFF00) | v); }
    constexpr void SetAH(uint8_t v) { AX = uint16_t((AX & 0x00FF) | (v << 8)); }
    constexpr void SetBL(uint8_t v) { BX = uint16_t((BX & 0xFF00) | v); }
    constexpr void SetBH(uint8_t v) { BX = uint16_t((BX & 0x00FF) | (v << 8)); }
    constexpr void SetCL(uint8_t v) { CX = uint16_t((CX & 0xFF00) | v); }
    constexpr void SetCH(uint8_t v) { CX = uint16_t((CX & 0x00FF) | (v << 8)); }
    constexpr void SetDL(uint8_t v) { DX = uint16_t((DX & 0xFF00) | v); }
    constexpr void SetDH(uint8_t v) { DX = uint16_t((DX & 0x00FF) | (v << 8)); }

    constexpr bool CF() const { return (Flags & flags::Carry) != 0; }
    constexpr bool ZF() const { return (Flags & flags::Zero) != 0; }
    constexpr void SetCF(bool on) { Flags = on ? uint16_t(Flags | flags::Carry) : uint16_t(Flags & ~flags::Carry); }
    constexpr void SetZF(bool on) { Flags = on ? uint16_t(Flags | flags::Zero) : uint16_t(Flags & ~flags::Zero); }
};

// Raises software interrupt `number` with `regs`; the handler chain may change them.
void Interrupt(uint8_t number, Regs& regs);

// Far memory, by width. Offsets wrap inside the segment.
uint8_t Read8(FarPtr at);
uint16_t Read16(FarPtr at);
void Write8(FarPtr at, uint8_t value);
void Write16(FarPtr at, uint16_t value);
void ReadBlock(FarPtr from, void* to, uint16_t size);
void WriteBlock(FarPtr to, const void* from, uint16_t size);
// A lookup in a far table, compared in place: the index of the first of `count` records, `stride`
// bytes apart from `first` on, whose first `size` bytes are the bytes at `key`; `count` when none
// is. Offsets wrap inside the segment; zero bytes match any record.
uint16_t FindFar(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size);
// Whether the `size` bytes at `at` are the bytes at `near`.
inline bool EqualFar(FarPtr at, const void* near, uint16_t size) { return FindFar(at, 1, 0, near, size) == 0; }
inline FarPtr ReadFar(FarPtr at) { return FarPtr(Read16(at + 2), Read16(at)); }
inline void WriteFar(FarPtr at, FarPtr value) {
    Write16(at, value.Offset);
    Write16(at + 2, value.Segment);
}

// I/O ports.
uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

// An interrupt handler of a program. It returns PassOn to hand the call, with the registers as it
// leaves them, to the handler whose address is in the binding's chain slot; Answered to return to
// the caller with them.
enum class HandlerResult : uint8_t { PassOn, Answered };
using HandlerFn = HandlerResult (*)(void* context, Regs& regs);

// Makes a new entry address in the running program's code segment that runs `fn`. When `fn`
// passes a call on, the binding jumps far to the address stored at `chain` at that moment (so the
// slot can be filled after binding, as a real program stores the vector it read with 35h).
FarPtr BindEntry(HandlerFn fn, void* context, const FarPtr* chain);

// Calls the handler at `target` as an interrupt would (pushes flags, far call).
void CallFar(FarPtr target, Regs& regs);

// The hook of one vector, kept by the program that made it.
struct HookRecord {
    FarPtr Previous;  // the handler before ours, read with DOS 35h
    FarPtr Entry;     // our entry address, set with DOS 25h
};

// Hooks `vector` as a real program does: DOS 35h for the previous handler, then DOS 25h with a
// new entry that runs `fn` and chains to `hook.Previous`.
inline void HookVector(uint8_t vector, HookRecord& hook, HandlerFn fn, void* context) {
    Regs r;
    r.AX = uint16_t(0x3500 | vector);
    Interrupt(0x21, r);
    hook.Previous = FarPtr(r.ES, r.BX);
    hook.Entry = BindEntry(fn, context, &hook.Previous);
    Regs s;
    s.AX = uint16_t(0x2500 | vector);
    s.DS = hook.Entry.Segment;
    s.DX = hook.Entry.Offset;
    Interrupt(0x21, s);
}

// Puts the handler saved in `hook` back into `vector` (DOS 25h).
inline void UnhookVector(uint8_t vector, const HookRecord& hook) {
    Regs s;
    s.AX = uint16_t(0x2500 | vector);
    s.DS = hook.Previous.Segment;
    s.DX = hook.Previous.Offset;
    Interrupt(0x21, s);
}

// Where the running program lives: its code segment (in the simulator also its PSP, as for a .COM
// program; an .EXE's code starts after the PSP), its transfer area (guest memory for the buffers
// of its DOS calls, TransferBytes long), its data area (guest memory that other programs may read
// through a far pointer), and its stack position (its offset counts from the PSP's segment).
uint16_t CodeSegment();
FarPtr TransferArea();
FarPtr DataArea();
FarPtr StackPosition();

// The part of the running program's memory block that its image fills: the segment of its PSP and
// the paragraphs from there to the top of its stack. A real .EXE with its own code and data
// segments may pass 64 KB, which a stack position counted from the PSP cannot express.
struct ImageBlock {
    uint16_t Segment = 0;
    uint16_t Paragraphs = 0;
};
ImageBlock ProgramImageBlock();

// Interrupt flag of the running code; the simulator runs handlers one at a time either way.
void DisableInterrupts();
void EnableInterrupts();

// Ends the running program (DOS 4Ch) and ends it staying resident with `paragraphs` kept (31h).
[[noreturn]] void Terminate(uint8_t exit_code);
[[noreturn]] void TerminateResident(uint8_t exit_code, uint16_t paragraphs);

// A program: one object per run, its members the program's global records. Main's result is the
// exit code, as if main returned to the start-up code that ends with DOS 4Ch.
class Program {
public:
    virtual uint8_t Main() = 0;

protected:
    ~Program() = default;
};

// How much memory a program's image takes, declared where the program is registered. The image
// is laid out after the 256-byte PSP as code, transfer area, data area, then stack.
struct ProgramLayout {
    uint16_t CodeBytes = 0x0400;
    uint16_t TransferBytes = 0x0200;
    uint16_t DataBytes = 0x0400;
    uint16_t StackBytes = 0x0400;

    constexpr uint16_t TransferOffset() const { return uint16_t(0x100 + CodeBytes); }
    constexpr uint16_t DataOffset() const { return uint16_t(TransferOffset() + TransferBytes); }
    constexpr uint16_t StackTop() const { return uint16_t(DataOffset() + DataBytes + StackBytes); }
    // Bytes from the PSP to the top of the stack.
    constexpr uint32_t MemoryBytes() const { return uint32_t(StackTop()); }
    // Bytes the program file loads: PSP, code, transfer and data areas.
    constexpr uint32_t ImageBytes() const { return uint32_t(DataOffset()) + DataBytes; }
};

}  // namespace pc
