#include <gtest/gtest.h>

#include "platform/dos/memory_blocks.h"
#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

using namespace ku::test;
using ku::ResidentHeader;

constexpr const char* NotLoadedFirst = "KuRes(tm) not loaded; press ESC to Exit or any other key for Help";
constexpr const char* NotLoaded = "KuRes(tm) not loaded; type \"KuRes <ENTER>\" from DOS";
constexpr const char* OtherVersion = "KuRes(tm) VERSION does not match KuDir Version 1.02";

class StartupTest : public ViewerTest {};

class StartupScenario : public BothBuilds<StartupTest> {};

TEST_P(StartupScenario, WithoutAMonitorEscAtTheFirstMessageEndsWithExitCodeZero) {
    pc_.Keys("{Screen}{Esc}");
    EXPECT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(Row(s, 24).substr(1, 65), NotLoadedFirst);
    EXPECT_EQ(Attr(s, 24, 1), 0x4F);
    // The title line ends the run on standard output, after two line ends.
    EXPECT_NE(pc_.Stdout().find("\r\n\r\n KuDir(tm)"), std::string::npos);
    EXPECT_NE(pc_.Stdout().find("Version 1.02"), std::string::npos);
}

TEST_P(StartupScenario, WithoutAMonitorAnyOtherFirstKeyLeavesTheReasonOnTheMessageLine) {
    // The first key opens the help; there is no help file here, so its message stands until the
    // next key, after which the reason is back.
    pc_.Keys("x{Down}{Screen}{Down}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    for (const ScreenState& s : pc_.States()) {
        EXPECT_EQ(Row(s, 24).substr(1, std::string(NotLoaded).size()), NotLoaded);
        // An empty list: frame and headings, no lines.
        EXPECT_EQ(Row(s, 3), "\xBA" + std::string(78, ' ') + "\xBA");
    }
}

TEST_P(StartupScenario, AMonitorOfAnotherVersionIsReportedAndNothingIsCopied) {
    InstallWith(NumberedEntries(3));
    pc::FarPtr header = ProbeFromHost(pc_).Header;
    pc_.memory().Write8(header + uint16_t(offsetof(ResidentHeader, MonitorVersion) + 4), '1');  // " 1.01"
    auto before = pc_.Chain().size();
    // The first key opens the help; there is no help file here, so its message stands until the
    // next key, after which the reason is back.
    pc_.Keys("{Screen}x{Down}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 51), OtherVersion);
    EXPECT_EQ(Row(Shot(0), 24).substr(59, 20), "Press a key for help");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 51), OtherVersion);
    EXPECT_EQ(Row(Shot(1), 3).substr(1, 10), std::string(10, ' '));
    EXPECT_EQ(pc_.Chain().size(), before);
}

