// KuDir.CFG: read at start-up into the options (the defaults for what is missing), written at
// every exit into the start directory, removed when it could not be written whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/viewer_support.h"
#include "viewer/viewer.h"

namespace {

using namespace ku::test;

std::string Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

std::vector<std::string> DefaultLines(const std::string& start) {
    std::vector<std::string> lines{"Version  1.02", start, "a"};
    for (int i = 0; i < 10; ++i) lines.push_back("");
    lines.insert(lines.end(), {"KuCopUs.BAT", "KuCopUn.BAT", "KuDelUn.BAT", "1"});
    return lines;
}

class ConfigFileTest : public ViewerTest {
protected:
    // Starts the viewer in C:\WORK without a monitor; Esc at the first message ends it.
    void RunInWork(const std::string& keys = "{Esc}") {
        pc_.WriteHostFile('C', "WORK/README.TXT", "x");
        pc_.dos().files().drives().ByLetter('C')->Current() = {"WORK"};
        pc_.Keys(keys);
        EXPECT_EQ(RunViewer(), 0);
    }
    std::optional<std::string> Written() { return pc_.ReadHostFile('C', "WORK/KUDIR.CFG"); }
};

class ConfigFileScenario : public BothBuilds<ConfigFileTest> {};

TEST_P(ConfigFileScenario, WithoutAFileTheDefaultsAreShownAndWrittenAtExit) {
    RunInWork("x{Alt+O}{Screen}{Esc}{Esc}Y");
    const ScreenState& form = Shot(0);
    EXPECT_EQ(Row(form, 3).substr(23, 8), "C:\\WORK ");
    EXPECT_EQ(Row(form, 5).substr(64, 1), "a");
    EXPECT_EQ(Row(form, 13).substr(37, 12), "KuCopUs.BAT ");
    EXPECT_EQ(Row(form, 15).substr(36, 1), "1");
    // The form read its empty exclusion fields back as 8 blanks each.
    std::vector<std::string> lines = DefaultLines("C:\\WORK");
    for (int i = 3; i < 13; ++i) lines[size_t(i)] = std::string(8, ' ');
    EXPECT_EQ(Written(), Lines(lines));
}

TEST_P(ConfigFileScenario, AFileIsReadIntoTheOptionsAndWrittenBackUnchanged) {
    std::vector<std::string> lines{"Version  1.01", "D:\\OLD", "b", "EDIT", "", ";", "        "};
    for (int i = 0; i < 6; ++i) lines.push_back("P" + std::to_string(i));
    lines.insert(lines.end(), {"A.BAT", "B.BAT", "C.BAT", "3"});
    std::string bytes = Lines(lines);
    pc_.WriteHostFile('C', "WORK/KUDIR.CFG", bytes);
    RunInWork("x{Alt+O}{Screen}{Esc}{Esc}Y");
    const ScreenState& form = Shot(0);
    EXPECT_EQ(Row(form, 3).substr(23, 7), "D:\\OLD ");
    EXPECT_EQ(Row(form, 5).substr(64, 1), "b");
    EXPECT_EQ(Row(form, 8).substr(25, 8), "EDIT    ");
    EXPECT_EQ(Row(form, 8).substr(47, 8), ";       ");
    EXPECT_EQ(Row(form, 10).substr(69, 8), "P5      ");
    EXPECT_EQ(Row(form, 13).substr(65, 12), "C.BAT       ");
    EXPECT_EQ(Row(form, 15).substr(36, 1), "3");
    // The version line is rewritten; every value comes back as it was read, but for the empty
    // slot, which the form read back as 8 blanks.
    lines[0] = "Version  1.02";
    lines[4] = std::string(8, ' ');
    EXPECT_EQ(Written(), Lines(lines));
}

// What a file gives is what the exit writes back: a missing line takes its default, a line too
// long for its field shifts every later value by one line.
struct ReadCase {
    const char* Name;
    std::string File;
    std::vector<std::string> Written;
};

std::vector<std::string> With(std::vector<std::string> lines, size_t at, const std::string& value) {
    lines.at(at) = value;
    return lines;
}

std::vector<std::string> Numbered() {
    std::vector<std::string> lines{"Version  1.02", "C:\\X", "b"};
    for (int i = 1; i <= 10; ++i) lines.push_back("E" + std::to_string(i));
    lines.insert(lines.end(), {"B1.BAT", "B2.BAT", "B3.BAT", "2"});
    return lines;
}

class ConfigReadCases : public BothBuildsWith<ConfigFileTest, ReadCase> {};

TEST_P(ConfigReadCases, TheValuesReadAreWrittenBack) {
    const ReadCase& c = Param();
    pc_.WriteHostFile('C', "WORK/KUDIR.CFG", c.File);
    RunInWork();
    EXPECT_EQ(Written(), Lines(c.Written)) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigReadCases,
    ::testing::Combine(
        ::testing::Values(ReadCase{"OnlyTheVersionLine", "Version  1.02\r\n", DefaultLines("C:\\WORK")},
                          ReadCase{"AnEmptyFile", "", DefaultLines("C:\\WORK")},
                          ReadCase{"LineTwoEmpty", "Version  1.02\r\n\r\n", With(DefaultLines("C:\\WORK"), 1, "")},
                          ReadCase{"AShortFile", Lines({"Version  1.02", "C:\\X", "b", "E1"}),
                                   With(With(With(DefaultLines("C:\\WORK"), 1, "C:\\X"), 2, "b"), 3, "E1")},
                          ReadCase{"AFullFile", Lines(Numbered()), Numbered()},
                          // "b:" on line 3: the ":" is dropped and the empty rest of the line is exclusion 1.
                          ReadCase{"TwoCharactersForTheDrive",
                                   Lines(With(Numbered(), 2, "b:")),
                                   {"Version  1.02", "C:\\X", "b", "", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8",
                                    "E9", "E10", "B1.BAT", "B2.BAT", "B"}},
                          ReadCase{"NineCharactersForAName",
                                   Lines(With(Numbered(), 3, "ABCDEFGHIJK")),
                                   {"Version  1.02", "C:\\X", "b", "ABCDEFGH", "JK", "E2", "E3", "E4", "E5", "E6", "E7",
                                    "E8", "E9", "E10", "B1.BAT", "B2.BAT", "B"}},
                          ReadCase{"CtrlZEndsTheFile",
                                   Lines({"Version  1.02", "C:\\X", "b"}) + "E1\x1A"
                                                                            "E2\r\n",
                                   With(With(With(DefaultLines("C:\\WORK"), 1, "C:\\X"), 2, "b"), 3, "E1")}),
        BothBuildValues()),
    BuildAndCaseNames<ReadCase>([](const ::testing::TestParamInfo<ReadCase>& param_info) {
        return std::string(param_info.param.Name);
    }));

// A file whose lines end with LF alone gives the values its CR LF form gives, and the exit writes
// it back with CR LF line ends.
TEST_P(ConfigFileScenario, AFileWithBareLineFeedsIsWrittenBackWithCrLf) {
    std::string bare;
    for (const std::string& line : Numbered()) bare += line + "\n";
    pc_.WriteHostFile('C', "WORK/KUDIR.CFG", bare);
    RunInWork();
    EXPECT_EQ(Written(), Lines(Numbered()));
}

TEST_P(ConfigFileScenario, ARootStartDirectoryHoldsTheFileAtTheRoot) {
    pc_.Keys("{Esc}");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(pc_.ReadHostFile('C', "KUDIR.CFG"), Lines(DefaultLines("C:")));
}

TEST_P(ConfigFileScenario, TheStartDirectoryIsUsedEvenAfterTheCurrentOneChanged) {
    pc_.WriteHostFile('C', "WORK/README.TXT", "x");
    pc_.dos().files().drives().ByLetter('C')->Current() = {"WORK"};
    pc_.Keys("{Screen}{Esc}");
    pc_.AtScreen(0, [this] { pc_.dos().files().drives().ByLetter('C')->Current().clear(); });
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_TRUE(Written().has_value());
    EXPECT_FALSE(pc_.ReadHostFile('C', "KUDIR.CFG").has_value());
}

// The exit on a write-protected diskette: the critical-error question at the create.
class ProtectedExitTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        pc_.MapDrive('A', TestDrive{.Floppy = true});
        pc_.dos().files().drives().SetDefault(0);
        pc_.Faults('A').WriteProtected = true;
    }
};

