// KuDir.SAV through the PC: the save of the list as text records, the load into the list and the
// monitor's table under the monitor's lock, the capacity message and the file message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/viewer/viewer_support.h"
#include "viewer/saved_record.h"

namespace {

using namespace ku::test;
using ku::DirEntry;
using ku::ResidentHeader;

constexpr const char* CapacityMessage = "Done; however, one or more saved entries at the end could not be loaded";

std::string Record(const DirEntry& entry, int number) {
    char out[ku::viewer::SavedRecordRoom];
    uint16_t n = ku::viewer::FormatSavedRecord(entry, uint16_t(number), " 1.02", out);
    return std::string(out, n);
}

std::string File(const std::vector<DirEntry>& entries) {
    std::string bytes;
    for (size_t i = 0; i < entries.size(); ++i) bytes += Record(entries[i], int(i + 1));
    return bytes;
}

class SavedDirectoryTest : public ViewerTest {
protected:
    // Reads the monitor's header and table at snapshot `index`, while the viewer still runs.
    void TableAt(size_t index) {
        pc_.AtScreen(index, [this] {
            header_ = ReadHeader(pc_);
            table_ = ReadTable(pc_);
        });
    }
    std::optional<std::string> Saved() { return pc_.ReadHostFile('C', "KUDIR.SAV"); }

    ResidentHeader header_{};
    std::vector<DirEntry> table_;
};

class SavedDirectoryScenario : public BothBuilds<SavedDirectoryTest> {};

TEST_P(SavedDirectoryScenario, TheSaveWritesOneRecordPerEntryInListOrder) {
    std::vector<DirEntry> entries{MakeEntry(0x03, 3, 6, 15, 14, 30, "EDIT", 'C', "\\DOS\\", "README", "TXT"),
                                  MakeEntry(0x04, 12, 1, 2, 8, 5, "", 'A', "\\", "GAME", "EXE")};
    InstallWith(entries);
    pc_.Keys("{Alt+F}{Alt+N}{Alt+A}{Alt+S}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Saved(), " 1.02   1 + + E +   12 +        01 02 08 05 A \\ GAME EXE\r\n"
                       " 1.02   2 R W + +    3 EDIT     06 15 14 30 C \\DOS\\ README TXT\r\n");
    // The save's "Working...." is gone and the pull-down closed.
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 11), std::string(11, '\xCD'));
    EXPECT_EQ(Row(Shot(0), 4).substr(36, 17), "C:\\DOS\\README.TXT");
}

TEST_P(SavedDirectoryScenario, SavingWithoutAMonitorReplacesTheFileWithAnEmptyOne) {
    pc_.WriteHostFile('C', "KUDIR.SAV", File(NumberedEntries(3)));
    pc_.Keys("x{Alt+A}{Alt+S}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Saved(), "");
}

// Save, clear, load: the monitor's table and the list come back in the saved order; the marks
// and the sort key are reset.
TEST_P(SavedDirectoryScenario, SaveClearLoadRoundTripThroughTheMonitor) {
    std::vector<DirEntry> entries = NumberedEntries(30);
    entries[4] = MakeEntry(0x0F, 9999, 12, 31, 23, 59, "ABCDEFGH", 'D', "\\" + std::string(64, 'Q') + "\\", "NAMENAME",
                           "EXT");  // the longest record
    entries[7] = MakeEntry(0x00, 7, 1, 1, 0, 0, "", 'C', "\\", "README", "");
    InstallWith(entries);
    std::vector<DirEntry> saved(entries.rbegin(), entries.rend());
    TableAt(1);
    TableAt(2);
    pc_.Keys("{Alt+F}{Alt+V}{Alt+A}{Alt+K}*{Esc}{Alt+A}{Alt+S}{Alt+A}{Alt+C}Y{Screen}{Alt+A}{Alt+L}Y{Screen}"
             "{Alt+F}{Screen}{Esc}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Saved()->size(), File(saved).size());
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 3), "   ");  // cleared
    ExpectEntries(table_, saved);
    EXPECT_EQ(header_.EntryCount, 30);
    EXPECT_EQ(header_.ViewerLock, 0);
    const ScreenState& loaded = Shot(1);
    EXPECT_EQ(Row(loaded, 3).substr(36, 16), "C:\\DATA\\F029.TXT");
    EXPECT_EQ(Row(loaded, 3)[35], ' ');  // the mark is gone
    EXPECT_EQ(Row(loaded, 24).substr(1, 11), std::string(11, '\xCD'));
    EXPECT_EQ(Row(Shot(2), 2).substr(12, 26), "Sort (current choice =   )");
}

