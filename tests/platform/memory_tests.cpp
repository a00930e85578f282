#include <gtest/gtest.h>

#include "program_interface/layouts.h"
#include "platform/memory.h"
#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;

TEST(Memory, WordsAreLittleEndianAndOffsetsWrapInsideTheSegment) {
    pc::Memory m;
    m.Write16(FarPtr(0x1234, 0x0010), 0xBEEF);
    EXPECT_EQ(m.Read8(FarPtr(0x1235, 0x0000)), 0xEF);  // same linear address, other segment
    EXPECT_EQ(m.Read8(FarPtr(0x1235, 0x0001)), 0xBE);
    // A word at offset FFFFh takes its high byte from offset 0 of the same segment.
    m.Write16(FarPtr(0x2000, 0xFFFF), 0x1122);
    EXPECT_EQ(m.Read8(FarPtr(0x2000, 0xFFFF)), 0x22);
    EXPECT_EQ(m.Read8(FarPtr(0x2000, 0x0000)), 0x11);
}

TEST(Memory, TheHighMemoryAreaIsReachableAndNothingBeyond) {
    pc::Memory m;
    FarPtr top(0xFFFF, 0xFFFF);  // 10FFEFh, the last byte any far pointer can name
    m.Write8(top, 0x5A);
    EXPECT_EQ(m.Read8(top), 0x5A);
    EXPECT_EQ(top.Linear(), 0x10FFEFu);
    EXPECT_LT(top.Linear(), pc::MemorySize);
}

TEST(Memory, TheBytesStartOnAPageAndFillWholePagesSoTheCpuCanMapThemInPlace) {
    pc::Memory m;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.Raw()) % pc::MemoryPageSize, 0u);
    EXPECT_EQ(pc::MemoryMappedSize % pc::MemoryPageSize, 0u);
    EXPECT_GE(pc::MemoryMappedSize, pc::MemorySize);
    pc::Memory copy = m;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.Raw()) % pc::MemoryPageSize, 0u);
}

TEST(Memory, BlockCopiesWrapWithCanaries) {
    pc::Memory m;
    m.Write8(FarPtr(0x3000, 0xFFFD), 0xAA);  // canary before
    m.Write8(FarPtr(0x3000, 0x0002), 0xBB);  // canary after
    const uint8_t data[4] = {1, 2, 3, 4};
    m.WriteBlock(FarPtr(0x3000, 0xFFFE), data, 4);
    uint8_t back[4];
    m.ReadBlock(FarPtr(0x3000, 0xFFFE), back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(data, data + 4));
    EXPECT_EQ(m.Read8(FarPtr(0x3000, 0x0000)), 3);
    EXPECT_EQ(m.Read8(FarPtr(0x3000, 0xFFFD)), 0xAA);
    EXPECT_EQ(m.Read8(FarPtr(0x3000, 0x0002)), 0xBB);
}

TEST(Layouts, StructsRoundTripThroughGuestMemory) {
    pc::Memory m;
    pc::MemoryBlockHeader h{};
    h.Type = 'M';
    h.Owner = 0x1234;
    h.Size = 0x00FF;
    m.WriteStruct(FarPtr(0x0500, 0), h);
    EXPECT_EQ(m.Read8(FarPtr(0x0500, 0)), 'M');
    EXPECT_EQ(m.Read16(FarPtr(0x0500, 1)), 0x1234);
    EXPECT_EQ(m.Read16(FarPtr(0x0500, 3)), 0x00FF);
    auto back = m.ReadStruct<pc::MemoryBlockHeader>(FarPtr(0x0500, 0));
    EXPECT_EQ(uint16_t(back.Owner), 0x1234);
}

// Allocation, resizing and freeing through INT 21h, against the chain read back from memory.
class MemoryBlocksTest : public ::testing::Test {
protected:
    ku::test::TestPc pc_;

    pc::Regs Call(uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
        pc::Regs r;
        r.AX = ax;
        r.BX = bx;
        r.ES = es;
        pc_.machine().Raise(0x21, r);
        return r;
    }
};

TEST_F(MemoryBlocksTest, AllocateResizeFreeKeepTheChainWhole) {
    pc::Regs a = Call(0x4800, 0x100);
    ASSERT_FALSE(a.CF());
    pc::Regs b = Call(0x4800, 0x80);
    ASSERT_FALSE(b.CF());
    EXPECT_EQ(b.AX, a.AX + 0x101);  // first fit, right after the first block and its header

    EXPECT_FALSE(Call(0x4A00, 0x40, a.AX).CF());  // shrink: the rest becomes a free block
    pc::Regs c = Call(0x4800, 0x20);
    EXPECT_EQ(c.AX, a.AX + 0x41);  // lands in the freed tail

    EXPECT_FALSE(Call(0x4900, 0, b.AX).CF());
    EXPECT_FALSE(Call(0x4900, 0, c.AX).CF());
    EXPECT_FALSE(Call(0x4900, 0, a.AX).CF());
    auto chain = pc_.Chain();
    // Everything given back joins the free space again at the next allocation.
    pc::Regs big = Call(0x4800, 0xFFFF);
    EXPECT_TRUE(big.CF());
    EXPECT_EQ(big.AX, 8);
    EXPECT_EQ(Call(0x4800, big.BX).AX, a.AX);
    EXPECT_EQ(chain.back().Type, 'Z');
}

TEST_F(MemoryBlocksTest, BadRequestsGetDosErrorsAndLeaveTheChainAlone) {
    pc::Regs a = Call(0x4800, 0x10);
    ASSERT_FALSE(a.CF());
    auto before = pc_.Chain().size();

    struct Case {
        const char* what;
        uint16_t ax, bx, es;
        uint16_t error;
    } cases[] = {
        {"free a segment that starts no block", 0x4900, 0, uint16_t(a.AX + 1), 9},
        {"resize a segment that starts no block", 0x4A00, 0x10, uint16_t(a.AX + 3), 9},
        {"allocate more than there is", 0x4800, 0xFFFF, 0, 8},
    };
    for (const Case& c : cases) {
        pc::Regs r = Call(c.ax, c.bx, c.es);
        EXPECT_TRUE(r.CF()) << c.what;
        EXPECT_EQ(r.AX, c.error) << c.what;
    }
    EXPECT_FALSE(Call(0x4900, 0, a.AX).CF());
    pc::Regs twice = Call(0x4900, 0, a.AX);  // freeing a free block
    EXPECT_TRUE(twice.CF());
    EXPECT_EQ(twice.AX, 9);
    EXPECT_EQ(pc_.Chain().size(), before);
}

TEST_F(MemoryBlocksTest, DamagedChainGivesArenaTrashed) {
    pc::Regs a = Call(0x4800, 0x10);
    ASSERT_FALSE(a.CF());
    pc_.memory().Write8(FarPtr(uint16_t(a.AX - 1), 0), 'X');  // smash the header's type byte
    for (uint16_t ax : {uint16_t(0x4800), uint16_t(0x4900), uint16_t(0x4A00)}) {
        pc::Regs r = Call(ax, 0x10, a.AX);
        EXPECT_TRUE(r.CF());
        EXPECT_EQ(r.AX, 7) << std::hex << ax;
    }
}

}  // namespace
