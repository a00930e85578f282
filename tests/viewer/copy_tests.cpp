#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;

constexpr const char* Done = "Done!  Press a key to continue";
constexpr const char* DoneWithError = "Done; however, an error was detected during copying!  Press a key to continue";

DirEntry Used(const std::string& directory, const std::string& name, const std::string& extension) {
    return MakeEntry(0x01, 1, 3, 5, 10, 0, "EDIT", 'C', directory, name, extension);
}

class CopyTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        pc_.MapDrive('A', TestDrive{.Floppy = true, .SizeLimit = 1457664});
    }
    // The Options form: the comparison directory and the target drive.
    static std::string Options(const std::string& directory, char target = 'a') {
        return "{Alt+O}{Ctrl+Backspace}" + directory + "{Tab}" + std::string(1, target) + "{Esc}";
    }
    // Sets DOS attributes with 43h from inside a program.
    void SetAttributes(const std::string& path, uint8_t attributes) {
        SetScript("EDIT", [path, attributes] {
            pc::Regs r;
            r.AX = 0x4301;
            r.CX = attributes;
            CallDos(r, path);
            return 0;
        });
        ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    }
    std::set<std::string> Files(char drive, const std::string& folder = "") {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(pc_.HostFolder(drive) + "/" + folder))
            if (e.is_regular_file()) names.insert(e.path().filename().string());
        return names;
    }
    std::string Host(char drive, const std::string& relative) { return pc_.ReadHostFile(drive, relative).value_or("<none>"); }
    std::string Bat(const std::string& name) { return Host('C', name); }
    // The last screen's message line and the text of a list row.
    static void ExpectMessage(const ScreenState& s, const std::string& expected) {
        EXPECT_EQ(Row(s, 24).substr(1, expected.size()), expected);
    }
    static std::string Line(const ScreenState& s, int row) {
        std::string text = Row(s, row).substr(1, 78);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    void MakeData() {
        pc_.WriteHostFile('C', "DATA/USED.TXT", "used");
        pc_.WriteHostFile('C', "DATA/ONE.TXT", std::string(3000, '1'));
        pc_.WriteHostFile('C', "DATA/TWO.TXT", "");
        pc_.WriteHostFile('C', "DATA/README", std::string(2048, 'r'));
        pc_.WriteHostFile('C', "DATA/LOCKED.TXT", "read only");
        pc_.WriteHostFile('C', "DATA/HIDDEN.SYS", "hidden");
        SetAttributes("C:\\DATA\\LOCKED.TXT", 0x01);
        SetAttributes("C:\\DATA\\HIDDEN.SYS", 0x02);
        InstallWith({Used("\\DATA\\", "USED", "TXT"), Used("\\", "ROOT", "TXT")});
    }
};

class CopyScenario : public BothBuilds<CopyTest> {};

TEST_P(CopyScenario, UnusedFilesAreCopiedWholeWithTheirTimesAndUsedOrHiddenOnesAreNot) {
    MakeData();
    std::filesystem::last_write_time(pc_.HostFolder('C') + "/DATA/ONE.TXT",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(300));
    pc_.Keys(Options("c:\\data") + "{Alt+A}{Alt+Y}{Screen}Y{Screen}x{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(Shot(0), "Insert formatted diskette in drive \"A\" to copy C:\\DATA  Continue? Y/N");
    EXPECT_EQ(Files('A'), (std::set<std::string>{"LOCKED.TXT", "ONE.TXT", "README", "TWO.TXT"}));
    for (const char* name : {"ONE.TXT", "TWO.TXT", "README", "LOCKED.TXT"})
        EXPECT_EQ(Host('A', name), Host('C', std::string("DATA/") + name)) << name;
    // DOS keeps times to two seconds.
    auto seconds = [](const std::string& path) {
        return std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::last_write_time(path).time_since_epoch()).count();
    };
    EXPECT_LE(std::abs(seconds(pc_.HostFolder('A') + "/ONE.TXT") - seconds(pc_.HostFolder('C') + "/DATA/ONE.TXT")), 2);
    const ScreenState& end = Shot(1);
    ExpectMessage(end, Done);
    std::set<std::string> lines;
    for (int row = 3; row < 7; ++row) lines.insert(Line(end, row));
    EXPECT_EQ(lines, (std::set<std::string>{"A:\\ONE.TXT -- created successfully!", "A:\\TWO.TXT -- created successfully!",
                                            "A:\\README -- created successfully!", "A:\\LOCKED.TXT -- created successfully!"}));
    EXPECT_EQ(Line(end, 7), "");
    EXPECT_EQ(Row(end, 2)[1], '\xCD');  // the headings gave way to the progress lines
    // A key brings the list back.
    EXPECT_EQ(Row(Shot(2), 3).substr(1, 3), "  1");
}