TEST_P(SavedDirectoryScenario, AfterALoadTheMonitorGoesOnFromTheLoadedRecords) {
    std::vector<DirEntry> entries = NumberedEntries(3);
    pc_.WriteHostFile('C', "KUDIR.SAV", File(entries));
    InstallWith({});
    pc_.Keys("{Alt+A}{Alt+L}Y{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    // The exit's KuDir.CFG is the first access recorded after the load.
    std::vector<DirEntry> table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 4u);
    ExpectEntries({table.begin(), table.begin() + 3}, entries);
    EXPECT_EQ(std::string(table[3].FileName, 5), "KUDIR");
    EXPECT_EQ(std::string(table[3].Extension, 3), "CFG");
}

TEST_P(SavedDirectoryScenario, AHundredAndFiftyRecordsIntoAHundredSlots) {
    std::vector<DirEntry> entries = NumberedEntries(150);
    pc_.WriteHostFile('C', "KUDIR.SAV", File(entries));
    InstallWith({}, "100");
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{End}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    ExpectEntries(table_, {entries.begin(), entries.begin() + 100});
    const ScreenState& s = Shot(0);
    EXPECT_EQ(Row(s, 24).substr(1, 71), CapacityMessage);
    EXPECT_EQ(Row(s, 3).substr(36, 16), "C:\\DATA\\F000.TXT");  // the list is redrawn under it
    EXPECT_EQ(Row(Shot(1), 23).substr(1, 3), "100");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 11), std::string(11, '\xCD'));
}

TEST_P(SavedDirectoryScenario, ExactlyAsManyRecordsAsSlotsGiveNoMessage) {
    pc_.WriteHostFile('C', "KUDIR.SAV", File(NumberedEntries(10)));
    InstallWith({}, "10");
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(table_.size(), 10u);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 11), std::string(11, '\xCD'));
}

TEST_P(SavedDirectoryScenario, AnEmptyFileLoadsAnEmptyDirectory) {
    pc_.WriteHostFile('C', "KUDIR.SAV", "");
    InstallWith(NumberedEntries(5));
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(header_.EntryCount, 0);
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 3), "   ");
}

TEST_P(SavedDirectoryScenario, NoAnswerOrNoFileChangesNothing) {
    std::vector<DirEntry> entries = NumberedEntries(5);
    InstallWith(entries);
    TableAt(1);
    pc_.Keys("{Alt+A}{Alt+L}N{Alt+A}{Alt+L}Y{Screen}{Down}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 31), "Cannot open file - C:\\KuDir.SAV");
    EXPECT_EQ(Attr(Shot(0), 24, 1), 0x4F);
    ExpectEntries(table_, entries);
    EXPECT_EQ(Row(Shot(1), 7).substr(1, 3), "  5");
}

TEST_P(SavedDirectoryScenario, ALongFileNameIsShortenedInTheMessage) {
    std::string dirs = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF";
    pc_.WriteHostFile('C', dirs + "/X.TXT", "x");
    pc_.dos().files().drives().ByLetter('C')->Current() = {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC",
                                                           "DDDDDDDD", "EEEEEEEE", "FFFFFFFF"};
    InstallWith(NumberedEntries(2));
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    std::string full = "Cannot open file - C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\KuDir.SAV";
    std::string shown = full.substr(0, 45) + " ... " + full.substr(full.size() - 28);
    ASSERT_EQ(shown.size(), 78u);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 78), shown);
}

