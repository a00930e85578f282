#include <gtest/gtest.h>

#include <cstring>

#include "common/call_counter.h"
#include "common/dos_api.h"
#include "program_interface/layouts.h"
#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;
using pc::dos::BlockInfo;

// A program that notes what it finds at run time: its PSP, the chain, its environment.
struct Snapshot {
    uint16_t psp = 0;
    std::vector<BlockInfo> chain;
    std::vector<BlockInfo> viewed_chain;  // the same chain as the program's views read it
    std::string environment_tail;  // what follows the environment strings
    uint16_t parent = 0;
    std::string tail;
    uint32_t environment_size = 0;
    uint16_t environment_owner = 0;
};
Snapshot* g_snapshot = nullptr;
uint8_t g_exit_code = 0;

class Inspector : public pc::Program {
public:
    uint8_t Main() override {
        pc::Machine& m = pc::CurrentMachine();
        Snapshot& s = *g_snapshot;
        s.psp = ku::dos::CurrentPsp();
        s.chain = *m.dos().blocks().Walk();
        for (pc::MemoryBlockView b(s.chain.front().Header);; b = pc::MemoryBlockView(uint16_t(b.NextHeader()))) {
            s.viewed_chain.push_back(BlockInfo{b.HeaderSegment(), b.Type(), b.Owner(), b.Size(), ""});
            if (b.IsLast() || !b.IsValid()) break;
        }
        pc::PspView psp(s.psp);
        s.parent = psp.ParentPsp();
        char tail[128];
        ku::dos::CommandTail(tail, sizeof tail);
        s.tail = tail;
        uint16_t env = psp.EnvironmentSegment();
        s.environment_size = pc::MemoryBlockView::OfBlock(env).SizeBytes();
        s.environment_owner = pc::MemoryBlockView::OfBlock(env).Owner();
        uint16_t i = 0;
        while (pc::Read8(FarPtr(env, i)) != 0 || pc::Read8(FarPtr(env, uint16_t(i + 1))) != 0) ++i;
        i = uint16_t(i + 2);
        s.environment_tail.push_back(char(pc::Read8(FarPtr(env, i))));
        s.environment_tail.push_back(char(pc::Read8(FarPtr(env, uint16_t(i + 1)))));
        s.environment_tail += pc::CurrentMachine().memory.ReadString(FarPtr(env, uint16_t(i + 2)));
        return g_exit_code;
    }
};

// Hooks INT 24h and leaves without putting it back: DOS restores it from the PSP.
class CriticalHooker : public pc::Program {
public:
    uint8_t Main() override {
        pc::HookVector(0x24, hook_, [](void*, pc::Regs& r) {
            r.SetAL(3);
            return pc::HandlerResult::Answered;
        }, this);
        pc::Terminate(7);
    }

private:
    pc::HookRecord hook_;
};

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc_.programs().Register<ku::CallCounter>("CALLCNT");
        pc_.programs().Register<Inspector>("INSPECT");
        pc_.programs().Register<CriticalHooker>("HOOK24");
        pc_.AddProgramFile("C:\\CALLCNT.COM", "CALLCNT");
        pc_.AddProgramFile("C:\\TOOLS\\INSPECT.EXE", "INSPECT");
        pc_.AddProgramFile("C:\\HOOK24.COM", "HOOK24");
        g_snapshot = &snapshot_;
        g_exit_code = 0;
    }

    static const BlockInfo* OwnedBy(const std::vector<BlockInfo>& chain, uint16_t owner, uint16_t segment) {
        for (const BlockInfo& b : chain)
            if (b.Owner == owner && b.Segment() == segment) return &b;
        return nullptr;
    }

    ku::test::TestPc pc_;
    Snapshot snapshot_;
};

