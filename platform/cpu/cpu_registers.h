#pragma once
// The x86 register file as real code sees it: the 32-bit general registers, the six segment
// registers, EIP and EFLAGS; and its exchange with the 16-bit register block of the PC's
// handlers, which leaves everything that block does not hold (upper halves, SP, CS, SS, FS, GS,
// IP, the upper EFLAGS) as it was.

#include <cstdint>

#include "program_interface/program_api.h"

namespace pc {

namespace flags {
constexpr uint32_t Trap = 0x0100;
// Bit 1 of EFLAGS always reads 1.
constexpr uint32_t Reserved = 0x0002;
}  // namespace flags

struct CpuRegisters {
    uint32_t EAX = 0, EBX = 0, ECX = 0, EDX = 0, ESI = 0, EDI = 0, EBP = 0, ESP = 0;
    uint32_t EIP = 0;
    uint32_t EFlags = flags::Reserved | flags::Interrupt;
    uint16_t CS = 0, DS = 0, ES = 0, SS = 0, FS = 0, GS = 0;

    constexpr uint16_t AX() const { return uint16_t(EAX); }
    constexpr uint16_t BX() const { return uint16_t(EBX); }
    constexpr uint16_t CX() const { return uint16_t(ECX); }
    constexpr uint16_t DX() const { return uint16_t(EDX); }
    constexpr uint16_t SP() const { return uint16_t(ESP); }
    constexpr uint16_t IP() const { return uint16_t(EIP); }
    constexpr void SetAX(uint16_t v) { EAX = (EAX & 0xFFFF0000u) | v; }
    constexpr void SetSP(uint16_t v) { ESP = (ESP & 0xFFFF0000u) | v; }
    constexpr void SetIP(uint16_t v) { EIP = v; }

    constexpr FarPtr CodeAt() const { return FarPtr(CS, IP()); }
    constexpr FarPtr StackTop() const { return FarPtr(SS, SP()); }
    constexpr void SetCodeAt(FarPtr at) {
        CS = at.Segment;
        EIP = at.Offset;
    }
    constexpr bool InterruptsEnabled() const { return (EFlags & flags::Interrupt) != 0; }
    constexpr bool CF() const { return (EFlags & flags::Carry) != 0; }
};

// The 16-bit view a native handler works on.
constexpr Regs ToRegs(const CpuRegisters& cpu) {
    Regs regs;
    regs.AX = uint16_t(cpu.EAX);
    regs.BX = uint16_t(cpu.EBX);
    regs.CX = uint16_t(cpu.ECX);
    regs.DX = uint16_t(cpu.EDX);
    regs.SI = uint16_t(cpu.ESI);
    regs.DI = uint16_t(cpu.EDI);
    regs.BP = uint16_t(cpu.EBP);
    regs.DS = cpu.DS;
    regs.ES = cpu.ES;
    regs.Flags = uint16_t(cpu.EFlags);
    return regs;
}

// Stores what a native handler returned into the low halves; the rest of `cpu` stays.
constexpr void StoreRegs(const Regs& regs, CpuRegisters& cpu) {
    auto low = [](uint32_t& full, uint16_t v) { full = (full & 0xFFFF0000u) | v; };
    low(cpu.EAX, regs.AX);
    low(cpu.EBX, regs.BX);
    low(cpu.ECX, regs.CX);
    low(cpu.EDX, regs.DX);
    low(cpu.ESI, regs.SI);
    low(cpu.EDI, regs.DI);
    low(cpu.EBP, regs.BP);
    cpu.DS = regs.DS;
    cpu.ES = regs.ES;
    low(cpu.EFlags, uint16_t(regs.Flags | flags::Reserved));
}

}  // namespace pc