TEST_P(SavedDirectoryScenario, ABusyMonitorRefusesTheLoad) {
    std::vector<DirEntry> entries = NumberedEntries(4);
    pc_.WriteHostFile('C', "KUDIR.SAV", File(NumberedEntries(2)));
    InstallWith(entries);
    // The monitor is recording (and, with the lock the fixture holds, stays so).
    SetMonitorWord(offsetof(ResidentHeader, MonitorBusy), 1);
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 37), "In-memory directory in use; try later");
    ExpectEntries(table_, entries);
    EXPECT_EQ(Row(Shot(0), 6).substr(1, 3), "  4");
}

TEST_P(SavedDirectoryScenario, RecordsWrittenByHandAreReadColumnByColumn) {
    std::string file = std::string(" 1.02   1 R W E O 1234 PROG     02 03 04 05 C \\A\\ B C\r\n") +
                       " x.xx 999 R + + +   42 +        11 12 13 14 D + + +\r\n";
    pc_.WriteHostFile('C', "KUDIR.SAV", file);
    InstallWith({});
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    ASSERT_EQ(table_.size(), 2u);
    ExpectEntries({table_[0]}, {MakeEntry(0x0F, 1234, 2, 3, 4, 5, "PROG", 'C', "\\A\\", "B", "C")});
    ExpectEntries({table_[1]}, {MakeEntry(0x01, 42, 11, 12, 13, 14, "", 'D', "", "", "")});
}

// A file edited on a system whose lines end with LF alone loads as its CR LF form does.
TEST_P(SavedDirectoryScenario, AFileWithBareLineFeedsLoadsLikeItsCrLfForm) {
    std::vector<DirEntry> entries = NumberedEntries(40);
    std::string bytes = File(entries);
    std::string bare;
    for (char c : bytes)
        if (c != '\r') bare += c;
    pc_.WriteHostFile('C', "KUDIR.SAV", bare);
    InstallWith({});
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    ExpectEntries(table_, entries);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 11), std::string(11, '\xCD'));
}

// A file that is not a saved directory, or a damaged one, is refused whole: the message names the
// first line that is no record, and the list and the monitor's table stay as they were.
struct BadFile {
    const char* Name;
    std::string Bytes;
    int Line;
};

std::string Good(int count) { return File(NumberedEntries(count)); }

class BadSavedFileTest : public BothBuildsWith<SavedDirectoryTest, BadFile> {};

TEST_P(BadSavedFileTest, LeavesTheListAndTheTableAsTheyWere) {
    const BadFile& c = Param();
    std::vector<DirEntry> entries = NumberedEntries(5);
    for (DirEntry& e : entries) e.Drive = 'E';
    pc_.WriteHostFile('C', "KUDIR.SAV", c.Bytes);
    InstallWith(entries, "100");
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+L}Y{Screen}{Down}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    std::string message = "KuDir.SAV line " + std::to_string(c.Line) + " is not a record; nothing loaded";
    EXPECT_EQ(Row(Shot(0), 24).substr(1, message.size()), message) << c.Name;
    EXPECT_EQ(Attr(Shot(0), 24, 1), 0x4F);
    EXPECT_EQ(header_.ViewerLock, 0);  // the load let go of its lock
    ExpectEntries(table_, entries);
    EXPECT_EQ(Row(Shot(1), 3).substr(36, 16), "E:\\DATA\\F000.TXT") << c.Name;
    EXPECT_EQ(Row(Shot(1), 7).substr(1, 3), "  5");
}

