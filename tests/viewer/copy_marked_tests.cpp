#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;

constexpr const char* Done = "Done!  Press a key to continue";
constexpr const char* DoneWithError = "Done; however, an error was detected during copying!  Press a key to continue";

DirEntry Used(const std::string& directory, const std::string& name) {
    return MakeEntry(0x01, 1, 3, 5, 10, 0, "EDIT", 'C', directory, name, "TXT");
}

class CopyMarkedTest : public ViewerTest {
protected:
    std::set<std::string> Diskette() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(pc_.HostFolder('A'))) names.insert(e.path().filename().string());
        return names;
    }
    static std::string Message(const ScreenState& s, size_t n) { return Row(s, 24).substr(1, n); }
    static char Mark(const ScreenState& s, int row) { return Row(s, row)[35]; }
    // Marking mode: "*" on the first `count` entries.
    static std::string MarkFirst(int count) {
        std::string keys = "{Alt+A}{Alt+K}";
        for (int i = 0; i < count; ++i) keys += "*";
        return keys + "{Esc}";
    }
};

class CopyMarkedScenario : public BothBuilds<CopyMarkedTest> {};

TEST_P(CopyMarkedScenario, MarkedFilesGoToTheRootOfTheDisketteAndTheirMarksBecomeHashes) {
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    pc_.WriteHostFile('C', "DATA/ONE.TXT", "one");
    pc_.WriteHostFile('C', "DATA/TWO.TXT", "two");
    pc_.WriteHostFile('C', "DATA/SKIP.TXT", "skip");
    InstallWith({Used("\\DATA\\", "ONE"), Used("\\DATA\\", "SKIP"), Used("\\DATA\\", "TWO")});
    // Marks on entries 1 and 3.
    pc_.Keys("{Alt+A}{Alt+K}*{Down}*{Esc}{Alt+A}{Alt+A}{Screen}Y{Screen}x{Screen}{Alt+A}{Alt+A}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Message(Shot(0), 54), "Insert formatted diskette in drive \"a\".  Continue? Y/N");
    EXPECT_EQ(Row(Shot(1), 3).substr(1, 36), "a:\\ONE.TXT -- created successfully! ");
    EXPECT_EQ(Row(Shot(1), 4).substr(1, 36), "a:\\TWO.TXT -- created successfully! ");
    EXPECT_EQ(Message(Shot(1), 30), Done);
    EXPECT_EQ(Diskette(), (std::set<std::string>{"ONE.TXT", "TWO.TXT"}));
    EXPECT_EQ(*pc_.ReadHostFile('A', "TWO.TXT"), "two");
    EXPECT_EQ(Mark(Shot(2), 3), '#');
    EXPECT_EQ(Mark(Shot(2), 4), ' ');
    EXPECT_EQ(Mark(Shot(2), 5), '#');
    // No "*" is left: the command does nothing, not even ask.
    EXPECT_NE(Message(Shot(3), 20), "Insert formatted dis");
}

TEST_P(CopyMarkedScenario, TheSameNameFromTwoDirectoriesAsksAndNoStillHandlesBoth) {
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    pc_.WriteHostFile('C', "DATA/ONE.TXT", "data");
    pc_.WriteHostFile('C', "OTHER/ONE.TXT", "other");
    InstallWith({Used("\\DATA\\", "ONE"), Used("\\OTHER\\", "ONE")});
    pc_.Keys(MarkFirst(2) + "{Alt+A}{Alt+A}Y{Screen}N{Screen}x{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Message(Shot(0), 42), "a:\\ONE.TXT already exists.  Overwrite? Y/N");
    EXPECT_EQ(*pc_.ReadHostFile('A', "ONE.TXT"), "data");
    EXPECT_EQ(Row(Shot(1), 4).substr(1, 28), "C:\\OTHER\\ONE.TXT -- not copi");
    EXPECT_EQ(Message(Shot(1), 77), DoneWithError);
    EXPECT_EQ(Mark(Shot(2), 3), '#');
    EXPECT_EQ(Mark(Shot(2), 4), '#');
}

TEST_P(CopyMarkedScenario, AFullDisketteIsReplacedAndTheThirdFileCopiedOntoTheNewOne) {
    pc_.MapDrive('A', TestDrive{.Floppy = true, .SizeLimit = 7000});
    for (const char* name : {"ONE", "TWO", "THREE"}) pc_.WriteHostFile('C', std::string("DATA/") + name + ".TXT", std::string(3000, name[1]));
    InstallWith({Used("\\DATA\\", "ONE"), Used("\\DATA\\", "TWO"), Used("\\DATA\\", "THREE")});
    int screens = 0;
    pc_.OnScreen([&] {
        if (++screens == 1)
            for (const auto& e : std::filesystem::directory_iterator(pc_.HostFolder('A'))) std::filesystem::remove(e.path());
    });
    pc_.Keys(MarkFirst(3) + "{Alt+A}{Alt+A}Y{Screen}Y{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Message(Shot(0), 55), "Diskette full--replace it. Could not write a:\\THREE.TXT");
    EXPECT_EQ(Diskette(), (std::set<std::string>{"THREE.TXT"}));
    EXPECT_EQ(pc_.ReadHostFile('A', "THREE.TXT")->size(), 3000u);
    EXPECT_EQ(Message(Shot(1), 30), Done);
}

TEST_P(CopyMarkedScenario, AFileGoneSinceItWasRecordedCannotBeOpened) {
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    pc_.WriteHostFile('C', "DATA/TWO.TXT", "two");
    InstallWith({Used("\\DATA\\", "GONE"), Used("\\DATA\\", "TWO")});
    pc_.Keys(MarkFirst(2) + "{Alt+A}{Alt+A}Y{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 37), "C:\\DATA\\GONE.TXT -- Cannot open file ");
    EXPECT_EQ(Message(Shot(0), 77), DoneWithError);
    EXPECT_EQ(Diskette(), (std::set<std::string>{"TWO.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(Builds, CopyMarkedScenario, BothBuildValues(), BuildName);

}  // namespace