TEST_F(ProcessTest, ResidentProgramStaysAndTheNextProgramsBlocksAreFreedAtItsExit) {
    auto before = pc_.Chain();
    auto resident = pc_.Run("C:\\CALLCNT.COM");
    ASSERT_TRUE(resident);
    EXPECT_EQ(*resident, 0x0300);  // 4Dh: kind 3, terminate and stay resident
    auto after_tsr = pc_.Chain();
    // Two blocks of CALLCNT's own: its environment and its program block, cut to what it kept.
    const BlockInfo* program = nullptr;
    for (const BlockInfo& b : after_tsr)
        if (b.Name == "CALLCNT") program = &b;
    ASSERT_NE(program, nullptr);
    uint16_t tsr_psp = program->Segment();
    EXPECT_EQ(program->Owner, tsr_psp);
    pc::ProgramLayout layout;
    EXPECT_EQ(program->Size, (layout.StackTop() - 2) / 16 + 1);
    int owned = 0;
    for (const BlockInfo& b : after_tsr) owned += b.Owner == tsr_psp;
    EXPECT_EQ(owned, 2);

    ASSERT_TRUE(pc_.Run("C:\\TOOLS\\INSPECT.EXE", "hello world"));
    // While it ran, the chain held the resident program and the new one after it.
    EXPECT_NE(OwnedBy(snapshot_.chain, tsr_psp, tsr_psp), nullptr);
    EXPECT_NE(OwnedBy(snapshot_.chain, snapshot_.psp, snapshot_.psp), nullptr);
    EXPECT_GT(snapshot_.psp, tsr_psp);
    // Afterwards its blocks are free again and the chain is as the resident program left it.
    auto after = pc_.Chain();
    for (const BlockInfo& b : after) EXPECT_NE(b.Owner, snapshot_.psp);
    ASSERT_EQ(after.size(), after_tsr.size());
    EXPECT_EQ(after.back().Size, after_tsr.back().Size);
    EXPECT_LT(after_tsr.back().Size, before.back().Size);
}

TEST_F(ProcessTest, ExecBuildsEnvironmentWithProgramPathAndThePsp) {
    ASSERT_TRUE(pc_.Run("c:\\tools\\inspect.exe", "a b"));
    EXPECT_EQ(snapshot_.environment_tail, std::string("\x01\x00", 2) + "C:\\TOOLS\\INSPECT.EXE");
    EXPECT_EQ(snapshot_.tail, " a b");
    EXPECT_EQ(snapshot_.parent, pc_.dos().processes().RootPsp());
    EXPECT_EQ(snapshot_.environment_owner, snapshot_.psp);
    EXPECT_GT(snapshot_.environment_size, 0u);
    EXPECT_EQ(snapshot_.environment_size % 16, 0u);
}

// The program's views of the memory block headers read the chain exactly as the kernel keeps it.
TEST_F(ProcessTest, BlockHeaderViewsWalkTheKernelsChain) {
    ASSERT_TRUE(pc_.Run("C:\\TOOLS\\INSPECT.EXE"));
    ASSERT_EQ(snapshot_.viewed_chain.size(), snapshot_.chain.size());
    for (size_t i = 0; i < snapshot_.chain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshot_.viewed_chain[i].Header, snapshot_.chain[i].Header);
        EXPECT_EQ(snapshot_.viewed_chain[i].Type, snapshot_.chain[i].Type);
        EXPECT_EQ(snapshot_.viewed_chain[i].Owner, snapshot_.chain[i].Owner);
        EXPECT_EQ(snapshot_.viewed_chain[i].Size, snapshot_.chain[i].Size);
    }
    EXPECT_EQ(snapshot_.viewed_chain.back().Type, pc::block::Last);
}

TEST_F(ProcessTest, ExitCodeAndFailuresOfExec) {
    g_exit_code = 42;
    EXPECT_EQ(pc_.Run("C:\\TOOLS\\INSPECT.EXE"), 42);

    EXPECT_FALSE(pc_.Run("C:\\NOWHERE.COM"));
    EXPECT_EQ(pc_.last_error(), pc::dos::DosError::FileNotFound);
    // A file that is no program: DOS refuses it as a bad format.
    ku::test::TestPc other;
    other.AddProgramFile("C:\\X.COM", "NOSUCH");
    EXPECT_FALSE(other.Run("C:\\X.COM"));
    EXPECT_EQ(other.last_error(), pc::dos::DosError::BadFormat);
}

