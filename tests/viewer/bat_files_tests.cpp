#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;

DirEntry Used(char drive, const std::string& directory, const std::string& name, const std::string& extension) {
    return MakeEntry(0x01, 1, 3, 5, 10, 0, "EDIT", drive, directory, name, extension);
}

// The lines of a BAT file, in a set: DOS lists a directory in an order of its own.
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "a line without CR LF: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.insert(line);
    }
    return lines;
}

class BatFilesTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // The root of C: holds the test's program files; the folders hold the files compared.
        pc_.WriteHostFile('C', "UTIL/EDIT.COM", "edit");
        pc_.WriteHostFile('C', "UTIL/X.EXE", "x");
        pc_.WriteHostFile('C', "UTIL/README", "r");
        pc_.WriteHostFile('C', "ROOT.TXT", "root");
        pc_.WriteHostFile('C', "FREE.TXT", "free");
        InstallWith({Used('C', "\\UTIL\\", "EDIT", "COM"), Used('C', "\\", "ROOT", "TXT"),
                     Used('C', "\\", "KURES", "COM"), Used('C', "\\", "CALLCNT", "COM"), Used('C', "\\", "SHELL", "COM")});
    }
    std::string Bat(const std::string& name) { return pc_.ReadHostFile('C', name).value_or("<none>"); }
    static std::string Options(const std::string& directory, const std::string& target = "a") {
        return "{Alt+O}{Ctrl+Backspace}" + directory + "{Tab}" + (target.empty() ? "{Del}" : target) + "{Esc}";
    }
};

class BatFilesScenario : public BothBuilds<BatFilesTest> {};

struct ComparisonCase {
    const char* Directory;  // typed into the form
    std::set<std::string> CopyLines;
};

class ComparisonDirTest : public BothBuildsWith<BatFilesTest, ComparisonCase> {};

TEST_P(ComparisonDirTest, TheUnusedFilesOfTheComparisonDirectoryGetALineEach) {
    const ComparisonCase& c = Param();
    pc_.Keys(Options(c.Directory) + "{Alt+A}{Alt+N}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Lines(Bat("KUCOPUN.BAT")), c.CopyLines);
    // No message stays after a BAT file was written.
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 11), std::string(11, '\xCD'));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ComparisonDirTest,
    ::testing::Combine(
        ::testing::Values(ComparisonCase{"c:\\util", {"copy C:\\UTIL\\X.EXE A:", "copy C:\\UTIL\\README A:"}},
                          ComparisonCase{"c:\\util\\", {"copy C:\\UTIL\\X.EXE A:", "copy C:\\UTIL\\README A:"}},
                          // Without a drive: the start drive. The lines name the files in full, so that the BAT file
                          // acts on the files compared from whatever directory it is run.
                          ComparisonCase{"\\util", {"copy C:\\UTIL\\X.EXE A:", "copy C:\\UTIL\\README A:"}},
                          // Only a drive: its current directory, here the root; the new BAT file lists itself.
                          ComparisonCase{"c:", {"copy C:\\FREE.TXT A:", "copy C:\\KUCOPUN.BAT A:"}},
                          ComparisonCase{"\\", {"copy C:\\FREE.TXT A:", "copy C:\\KUCOPUN.BAT A:"}}),
        BothBuildValues()),
    BuildAndCaseNames<ComparisonCase>());

TEST_P(BatFilesScenario, CopyUsedListsEveryEntryAndDeleteUnusedTheOthers) {
    pc_.Keys(Options("c:\\util", "b") + "{Alt+A}{Alt+U}{Alt+A}{Alt+D}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Bat("KUCOPUS.BAT"),
              "copy C:\\UTIL\\EDIT.COM B:\r\ncopy C:\\ROOT.TXT B:\r\ncopy C:\\KURES.COM B:\r\n"
              "copy C:\\CALLCNT.COM B:\r\ncopy C:\\SHELL.COM B:\r\n");
    EXPECT_EQ(Lines(Bat("KUDELUN.BAT")), (std::set<std::string>{"del C:\\UTIL\\X.EXE", "del C:\\UTIL\\README"}));
}

TEST_P(BatFilesScenario, AnEmptyTargetDriveLeavesABlankBeforeTheColon) {
    pc_.Keys(Options("c:\\util", "") + "{Alt+A}{Alt+N}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Lines(Bat("KUCOPUN.BAT")), (std::set<std::string>{"copy C:\\UTIL\\X.EXE  :", "copy C:\\UTIL\\README  :"}));
}

TEST_P(BatFilesScenario, APercentSignInANameStandsForItselfInTheBatchLine) {
    pc_.WriteHostFile('C', "ODD/A%B%.TXT", "odd");
    pc_.Keys(Options("c:\\odd") + "{Alt+A}{Alt+D}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Bat("KUDELUN.BAT"), "del C:\\ODD\\A%%B%%.TXT\r\n");
}

TEST_P(BatFilesScenario, AnExistingFileIsOverwrittenOnlyAfterYes) {
    pc_.WriteHostFile('C', "KUCOPUS.BAT", "old\r\n");
    pc_.Keys("{Alt+A}{Alt+U}{Screen}N{Screen}{Alt+A}{Alt+U}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 46), "C:\\KuCopUs.BAT already exists.  Overwrite? Y/N");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 3), "\xCD\xCD\xCD");  // no message stays after No
    EXPECT_EQ(Bat("KUCOPUS.BAT").substr(0, 24), "copy C:\\UTIL\\EDIT.COM a:");
}

// The BAT file replaced in the directory it lists is one file: the old one and the new one that is
// written beside it before it takes the old one's place give one line between them.
TEST_P(BatFilesScenario, AReplacedFileInTheComparedDirectoryIsListedOnce) {
    pc_.WriteHostFile('C', "KUCOPUN.BAT", "old\r\n");
    pc_.Keys(Options("\\") + "{Alt+A}{Alt+N}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    std::string bat = Bat("KUCOPUN.BAT");
    EXPECT_EQ(Lines(bat), (std::set<std::string>{"copy C:\\FREE.TXT A:", "copy C:\\KUCOPUN.BAT A:"}));
    EXPECT_EQ(std::count(bat.begin(), bat.end(), '\n'), 2) << bat;
}

TEST_P(BatFilesScenario, NothingToCompareLeavesAnEmptyFileAndSaysSo) {
    pc_.Keys(Options("c:\\nowhere") + "{Alt+A}{Alt+D}{Screen}{Down}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Bat("KUDELUN.BAT"), "");
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 36), "Cannot find a file in your directory");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 3), "\xCD\xCD\xCD");
}

TEST_P(BatFilesScenario, AWriteProtectedStartDirectoryAsksAndNoGivesTheFileMessage) {
    pc_.Faults('C').WriteProtected = true;
    // The exit then cannot write KuDir.CFG there either: No, and a key for its message.
    pc_.Keys("{Alt+A}{Alt+U}{Screen}N{Screen}{Esc}YNx");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 54), "Cannot open file. Diskette write-protected. Retry? Y/N");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 35), "Cannot open file - C:\\KuCopUs.BAT\xCD\xCD");
    pc_.Faults('C').WriteProtected = false;
    EXPECT_EQ(Bat("KUCOPUS.BAT"), "<none>");
}

INSTANTIATE_TEST_SUITE_P(Builds, BatFilesScenario, BothBuildValues(), BuildName);

}  // namespace