TEST_P(StartupScenario, TheVersionIsComparedOverAllSixBytes) {
    InstallWith(NumberedEntries(3));
    pc::FarPtr header = ProbeFromHost(pc_).Header;
    pc_.memory().Write8(header + uint16_t(offsetof(ResidentHeader, MonitorVersion) + 5), 'x');  // no NUL
    pc_.Keys("{Screen}x{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 51), OtherVersion);
}

TEST_P(StartupScenario, TooLittleMemoryForTheCopyIsReported) {
    InstallWith(NumberedEntries(3));
    // Leave room for the viewer but not for a 700-record copy.
    uint16_t largest = 0;
    pc_.dos().blocks().Allocate(0xFFFF, 0, largest);
    ASSERT_TRUE(pc_.dos().blocks().Allocate(uint16_t(largest - ForViewer(0x1400)), 8, largest).Ok());
    // The first key opens the help; there is no help file here, so its message stands until the
    // next key, after which the reason is back.
    pc_.Keys("{Screen}x{Down}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 31), "Not enough memory for Directory");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 31), "Not enough memory for Directory");
}

TEST_P(StartupScenario, AllSevenHundredRecordsAreCopiedAndTheCopyIsGivenBack) {
    InstallWith(NumberedEntries(700));
    std::vector<pc::dos::BlockInfo> before = pc_.Chain();
    pc_.Keys("{End}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 23).substr(1, 3), "700");
    EXPECT_EQ(Row(Shot(0), 23).substr(36, 16), "C:\\DATA\\F699.TXT");
    EXPECT_EQ(pc_.Chain().size(), before.size());
}

// Keys typed on the command line run before the keyboard is read.
struct TailCase {
    const char* Tail;
    const char* Keys;  // what the keyboard must add to end the run
};
class PreTypedKeysTest : public BothBuildsWith<ViewerTest, TailCase> {};

TEST_P(PreTypedKeysTest, ArgumentsBecomeKeys) {
    const TailCase& c = Param();
    InstallWith(NumberedEntries(1));
    pc_.Keys(c.Keys);
    EXPECT_EQ(RunViewer(c.Tail), 0) << c.Tail;
    EXPECT_TRUE(pc_.InputSpent()) << c.Tail;
}

INSTANTIATE_TEST_SUITE_P(Tails, PreTypedKeysTest,
                         ::testing::Combine(::testing::Values(TailCase{"@X Y", ""}, TailCase{"@x yes", ""},
                                                              TailCase{"! @X Y", ""}, TailCase{"+ # @ @X Y", ""},
                                                              TailCase{"@X N", "{Esc}Y"}, TailCase{"@A", "{Esc}{Esc}Y"},
                                                              TailCase{"@A @X @X Y", ""}, TailCase{"", "{Esc}Y"}),
                                            BothBuildValues()),
                         BuildAndCaseNames<TailCase>());

TEST_P(StartupScenario, SlashSelectsTheMonochromeModeAndAttributes) {
    InstallWith(NumberedEntries(2));
    pc_.Keys("{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer("/"), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(s.Mode, 7);
    EXPECT_EQ(Attr(s, 0, 1), 0x70);
    EXPECT_EQ(Attr(s, 0, 0), 0x7F);
    EXPECT_EQ(Attr(s, 1, 5), 0x70);
    EXPECT_EQ(Attr(s, 2, 0), 0x70);
    EXPECT_EQ(Attr(s, 2, 5), 0x7F);
    EXPECT_EQ(Attr(s, 3, 5), 0x70);
    EXPECT_TRUE(s.CursorHidden());
}

// The screen DOS had is given back: every cell, the mode, the cursor place and shape. The title
// line that the exit writes to standard output then lands two lines below the cursor.
void ExpectScreenGivenBack(TestPc& pc, const std::vector<std::string>& text,
                           const std::vector<std::vector<uint8_t>>& attributes, uint8_t mode) {
    ScreenState after = pc.State();
    EXPECT_EQ(after.Mode, mode);
    EXPECT_EQ(after.CursorShape, 0x0405);
    EXPECT_EQ(after.CursorRow, 8);
    EXPECT_EQ(after.CursorColumn, 0);
    for (int row = 0; row < 25; ++row) {
        if (row == 7) {
            EXPECT_EQ(after.Text[7].substr(0, 10), " KuDir(tm)");
            continue;
        }
        EXPECT_EQ(after.Text[size_t(row)], text[size_t(row)]) << "row " << row;
        EXPECT_EQ(after.Attributes[size_t(row)], attributes[size_t(row)]) << "row " << row;
    }
}

void PaintDosScreen(TestPc& pc, uint16_t segment) {
    for (int i = 0; i < 2000; ++i)
        pc.memory().Write16(pc::FarPtr(segment, uint16_t(i * 2)), uint16_t(((i % 7) + 1) << 12 | ((i % 3) + 1) << 8 | ('A' + i % 26)));
    pc.memory().Write16(pc::FarPtr(0x40, 0x50), 0x0500);  // row 5, column 0
    pc.memory().Write16(pc::FarPtr(0x40, 0x60), 0x0405);
}

TEST_P(StartupScenario, ExitGivesBackTheColourScreenCellForCell) {
    InstallWith(NumberedEntries(30));
    PaintDosScreen(pc_, 0xB800);
    ScreenState before = pc_.State();
    pc_.Keys("{PgDn}{Alt+O}x{Esc}{Esc}Y");
    EXPECT_EQ(RunViewer("/"), 0);  // the run itself is monochrome
    ExpectScreenGivenBack(pc_, before.Text, before.Attributes, 3);
}

class StartupOwnPc : public OnBothBuilds {};

TEST_P(StartupOwnPc, ExitGivesBackTheMonochromeScreenCellForCell) {
    TestPc pc(OptionsFor(GetParam(), TestPcOptions{.Mono = true}));
    AddMonitorPrograms(pc);
    pc.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
    pc.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
    PaintDosScreen(pc, 0xB000);
    ScreenState before = pc.State();
    pc.Keys("{Screen}{Esc}");
    EXPECT_EQ(pc.Run("C:\\KU\\KUDIR.EXE"), 0);
    EXPECT_EQ(pc.States().at(0).Attributes[0][1], 0x70);  // a mode 7 screen selects monochrome
    ExpectScreenGivenBack(pc, before.Text, before.Attributes, 7);
}

TEST_P(StartupOwnPc, DosOlderThanThreeIsRefusedBeforeAnythingIsDrawn) {
    TestPc pc(OptionsFor(GetParam(), TestPcOptions{.DosMajor = 2, .DosMinor = 11}));
    pc.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
    pc.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
    ScreenState before = pc.State();
    EXPECT_EQ(pc.Run("C:\\KU\\KUDIR.EXE"), 1);
    EXPECT_NE(pc.Stdout().find("Version 1.02"), std::string::npos);
    EXPECT_NE(pc.Stdout().find("\r\nDOS Version must be 3 or above.  Bye....\r\n"), std::string::npos);
    EXPECT_EQ(pc.State().CursorShape, before.CursorShape);
}

INSTANTIATE_TEST_SUITE_P(Builds, StartupScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, StartupOwnPc, BothBuildValues(), BuildName);

}  // namespace