std::string Binary() {
    std::string bytes;
    for (int i = 0; i < 600; ++i) bytes.push_back(char((i * 37 + 11) % 251));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSavedFileTest,
    ::testing::Combine(
        ::testing::Values(
            BadFile{"GarbageBytes", Binary(), 1}, BadFile{"PlainText", "Dear user,\r\nthis is not a directory.\r\n", 1},
            BadFile{"Month74OnLine3",
                    Good(2) + Record(MakeEntry(0x01, 1, 74, 5, 10, 0, "EDIT", 'C', "\\", "A", "B"), 3) + Good(2), 3},
            BadFile{"ALetterInTheCount", Good(4) + " 1.02   5 R + + +   1x EDIT     03 05 10 00 C \\ A B\r\n", 5},
            BadFile{"ATruncatedLastLine", Good(3) + Good(1).substr(0, 30), 4},
            BadFile{"ANameOfNineCharacters",
                    Good(1) + " 1.02   2 R + + +    1 EDIT     03 05 10 00 C \\ ABCDEFGHI B\r\n", 2},
            BadFile{"ALineTooLong", Good(1) + Good(1).substr(0, 60) + std::string(70, 'N') + "\r\n" + Good(1), 2},
            BadFile{"AnEmptyLineInside", Good(2) + "\r\n" + Good(2), 3},
            // A bad line after more records than the table holds still refuses the file.
            BadFile{"BadAfterTheCapacity", Good(120) + "junk\r\n", 121}),
        BothBuildValues()),
    BuildAndCaseNames<BadFile>([](const ::testing::TestParamInfo<BadFile>& param_info) {
        return std::string(param_info.param.Name);
    }));

// The save's own files as the monitor records them: the saved file once, for reading and writing,
// and no temporary file.
TEST_P(SavedDirectoryScenario, TheMonitorRecordsTheSavedFileItselfAndNoTemporaryFile) {
    std::vector<DirEntry> entries = NumberedEntries(3);
    pc_.WriteHostFile('C', "KUDIR.SAV", File(entries));
    InstallWith({});
    // The load lets go of the fixture's lock; from then on the monitor records.
    pc_.Keys("{Alt+A}{Alt+L}Y{Alt+A}{Alt+S}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    std::vector<DirEntry> table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 5u);
    ExpectEntries({table.begin(), table.begin() + 3}, entries);
    EXPECT_EQ(std::string(table[3].FileName, 8), std::string("KUDIR\0\0\0", 8));
    EXPECT_EQ(std::string(table[3].Extension, 3), "SAV");
    EXPECT_EQ(table[3].AccessFlags, 0x03);
    EXPECT_EQ(table[3].UsageCount, 1);
    EXPECT_EQ(std::string(table[4].Extension, 3), "CFG");
    EXPECT_EQ(Saved(), File(entries));
}

TEST_P(SavedDirectoryScenario, AWriteThatComesUpShortRemovesThePartialFile) {
    pc_.MapDrive('D', TestDrive{.SizeLimit = 300});
    pc_.dos().files().drives().SetDefault(3);
    InstallWith(NumberedEntries(20));
    pc_.Keys("{Alt+A}{Alt+S}{Screen}{Esc}Y{Screen}x");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 31), "Cannot open file - D:\\KuDir.SAV");
    EXPECT_FALSE(pc_.ReadHostFile('D', "KUDIR.SAV").has_value());
}

TEST_P(SavedDirectoryScenario, ACreateOnAWriteProtectedDisketteIsAskedAgainAfterYesAndReportedAfterNo) {
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    pc_.dos().files().drives().SetDefault(0);
    pc_.Faults('A').WriteProtected = true;
    InstallWith(NumberedEntries(2));
    pc_.Keys("{Alt+A}{Alt+S}{Screen}Y{Screen}N{Screen}{Esc}Y{Screen}N{Screen}x");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 54), "Cannot open file. Diskette write-protected. Retry? Y/N");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 54), "Cannot open file. Diskette write-protected. Retry? Y/N");
    EXPECT_EQ(Row(Shot(2), 24).substr(1, 31), "Cannot open file - A:\\KuDir.SAV");
    EXPECT_FALSE(pc_.ReadHostFile('A', "KUDIR.SAV").has_value());
}

INSTANTIATE_TEST_SUITE_P(Builds, SavedDirectoryScenario, BothBuildValues(), BuildName);

}  // namespace
