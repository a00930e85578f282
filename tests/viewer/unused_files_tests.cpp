// Which files of the comparison directory count as unused: the directory in every spelling DOS
// accepts means the files the monitor recorded under their canonical names, so the delete and
// the delete BAT file spare the used ones; a directory DOS does not know touches nothing; and
// while the monitor's table is full nothing is deleted, since what was used since looks unused.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;

constexpr const char* NothingFound = "Cannot find a file in your directory";
constexpr const char* FullNothingDeleted = "In-memory directory full; files used since may look unused. Nothing deleted";
constexpr const char* FullNoBat = "In-memory directory full; files used since may look unused. No BAT written";

DirEntry Used(char drive, const std::string& directory) {
    return MakeEntry(0x01, 1, 3, 5, 10, 0, "EDIT", drive, directory, "USED", "TXT");
}

class UnusedFilesTest : public ViewerTest {
protected:
    // C:\DOCS, C:\CAFÉ (É is 90h in code page 437) and D:\DOCS each hold a used and an unused
    // file; D's current directory is \DOCS.
    void SetUp() override {
        ViewerTest::SetUp();
        pc_.MapDrive('A', TestDrive{.Floppy = true});
        pc_.MapDrive('D', TestDrive{});
        for (const auto& [drive, folder] : {std::pair{'C', "DOCS"}, {'C', "CAF\xC3\x89"}, {'D', "DOCS"}}) {
            pc_.WriteHostFile(drive, std::string(folder) + "/USED.TXT", "used");
            pc_.WriteHostFile(drive, std::string(folder) + "/OLD.TXT", "old");
        }
        pc_.dos().files().drives().ByLetter('D')->Current() = {"DOCS"};
    }
    void InstallUsed(int others = 0, const std::string& capacity = "700") {
        std::vector<DirEntry> entries{Used('C', "\\DOCS\\"), Used('C', "\\CAF\x90\\"), Used('D', "\\DOCS\\")};
        for (int i = 0; i < others; ++i) entries.push_back(NumberedEntry(i));
        InstallWith(entries, capacity);
    }
    // KuDir.CFG in the start directory (C:\ or C:\`current`), with the comparison directory as it
    // would be typed there; the other options keep their defaults.
    void Configure(const std::string& directory, const std::string& current = "") {
        start_ = current.empty() ? "" : current + "/";
        if (!current.empty()) pc_.dos().files().drives().ByLetter('C')->Current() = {current};
        pc_.WriteHostFile('C', start_ + "KUDIR.CFG", "Version  1.02\r\n" + directory + "\r\n");
    }
    std::set<std::string> Files(char drive, const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(pc_.HostFolder(drive) + "/" + folder))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string Bat(const std::string& name) { return pc_.ReadHostFile('C', start_ + name).value_or("<none>"); }
    static std::string Message(const ScreenState& s, size_t length) { return Row(s, 24).substr(1, length); }

    std::string start_;
};

class UnusedFilesScenario : public BothBuilds<UnusedFilesTest> {};

struct Spelling {
    const char* Typed;      // the comparison directory as the user wrote it
    const char* Current;    // C's current directory when the viewer starts ("" for the root)
    char Drive;             // where the directory lies...
    const char* Folder;     // ...in the host's names
    const char* Canonical;  // and its name as DOS gives it
};

class SpellingTest : public BothBuildsWith<UnusedFilesTest, Spelling> {};