TEST_P(CopyScenario, DeletingRemovesOnlyUnusedOrdinaryFilesAndReportsAReadOnlyOne) {
    MakeData();
    pc_.Keys(Options("c:\\data") + "{Alt+A}{Alt+F}{Screen}Y{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(Shot(0), "Deleting unused files in C:\\DATA  Continue? Y/N");
    EXPECT_EQ(Files('C', "DATA"), (std::set<std::string>{"HIDDEN.SYS", "LOCKED.TXT", "USED.TXT"}));
    std::set<std::string> lines;
    for (int row = 3; row < 7; ++row) lines.insert(Line(Shot(1), row));
    EXPECT_EQ(lines, (std::set<std::string>{"C:\\DATA\\ONE.TXT -- deleted!", "C:\\DATA\\TWO.TXT -- deleted!",
                                            "C:\\DATA\\README -- deleted!", "C:\\DATA\\LOCKED.TXT -- not deleted"}));
    ExpectMessage(Shot(1), DoneWithError);
}

// A file used through a second drive on the directory's own host folder is a used file when the
// unused files of the directory are deleted, whichever of the two drives names the directory.
class OverlappingDriveTest : public BothBuildsWith<CopyTest, const char*> {};

TEST_P(OverlappingDriveTest, AFileUsedThroughTheOtherDriveIsNotDeletedAsUnused) {
    pc_.WriteHostFile('C', "DATA/USED.TXT", "used");
    pc_.WriteHostFile('C', "DATA/UNUSED.TXT", "unused");
    pc::dos::Drives& drives = pc_.dos().files().drives();
    ASSERT_TRUE(drives.Map('D', pc_.HostFolder('C') + "/DATA").Ok());
    ASSERT_EQ(InstallMonitor(pc_, "700"), 0x0300);
    std::string used_through = std::string(Param()) == "d:\\" ? "C:\\DATA\\USED.TXT" : "D:\\USED.TXT";
    SetScript("EDIT", [used_through] {
        Open(used_through.c_str());
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    pc_.Keys(Options(Param()) + "{Alt+A}{Alt+F}{Screen}Y{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Files('C', "DATA"), std::set<std::string>{"USED.TXT"});
    drives.Unmap('D');
}

INSTANTIATE_TEST_SUITE_P(Directories, OverlappingDriveTest,
                         ::testing::Combine(::testing::Values("c:\\data", "d:\\"), BothBuildValues()),
                         BuildAndCaseNames<const char*>());

TEST_P(CopyScenario, NoToTheQuestionDoesNothingAndAnEmptyListDoesNotAsk) {
    MakeData();
    pc_.Keys(Options("c:\\data") + "{Alt+A}{Alt+F}N{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Files('C', "DATA").size(), 6u);
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 3), "  1");
}

TEST_P(CopyScenario, ADirectoryWithoutOrdinaryFilesSaysSoAndKeepsTheMessage) {
    MakeData();
    pc_.WriteHostFile('C', "EMPTY/ONLY.SYS", "x");
    SetAttributes("C:\\EMPTY\\ONLY.SYS", 0x04);
    pc_.Keys(Options("c:\\empty") + "{Alt+A}{Alt+Y}Y{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(Shot(0), "Cannot find a file in your directory");
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 3), "  1");
    EXPECT_TRUE(Files('A').empty());
}

TEST_P(CopyScenario, AFullDisketteIsReplacedAndTheSameFileCopiedAgainFromItsStart) {
    pc_.MapDrive('A', TestDrive{.Floppy = true, .SizeLimit = 5000});
    pc_.WriteHostFile('C', "DATA/ONE.TXT", std::string(3000, '1'));
    pc_.WriteHostFile('C', "DATA/TWO.TXT", std::string(3000, '2'));
    InstallWith({Used("\\", "ROOT", "TXT")});
    int screens = 0;
    std::set<std::string> at_question;
    pc_.OnScreen([&] {
        if (++screens != 1) return;
        at_question = Files('A');
        // The user puts in an empty diskette.
        for (const auto& e : std::filesystem::directory_iterator(pc_.HostFolder('A'))) std::filesystem::remove(e.path());
    });
    pc_.Keys(Options("c:\\data") + "{Alt+A}{Alt+Y}Y{Screen}Y{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 43), "Diskette full--replace it. Could not write ");
    EXPECT_EQ(at_question.size(), 1u);  // the first file, whole; no part of the second
    EXPECT_EQ(Files('A').size(), 1u);
    std::string name = *Files('A').begin();
    EXPECT_EQ(Host('A', name), Host('C', "DATA/" + name));
    ExpectMessage(Shot(1), Done);
}

TEST_P(CopyScenario, NoToTheFullDisketteStopsWithoutAPartialCopy) {
    pc_.MapDrive('A', TestDrive{.Floppy = true, .SizeLimit = 5000});
    pc_.WriteHostFile('C', "DATA/ONE.TXT", std::string(3000, '1'));
    pc_.WriteHostFile('C', "DATA/TWO.TXT", std::string(3000, '2'));
    pc_.WriteHostFile('C', "DATA/THREE.TXT", std::string(3000, '3'));
    InstallWith({Used("\\", "ROOT", "TXT")});
    pc_.Keys(Options("c:\\data") + "{Alt+A}{Alt+Y}YN{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ASSERT_EQ(Files('A').size(), 1u);
    std::string name = *Files('A').begin();
    EXPECT_EQ(Host('A', name), Host('C', "DATA/" + name));
    ExpectMessage(Shot(0), DoneWithError);
    EXPECT_NE(Line(Shot(0), 4).find(" -- not copied"), std::string::npos);
    EXPECT_EQ(Line(Shot(0), 5), "");  // the command stopped: the third file was not started
}

struct FaultCase {
    const char* Name;
    const char* Answers;  // typed after the start question
    std::set<std::string> OnDiskette;
    bool Error;
};

class CopyFaultTest : public BothBuildsWith<CopyTest, FaultCase> {};

// Each fault met at every kind of call, answered Yes (after the user mends it) or No: the
// diskette holds only whole files and the hard disk keeps everything.
TEST_P(CopyFaultTest, TheDisketteHoldsOnlyWholeFilesAndTheHardDiskLosesNothing) {
    const FaultCase& c = Param();
    pc_.WriteHostFile('C', "DATA/ONE.TXT", std::string(5000, '1'));
    pc_.WriteHostFile('C', "DATA/TWO.TXT", std::string(100, '2'));
    InstallWith({Used("\\", "ROOT", "TXT")});
    std::string kind = c.Name;
    auto& faults = pc_.Faults(kind == "data error" ? 'C' : 'A');
    if (kind == "not ready") faults.NotReady = true;
    if (kind == "write protected") faults.WriteProtected = true;
    if (kind == "data error") faults.DataErrorFiles = {"\\DATA\\ONE.TXT"};
    // Yes is given only after the fault is gone: the hook mends it at the first question.
    pc_.OnScreen([&] {
        faults.NotReady = faults.WriteProtected = false;
        faults.DataErrorFiles.clear();
    });
    pc_.Keys(Options("c:\\data") + "{Alt+A}{Alt+Y}Y" + c.Answers + "{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Files('A'), c.OnDiskette);
    for (const std::string& name : Files('A')) EXPECT_EQ(Host('A', name), Host('C', "DATA/" + name)) << name;
    EXPECT_EQ(Host('C', "DATA/ONE.TXT"), std::string(5000, '1'));
    EXPECT_EQ(Host('C', "DATA/TWO.TXT"), std::string(100, '2'));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CopyFaultTest,
    ::testing::Combine(::testing::Values(
                           // No to the open of the target (absent), No to the create, No to "Continue?": stop.
                           FaultCase{"not ready", "NNN", {}, true},
                           FaultCase{"not ready", "{Screen}Y", {"ONE.TXT", "TWO.TXT"}, false},
                           FaultCase{"write protected", "NN", {}, true},
                           // No to the create's question, then Yes to go on: that file is not copied, the next one is.
                           FaultCase{"write protected", "N{Screen}Y", {"TWO.TXT"}, true},
                           FaultCase{"write protected", "{Screen}Y", {"ONE.TXT", "TWO.TXT"}, false},
                           // A bad block of the first file: No drops that file only.
                           FaultCase{"data error", "N", {"TWO.TXT"}, true},
                           FaultCase{"data error", "{Screen}Y", {"ONE.TXT", "TWO.TXT"}, false}),
                       BothBuildValues()),
    BuildAndCaseNames<FaultCase>([](const ::testing::TestParamInfo<FaultCase>& param) {
        std::string name = std::string(param.param.Name) + "_" + std::to_string(param.index);
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    }));

TEST_P(CopyScenario, AnExistingCopyIsKeptWhenTheAnswerIsNo) {
    pc_.WriteHostFile('C', "DATA/ONE.TXT", "new");
    pc_.WriteHostFile('A', "ONE.TXT", "old");
    InstallWith({Used("\\", "ROOT", "TXT")});
    pc_.Keys(Options("c:\\data") + "{Alt+A}{Alt+Y}Y{Screen}N{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(Shot(0), "A:\\ONE.TXT already exists.  Overwrite? Y/N");
    EXPECT_EQ(Line(Shot(0), 3), "C:\\DATA\\ONE.TXT -- copying....");
    EXPECT_EQ(Host('A', "ONE.TXT"), "old");
    EXPECT_EQ(Line(Shot(1), 3), "C:\\DATA\\ONE.TXT -- not copied");
    ExpectMessage(Shot(1), DoneWithError);
}

TEST_P(CopyScenario, LongPathsAreCutAndFilesFromTheTwentySecondOnScrollTheWindow) {
    // A directory of 54 characters, the most the form keeps, and names of 12.
    std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFF";
    std::set<std::string> names;
    for (int i = 0; i < 23; ++i) {
        std::string name = "N" + std::to_string(1000100 + i) + ".TXT";
        names.insert(name);
        pc_.WriteHostFile('C', deep + "/" + name, "x");
    }
    InstallWith({Used("\\", "ROOT", "TXT")});
    std::string dir = "c:\\" + deep;
    std::replace(dir.begin(), dir.end(), '/', '\\');
    pc_.Keys(Options(dir) + "{Alt+A}{Alt+F}Y{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_TRUE(Files('C', deep).empty());
    // Each line is path and suffix, 79 characters, cut to 25, " ... " and the last 48.
    std::set<std::string> shown;
    for (int row = 3; row <= 23; ++row) {
        std::string line = Line(Shot(0), row);
        ASSERT_EQ(line.size(), 78u) << row;
        EXPECT_EQ(line.substr(0, 54), "C:\\AAAAAAAA\\BBBBBBBB\\CCCC ... DDDDDDD\\EEEEEEEE\\FFFFFF\\") << row;
        EXPECT_EQ(line.substr(66), " -- deleted!") << row;
        shown.insert(line.substr(54, 12));
    }
    // The first two scrolled away; the last one is on row 23.
    EXPECT_EQ(shown.size(), 21u);
    for (const std::string& name : shown) EXPECT_EQ(names.count(name), 1u) << name;
}

INSTANTIATE_TEST_SUITE_P(Builds, CopyScenario, BothBuildValues(), BuildName);

}  // namespace
