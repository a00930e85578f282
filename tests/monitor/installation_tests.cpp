#include <gtest/gtest.h>

#include <cstring>

#include "common/dos_api.h"
#include "monitor/monitor.h"
#include "program_interface/layouts.h"
#include "tests/monitor/monitor_support.h"

namespace {

using namespace ku::test;
using pc::FarPtr;

constexpr char Title[] = "KuRes 1.02 - resident file usage monitor\n\r";
constexpr uint8_t Hooked[] = {0x09, 0x1C, 0x21, 0x2F};

std::vector<FarPtr> Vectors(TestPc& pc) {
    std::vector<FarPtr> v;
    for (uint8_t n : Hooked) v.push_back(pc.machine().interrupts.Vector(n));
    return v;
}

// Takes memory from DOS so that only `paragraphs` stay free at the end of the chain.
void LeaveFree(TestPc& pc, uint16_t paragraphs) {
    pc::Regs probe;
    probe.AX = 0x4800;
    probe.BX = 0xFFFF;
    pc.machine().Raise(0x21, probe);
    pc::Regs take;
    take.AX = 0x4800;
    take.BX = uint16_t(probe.BX - paragraphs - 1);
    pc.machine().Raise(0x21, take);
    ASSERT_FALSE(take.CF());
}

class InstallationScenario : public BothBuilds<MonitorTest> {};

TEST_P(InstallationScenario, InstallsWithTheDefaultsAndTheTableRightAfterItsBlock) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    EXPECT_EQ(pc_.Stdout(), std::string(Title) + "KuRes successfully loaded\n\r");

    ku::ProbeResult probe = ProbeFromHost(pc_);
    ASSERT_TRUE(probe.Found);
    uint16_t psp = MonitorPsp(pc_);
    ASSERT_NE(psp, 0);
    auto chain = pc_.Chain();
    size_t i = 0;
    while (i < chain.size() && chain[i].Segment() != psp) ++i;
    ASSERT_LT(i + 1, chain.size());
    // The header and the handlers lie in the resident program block.
    auto in_block = [&](FarPtr p) {
        return p.Linear() >= uint32_t(psp) * 16 && p.Linear() < (uint32_t(psp) + chain[i].Size) * 16;
    };
    EXPECT_TRUE(in_block(probe.Header));
    for (FarPtr v : Vectors(pc_)) EXPECT_TRUE(in_block(v)) << v.Segment << ":" << v.Offset;
    // The native build's handlers are bindings; the real build's are its own code on the processor.
    for (FarPtr v : Vectors(pc_)) EXPECT_EQ(pc_.machine().interrupts.IsBound(v), pc_.build() == Build::Native);
    if (pc_.build() == Build::Native) {
        // The native image: the header at the data area, the handlers in the PSP's segment.
        EXPECT_EQ(probe.Header, FarPtr(psp, ku::monitor::MonitorLayout.DataOffset()));
        for (FarPtr v : Vectors(pc_)) EXPECT_EQ(v.Segment, psp);
    }

    ku::ResidentHeader expected = ku::InitialResidentHeader();
    ku::ResidentHeader h = ReadHeader(pc_);
    FarPtr table = h.TablePointer;
    expected.TableAllocated = 1;
    expected.TablePointer = FarPtr(table.Segment, 0);
    EXPECT_EQ(std::memcmp(&h, &expected, sizeof h), 0);

    // Program block cut to the stack, the table block directly after it, owned by the monitor.
    if (pc_.build() == Build::Native) {
        EXPECT_EQ(chain[i].Size, (ku::monitor::MonitorLayout.StackTop() - 2) / 16 + 1);
    }
    EXPECT_EQ(chain[i + 1].Segment(), table.Segment);
    EXPECT_EQ(chain[i + 1].Owner, psp);
    EXPECT_EQ(chain[i + 1].Size, ku::resident::TableParagraphs(100));
}

TEST_P(InstallationScenario, OptionsReachTheHeaderAndSizeTheTable) {
    ASSERT_EQ(InstallMonitor(pc_, "n 50 I 700"), 0x0300);
    ku::ResidentHeader h = ReadHeader(pc_);
    EXPECT_EQ(h.Capacity, 700);
    EXPECT_EQ(h.CountDisplay, 0);
    EXPECT_EQ(h.DiagnosticMode, 1);
    FarPtr table = h.TablePointer;
    for (const auto& b : pc_.Chain())
        if (b.Segment() == table.Segment) {
            EXPECT_EQ(b.Size, 4069);
        }
}

// A handler between the monitor and DOS sees the monitor's own calls: the order of its hooks.
TEST_P(InstallationScenario, HooksKeyboardMultiplexTimerAndDosInThisOrder) {
    pc::Machine& m = pc_.machine();
    static FarPtr previous;
    static std::vector<uint8_t>* set_vectors;
    std::vector<uint8_t> seen;
    set_vectors = &seen;
    previous = m.interrupts.Vector(0x21);
    FarPtr entry(0xF000, 0x1100);
    m.interrupts.Bind(
        entry,
        [](pc::Regs& r) {
            if (r.AH() == 0x25) set_vectors->push_back(r.AL());
            return pc::HandlerResult::PassOn;
        },
        &previous, 0, "spy");
    m.interrupts.SetVector(0x21, entry);
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x09, 0x2F, 0x1C, 0x21}));
}