TEST_P(SpellingTest, OnlyTheUnusedFileIsDeletedAndListedInTheDeleteBatFile) {
    const Spelling& c = Param();
    InstallUsed();
    Configure(c.Typed, c.Current);
    pc_.Keys("{Alt+A}{Alt+D}{Alt+A}{Alt+F}{Screen}Yx{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Bat("KUDELUN.BAT"), std::string("del ") + c.Canonical + "OLD.TXT\r\n");
    EXPECT_EQ(Files(c.Drive, c.Folder), (std::set<std::string>{"USED.TXT"}));
    // The question names the directory as the user wrote it.
    std::string question = std::string("Deleting unused files in ") + c.Typed + "  Continue? Y/N";
    EXPECT_EQ(Message(Shot(0), question.size()), question);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SpellingTest,
    ::testing::Combine(
        ::testing::Values(
            Spelling{"C:\\DOCS", "", 'C', "DOCS", "C:\\DOCS\\"}, Spelling{"c:\\docs", "", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"C:\\DOCS\\..\\DOCS", "", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"C:\\DOCS\\.", "", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"C:\\.\\DOCS", "", 'C', "DOCS", "C:\\DOCS\\"}, Spelling{"C:/DOCS", "", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"C:\\DOCS.", "", 'C', "DOCS", "C:\\DOCS\\"}, Spelling{"\\DOCS", "", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"DOCS", "", 'C', "DOCS", "C:\\DOCS\\"}, Spelling{"C:DOCS", "", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"C:..\\DOCS", "KU", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"..\\docs\\", "KU", 'C', "DOCS", "C:\\DOCS\\"},
            Spelling{"C:\\CAF\x82", "", 'C', "CAF\xC3\x89", "C:\\CAF\x90\\"},
            Spelling{"D:", "", 'D', "DOCS", "D:\\DOCS\\"}, Spelling{"d:.", "", 'D', "DOCS", "D:\\DOCS\\"}),
        BothBuildValues()),
    BuildAndCaseNames<Spelling>());

class UnknownDirectoryTest : public BothBuildsWith<UnusedFilesTest, const char*> {};

TEST_P(UnknownDirectoryTest, SaysSoAndTouchesNothing) {
    InstallUsed();
    Configure(Param());
    pc_.Keys("{Alt+A}{Alt+D}{Screen}{Alt+A}{Alt+F}Y{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Message(Shot(0), 36), NothingFound);
    EXPECT_EQ(Message(Shot(1), 36), NothingFound);
    EXPECT_EQ(Bat("KUDELUN.BAT"), "");
    EXPECT_EQ(Files('C', "DOCS"), (std::set<std::string>{"OLD.TXT", "USED.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, UnknownDirectoryTest,
                         ::testing::Combine(::testing::Values("C:\\NOWHERE", "Q:\\DOCS", "C:\\DOCS\\OLD.TXT"),
                                            BothBuildValues()),
                         BuildAndCaseNames<const char*>());

struct FullCase {
    const char* Name;
    int Others;           // records besides the three used files, in a table of 10
    const char* Keys;     // before the delete
    bool Refused;
};

class FullTableTest : public BothBuildsWith<UnusedFilesTest, FullCase> {};

TEST_P(FullTableTest, NothingIsDeletedWhileTheTableIsFull) {
    const FullCase& c = Param();
    InstallUsed(c.Others, "10");
    Configure("C:\\DOCS");
    pc_.Keys(std::string(c.Keys) + "{Alt+A}{Alt+F}{Screen}Yx{Alt+A}{Alt+D}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    if (c.Refused) {
        EXPECT_EQ(Message(Shot(0), 76), std::string(FullNothingDeleted) + "\xCD");
        EXPECT_EQ(Attr(Shot(0), 24, 1), 0x4F);
        EXPECT_EQ(Message(Shot(1), 75), std::string(FullNoBat) + "\xCD");
        EXPECT_EQ(Files('C', "DOCS"), (std::set<std::string>{"OLD.TXT", "USED.TXT"}));
        EXPECT_EQ(Bat("KUDELUN.BAT"), "<none>");
    } else {
        EXPECT_EQ(Message(Shot(0), 24), "Deleting unused files in");
        EXPECT_EQ(Files('C', "DOCS"), (std::set<std::string>{"USED.TXT"}));
        EXPECT_EQ(Bat("KUDELUN.BAT"), "");  // nothing unused is left to list
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullTableTest,
    ::testing::Combine(::testing::Values(FullCase{"Full", 7, "", true}, FullCase{"OneSlotFree", 6, "", false},
                                         // The accesses lost while it was full stay lost when entries go.
                                         FullCase{"FullThenEliminated", 7,
                                                  "{Alt+A}{Alt+K}{Ctrl+End}*{Esc}{Alt+A}{Alt+I}Y", true}),
                       BothBuildValues()),
    BuildAndCaseNames<FullCase>([](const auto& test_case) { return std::string(test_case.param.Name); }));

TEST_P(UnusedFilesScenario, AFullTableStillLetsTheUnusedFilesBeCopied) {
    InstallUsed(7, "10");
    Configure("C:\\DOCS");
    pc_.Keys("{Alt+A}{Alt+N}{Alt+A}{Alt+U}{Alt+A}{Alt+Y}Y{Screen}x{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Message(Shot(0), 30), "Done!  Press a key to continue");
    EXPECT_EQ(pc_.ReadHostFile('A', "OLD.TXT"), "old");
    EXPECT_FALSE(pc_.ReadHostFile('A', "USED.TXT").has_value());
    EXPECT_EQ(Bat("KUCOPUN.BAT"), "copy C:\\DOCS\\OLD.TXT a:\r\n");
    EXPECT_EQ(Bat("KUCOPUS.BAT").substr(0, 25), "copy C:\\DOCS\\USED.TXT a:\r");
}

INSTANTIATE_TEST_SUITE_P(Builds, UnusedFilesScenario, BothBuildValues(), BuildName);

}  // namespace
