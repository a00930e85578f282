// The exchange between the CPU's register file and the 16-bit block of native handlers.

#include "platform/cpu/cpu_registers.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuRegisters, ANativeHandlerChangesTheLowHalvesOnlyAndNothingItCannotSee) {
    pc::CpuRegisters cpu;
    cpu.EAX = 0x11112222, cpu.EBX = 0x33334444, cpu.ECX = 0x55556666, cpu.EDX = 0x77778888;
    cpu.ESI = 0x9999AAAA, cpu.EDI = 0xBBBBCCCC, cpu.EBP = 0xDDDDEEEE, cpu.ESP = 0x0001FFF0;
    cpu.EIP = 0x0123, cpu.EFlags = 0x00040202 | pc::flags::Carry;
    cpu.CS = 0x1000, cpu.DS = 0x2000, cpu.ES = 0x3000, cpu.SS = 0x4000, cpu.FS = 0x5000, cpu.GS = 0x6000;

    pc::Regs regs = pc::ToRegs(cpu);
    EXPECT_EQ(regs.AX, 0x2222);
    EXPECT_EQ(regs.BP, 0xEEEE);
    EXPECT_EQ(regs.DS, 0x2000);
    EXPECT_EQ(regs.ES, 0x3000);
    EXPECT_TRUE(regs.CF());

    regs.AX = 1, regs.BX = 2, regs.CX = 3, regs.DX = 4, regs.SI = 5, regs.DI = 6, regs.BP = 7;
    regs.DS = 0xA000, regs.ES = 0xB000;
    regs.SetCF(false);
    regs.SetZF(true);
    pc::StoreRegs(regs, cpu);
    EXPECT_EQ(cpu.EAX, 0x11110001u);
    EXPECT_EQ(cpu.EBX, 0x33330002u);
    EXPECT_EQ(cpu.ECX, 0x55550003u);
    EXPECT_EQ(cpu.EDX, 0x77770004u);
    EXPECT_EQ(cpu.ESI, 0x99990005u);
    EXPECT_EQ(cpu.EDI, 0xBBBB0006u);
    EXPECT_EQ(cpu.EBP, 0xDDDD0007u);
    EXPECT_EQ(cpu.DS, 0xA000);
    EXPECT_EQ(cpu.ES, 0xB000);
    EXPECT_EQ(cpu.EFlags, 0x00040202u | pc::flags::Zero) << "upper EFLAGS kept, CF and ZF as set";
    // What the block does not hold stays.
    EXPECT_EQ(cpu.ESP, 0x0001FFF0u);
    EXPECT_EQ(cpu.EIP, 0x0123u);
    EXPECT_EQ(cpu.CS, 0x1000);
    EXPECT_EQ(cpu.SS, 0x4000);
    EXPECT_EQ(cpu.FS, 0x5000);
    EXPECT_EQ(cpu.GS, 0x6000);
}

}  // namespace