TEST_P(InstallationScenario, ASecondCopyRefusesAndTheFirstRecordsItsLoad) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    auto vectors = Vectors(pc_);
    auto owned_before = pc_.Chain();
    std::string first_output = pc_.Stdout();
    EXPECT_EQ(InstallMonitor(pc_), 1);
    EXPECT_EQ(pc_.Stdout().substr(first_output.size()),
              std::string(Title) + "KuRes already loaded.  No changes made.  Bye....\n\r");
    EXPECT_EQ(Vectors(pc_), vectors);
    auto chain = pc_.Chain();
    for (const auto& b : chain) EXPECT_TRUE(b.Owner == 0 || b.Segment() < owned_before.back().Segment()) << b.Name;
    ExpectEntries(ReadTable(pc_), {MakeEntry(ku::access::Execute, 1, 3, 15, 10, 30, "", 'C', "\\", "KURES", "COM")});
}

// KURES > LOG.TXT, as the shell runs it, then ECHO x >> LOG.TXT: the monitor stays resident with
// the log closed, so the append lands after its messages; the console it was given stays open.
TEST_P(InstallationScenario, StaysResidentWithTheFilesItWasGivenClosedAndTheDevicesOpen) {
    namespace dos = ku::dos;
    SetScript("SHELL", [] {
        dos::Status log = dos::Create("C:\\LOG.TXT", 0);
        dos::Status saved = dos::Duplicate(1);
        if (!log.Ok() || !saved.Ok() || !dos::ForceDuplicate(log.Value(), 1).Ok()) return uint8_t(10);
        dos::Close(log.Value());
        dos::Status run = dos::Execute("C:\\KURES.COM", "");
        dos::ForceDuplicate(saved.Value(), 1);
        dos::Close(saved.Value());
        dos::Status again = dos::Open("C:\\LOG.TXT", dos::OpenMode::Write);
        if (!run.Ok() || !again.Ok()) return uint8_t(11);
        dos::Seek(again.Value(), dos::SeekFrom::End, 0);
        dos::WriteHandle(again.Value(), "x\r\n", 3);
        dos::Close(again.Value());
        return dos::ChildExitCode();
    });
    ASSERT_EQ(pc_.Run("C:\\SHELL.COM"), 0);
    ASSERT_TRUE(ProbeFromHost(pc_).Found);
    EXPECT_EQ(pc_.ReadHostFile('C', "LOG.TXT"), std::string(Title) + "KuRes successfully loaded\n\rx\r\n");
    for (const pc::dos::OpenFile& f : pc_.dos().files().table())
        EXPECT_FALSE(f.Refs > 0 && f.Device == pc::dos::DeviceKind::None) << f.PathText << " is still open";

    // The monitor's handle table: input and error (the console) kept, output (the log) closed.
    uint16_t psp = MonitorPsp(pc_);
    ASSERT_NE(psp, 0);
    FarPtr handles = pc_.memory().ReadFar(FarPtr(psp, offsetof(pc::Psp, HandleTablePointer)));
    EXPECT_NE(pc_.memory().Read8(handles + 0), 0xFF);
    EXPECT_EQ(pc_.memory().Read8(handles + 1), 0xFF);
    EXPECT_NE(pc_.memory().Read8(handles + 2), 0xFF);
}

class MonitorInstallation : public OnBothBuilds {};

TEST_P(MonitorInstallation, OldDosIsRefusedBeforeAnythingIsHooked) {
    TestPc pc(OptionsFor(GetParam(), TestPcOptions{.DosMajor = 2, .DosMinor = 11}));
    AddMonitorPrograms(pc);
    auto vectors = Vectors(pc);
    size_t blocks = pc.Chain().size();
    EXPECT_EQ(InstallMonitor(pc), 1);
    EXPECT_EQ(pc.Stdout(), std::string(Title) + "DOS Version must be 3 or above.  Bye....\n\r");
    EXPECT_EQ(Vectors(pc), vectors);
    EXPECT_FALSE(ProbeFromHost(pc).Found);
    EXPECT_LE(pc.Chain().size(), blocks + 1);  // at most the freed blocks, not yet joined
}

TEST_P(MonitorInstallation, NoMemoryForTheTableLeavesNoTrace) {
    TestPc pc(OptionsFor(GetParam()));
    AddMonitorPrograms(pc);
    // Room for the environment and the program, not for the 582 paragraphs of the table.
    LeaveFree(pc, ForMonitor(pc, 0x300));
    auto vectors = Vectors(pc);
    EXPECT_EQ(InstallMonitor(pc), 1);
    EXPECT_EQ(pc.Stdout(), std::string(Title) + "Insufficient memory for DIRECTORY.  Bye....\n\r");
    EXPECT_EQ(Vectors(pc), vectors);
    EXPECT_FALSE(ProbeFromHost(pc).Found);
}

TEST(NativeMonitorInstallation, TooLittleMemoryForCodeDataAndStackEndsWithCode3) {
    TestPc pc;
    AddMonitorPrograms(pc);
    // Enough for the native image (PSP, code, transfer and data areas), not for the stack. (The
    // real executable's header asks DOS for its stack: there the loader refuses.)
    uint16_t image = uint16_t((ku::monitor::MonitorLayout.ImageBytes() + 15) / 16);
    LeaveFree(pc, uint16_t(image + 0x08 + 0x10));
    EXPECT_EQ(InstallMonitor(pc), 3);
    EXPECT_EQ(pc.Stdout(), "Abnormal program termination\r\n");
    EXPECT_FALSE(ProbeFromHost(pc).Found);
}

INSTANTIATE_TEST_SUITE_P(Builds, InstallationScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, MonitorInstallation, BothBuildValues(), BuildName);

}  // namespace