class ProtectedExitScenario : public BothBuilds<ProtectedExitTest> {};

constexpr const char* ProtectedQuestion = "Cannot open file. Diskette write-protected. Retry? Y/N";

TEST_P(ProtectedExitScenario, NoGivesTheMessageAndTheExitGoesOn) {
    // A Yes while the diskette is still protected asks again.
    pc_.Keys("{Esc}{Screen}Y{Screen}N{Screen}x");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 54), ProtectedQuestion);
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 54), ProtectedQuestion);
    EXPECT_EQ(Row(Shot(2), 24).substr(1, 35), "Cannot write KuDir.CFG; hit any key");
    EXPECT_EQ(Attr(Shot(2), 24, 1), 0x4F);
    EXPECT_TRUE(pc_.InputSpent());
    EXPECT_FALSE(pc_.ReadHostFile('A', "KUDIR.CFG").has_value());
}

TEST_P(ProtectedExitScenario, YesAfterTheProtectionIsRemovedWritesTheFile) {
    pc_.Keys("{Esc}{Screen}Y");
    pc_.AtScreen(0, [this] { pc_.Faults('A').WriteProtected = false; });
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 54), ProtectedQuestion);
    EXPECT_EQ(pc_.ReadHostFile('A', "KUDIR.CFG"), Lines(DefaultLines("A:")));
}

class ConfigFullDiskTest : public OnBothBuilds {};

TEST_P(ConfigFullDiskTest, AFileThatCannotBeWrittenWholeIsRemoved) {
    TestPc pc(OptionsFor(GetParam()));
    pc.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
    pc.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
    pc.MapDrive('D', TestDrive{.SizeLimit = 40});
    pc.dos().files().drives().SetDefault(3);
    pc.Keys("{Esc}{Screen}x");
    EXPECT_EQ(pc.Run("C:\\KU\\KUDIR.EXE"), 0);
    EXPECT_EQ(pc.States().at(0).Text[24].substr(1, 35), "Cannot write KuDir.CFG; hit any key");
    EXPECT_FALSE(pc.ReadHostFile('D', "KUDIR.CFG").has_value());
}

INSTANTIATE_TEST_SUITE_P(Builds, ConfigFileScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, ProtectedExitScenario, BothBuildValues(), BuildName);

INSTANTIATE_TEST_SUITE_P(Builds, ConfigFullDiskTest, BothBuildValues(), BuildName);

}  // namespace