TEST_F(ProcessTest, CriticalErrorVectorIsRestoredFromThePspAtExit) {
    FarPtr before = pc_.machine().interrupts.Vector(0x24);
    EXPECT_EQ(pc_.Run("C:\\HOOK24.COM"), 7);
    EXPECT_EQ(pc_.machine().interrupts.Vector(0x24), before);
}

TEST_F(ProcessTest, TwoHooksOnOneVectorEachPassOnAndDosAnswersLast) {
    ASSERT_TRUE(pc_.Run("C:\\CALLCNT.COM"));
    ASSERT_TRUE(pc_.Run("C:\\CALLCNT.COM"));
    auto chain = pc_.Chain();
    std::vector<uint16_t> counters;
    for (const BlockInfo& b : chain)
        if (b.Name == "CALLCNT") counters.push_back(b.Segment());
    ASSERT_EQ(counters.size(), 2u);
    pc::ProgramLayout layout;
    auto count = [&](uint16_t seg) { return pc_.memory().Read16(FarPtr(seg, layout.DataOffset())); };
    uint16_t first = count(counters[0]), second = count(counters[1]);

    pc::Regs r;
    r.AX = 0x3000;
    pc_.machine().Raise(0x21, r);
    EXPECT_EQ(r.AL(), 5);  // DOS, at the end of the chain, answered
    EXPECT_EQ(count(counters[0]), first + 1);
    EXPECT_EQ(count(counters[1]), second + 1);
    // The newest hook is first in the chain: vector 21h points into the second counter.
    EXPECT_EQ(pc_.machine().interrupts.Vector(0x21).Segment, counters[1]);
}

TEST_F(ProcessTest, ProgramThatDoesNotFitGetsAbnormalTermination) {
    ku::test::TestPc small;
    pc::ProgramLayout big;
    big.StackBytes = 0xC000;  // more than the 64 KB that will be left
    small.programs().Register<Inspector>("BIG", big);
    small.AddProgramFile("C:\\BIG.EXE", "BIG");
    // Take all memory but 40 KB: enough for the image, not for the stack.
    pc::Regs r;
    r.AX = 0x4800;
    r.BX = 0xFFFF;
    small.machine().Raise(0x21, r);
    pc::Regs take;
    take.AX = 0x4800;
    take.BX = uint16_t(r.BX - 0xA00);
    small.machine().Raise(0x21, take);
    ASSERT_FALSE(take.CF());
    EXPECT_EQ(small.Run("C:\\BIG.EXE"), 3);
    EXPECT_EQ(small.Stdout(), "Abnormal program termination\r\n");
}

TEST(Interrupts, AVectorPointingAtNothingIsADiagnosedFault) {
    ku::test::TestPc pc;
    pc.machine().interrupts.SetVector(0x60, FarPtr(0x1234, 0x5678));
    pc::Regs r;
    r.AX = 0xABCD;
    try {
        pc.machine().Raise(0x60, r);
        FAIL() << "no fault";
    } catch (const pc::MachineFault& fault) {
        EXPECT_NE(std::string(fault.what()).find("INT 60h: jump to where no program is at 1234:5678"), std::string::npos)
            << fault.what();
    }
}

TEST(Dos, VersionIsConfigurableAndInDosIsZeroInsidePrograms) {
    ku::test::TestPcOptions old;
    old.DosMajor = 2;
    old.DosMinor = 11;
    ku::test::TestPc pc(old);
    pc::Regs r;
    r.AX = 0x3000;
    pc.machine().Raise(0x21, r);
    EXPECT_EQ(r.AL(), 2);
    EXPECT_EQ(r.AH(), 11);
    pc::Regs in_dos;
    in_dos.AX = 0x3400;
    pc.machine().Raise(0x21, in_dos);
    EXPECT_EQ(pc.memory().Read8(FarPtr(in_dos.ES, in_dos.BX)), 0);
}

}  // namespace
