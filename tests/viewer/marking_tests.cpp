// Marking mode (the cursor in the mark column and its keys) and the elimination of the marked
// entries from the list and the monitor's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/memory_blocks.h"
#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;
using ku::ResidentHeader;

constexpr const char* MarkingMessage = "Marking mode:  \"*\" to mark/unmark; ESC to end marking";

class MarkingTest : public ViewerTest {
protected:
    // The marks of the entry lines on screen, rows 3 to 23, as one string.
    static std::string Marks(const ScreenState& s, int rows = 21) {
        std::string marks;
        for (int row = 3; row < 3 + rows; ++row) marks += Row(s, row)[35];
        return marks;
    }
    static std::string Number(const ScreenState& s, int row) { return Row(s, row).substr(1, 3); }
};

class MarkingScenario : public BothBuilds<MarkingTest> {};

TEST_P(MarkingScenario, TheHeadingTheMessageAndTheCursorComeAndGo) {
    InstallWith(NumberedEntries(5));
    pc_.Keys("{Alt+A}{Alt+K}{Screen}{Esc}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    const ScreenState& on = Shot(0);
    EXPECT_EQ(Row(on, 2)[35], '*');
    EXPECT_EQ(Attr(on, 2, 35), 0x1F);
    EXPECT_EQ(Row(on, 24).substr(1, 53), MarkingMessage);
    EXPECT_EQ(Attr(on, 24, 1), 0x4F);
    EXPECT_FALSE(on.CursorHidden());
    EXPECT_EQ(on.CursorShape, 0x0007);
    EXPECT_EQ(on.CursorRow, 3);
    EXPECT_EQ(on.CursorColumn, 35);
    // The Action pull-down was closed before marking began.
    EXPECT_EQ(Row(on, 4).substr(1, 3), "  2");
    const ScreenState& off = Shot(1);
    EXPECT_EQ(uint8_t(Row(off, 2)[35]), 0xCD);
    EXPECT_EQ(Row(off, 24).substr(1, 78), std::string(78, '\xCD'));
    EXPECT_TRUE(off.CursorHidden());
}

TEST_P(MarkingScenario, StarMarksAndMovesDownAndTheLastEntryKeepsTheCursor) {
    InstallWith(NumberedEntries(4));
    pc_.Keys("{Alt+A}{Alt+K}*{Down}**{Screen}*{Screen}{Up}*{Screen}{Esc}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Marks(Shot(0), 4), "* **");
    EXPECT_EQ(Shot(0).CursorRow, 6);
    EXPECT_EQ(Marks(Shot(1), 4), "* * ");  // "*" on a marked entry unmarks it
    EXPECT_EQ(Shot(1).CursorRow, 6);
    EXPECT_EQ(Marks(Shot(2), 4), "*   ");
}

// Where the cursor stands after each key, by entry number and screen row.
struct MoveCase {
    const char* Name;
    int Entries;
    const char* Keys;
    int Row;
    const char* Number;  // the entry on the cursor's row
    const char* FirstNumber;  // the entry on row 3
};

class MarkingMoves : public BothBuildsWith<MarkingTest, MoveCase> {};

TEST_P(MarkingMoves, TheCursorStandsOnTheEntry) {
    const MoveCase& c = Param();
    InstallWith(NumberedEntries(c.Entries));
    pc_.Keys(std::string("{Alt+A}{Alt+K}") + c.Keys + "{Screen}{Esc}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(s.CursorRow, c.Row) << c.Name;
    EXPECT_EQ(s.CursorColumn, 35) << c.Name;
    EXPECT_FALSE(s.CursorHidden()) << c.Name;
    EXPECT_EQ(Number(s, c.Row), c.Number) << c.Name;
    EXPECT_EQ(Number(s, 3), c.FirstNumber) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MarkingMoves,
    ::testing::Combine(
        ::testing::Values(MoveCase{"EndWithTen", 10, "{End}", 12, " 10", "  1"},
                          MoveCase{"CtrlEndWithTen", 10, "{Ctrl+End}", 12, " 10", "  1"},
                          MoveCase{"HomeAfterDown", 10, "{Down}{Down}{Home}", 3, "  1", "  1"},
                          MoveCase{"DownPastTheLast", 3, "{Down}{Down}{Down}{Enter}{Tab}", 5, "  3", "  1"},
                          MoveCase{"UpAtTheTop", 3, "{Up}{Shift+Tab}", 3, "  1", "  1"},
                          MoveCase{"EnterAndTabMoveDown", 5, "{Enter}{Tab}", 5, "  3", "  1"},
                          MoveCase{"DownOnTheLastRowScrolls", 30, "{End}{Down}{Down}", 23, " 23", "  3"},
                          MoveCase{"UpOnTheFirstRowScrollsBack", 30, "{End}{Down}{Down}{Home}{Up}", 3, "  2", "  2"},
                          MoveCase{"PgDnScrollsWhatIsLeft", 30, "{PgDn}", 3, " 10", " 10"},
                          MoveCase{"PgDnOnTheLastPage", 30, "{PgDn}{PgDn}", 23, " 30", " 10"},
                          MoveCase{"PgUpKeepsTheRow", 30, "{PgDn}{PgDn}{PgUp}", 23, " 21", "  1"},
                          MoveCase{"PgUpOnTheFirstPage", 30, "{Down}{Down}{PgUp}", 3, "  1", "  1"},
                          MoveCase{"PgDnWithinOnePage", 8, "{PgDn}", 10, "  8", "  1"},
                          MoveCase{"CtrlEndWithThirty", 30, "{Ctrl+End}", 23, " 30", " 10"},
                          MoveCase{"CtrlHomeAfterScrolling", 30, "{Ctrl+End}{Ctrl+Home}", 3, "  1", "  1"}),
        BothBuildValues()),
    BuildAndCaseNames<MoveCase>([](const ::testing::TestParamInfo<MoveCase>& param_info) {
        return std::string(param_info.param.Name);
    }));

TEST_P(MarkingScenario, APageRedrawPutsBackTheMenuNameTheHeadingAndTheMessage) {
    InstallWith(NumberedEntries(30));
    pc_.Keys("{Alt+A}{Alt+K}*{Ctrl+End}{Screen}{Ctrl+PgUp}{Screen}{Esc}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    for (const ScreenState& s : pc_.States()) {
        EXPECT_EQ(Row(s, 0).substr(0, 6), "Action");
        EXPECT_EQ(Attr(s, 0, 1), 0x34);
        EXPECT_EQ(Attr(s, 0, 11), 0x30);  // the F of Format is not a hot letter now
        EXPECT_EQ(Row(s, 2)[35], '*');
        EXPECT_EQ(Row(s, 24).substr(1, 53), MarkingMessage);
    }
    EXPECT_EQ(Row(Shot(1), 3)[35], '*');
}

TEST_P(MarkingScenario, MarksTravelWithTheirEntriesThroughSortAndInvert) {
    InstallWith(NumberedEntries(5));
    pc_.Keys("{Alt+A}{Alt+K}*{Down}*{Esc}{Alt+F}{Alt+V}{Screen}{Alt+F}{Alt+N}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Marks(Shot(0), 5), "  * *");
    EXPECT_EQ(Row(Shot(0), 7).substr(36, 16), "C:\\DATA\\F000.TXT");
    EXPECT_EQ(Marks(Shot(1), 5), "* *  ");
}

// Elimination.
class EliminationTest : public MarkingTest {
protected:
    // Reads the monitor's header and table at snapshot `index`, while the viewer still runs.
    void TableAt(size_t index) {
        pc_.AtScreen(index, [this] {
            header_ = ReadHeader(pc_);
            table_ = ReadTable(pc_);
        });
    }
    ResidentHeader header_{};
    std::vector<DirEntry> table_;
};

class EliminationScenario : public BothBuilds<EliminationTest> {};

TEST_P(EliminationScenario, TheUnmarkedEntriesStayInListOrderInBothCopies) {
    std::vector<DirEntry> entries = NumberedEntries(6);
    InstallWith(entries);
    TableAt(1);
    // Marks on entries 2 and 5; the list inverted first, so the monitor gets the new order.
    pc_.Keys("{Alt+F}{Alt+V}{Alt+A}{Alt+K}{Down}*{Down}{Down}*{Esc}{Alt+A}{Alt+I}{Screen}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 30), "Overwrite - Are you sure?  Y/N");
    EXPECT_EQ(Row(Shot(0), 6).substr(1, 20), "elIminate marked in-");  // the pull-down is still open
    ExpectEntries(table_, {entries[5], entries[3], entries[2], entries[0]});
    EXPECT_EQ(header_.ViewerLock, 0);
    const ScreenState& after = Shot(1);
    EXPECT_EQ(Row(after, 3).substr(36, 16), "C:\\DATA\\F005.TXT");
    EXPECT_EQ(Row(after, 6).substr(36, 16), "C:\\DATA\\F000.TXT");
    EXPECT_EQ(Number(after, 7), "   ");
    EXPECT_EQ(Marks(after, 4), "    ");
    EXPECT_EQ(Row(after, 24).substr(1, 11), std::string(11, '\xCD'));
}

TEST_P(EliminationScenario, EliminatingEverythingLeavesAnEmptyDirectory) {
    InstallWith(NumberedEntries(3));
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+K}***{Esc}{Alt+A}{Alt+I}Y{Screen}{Alt+A}{Alt+K}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(header_.EntryCount, 0);
    EXPECT_TRUE(table_.empty());
    EXPECT_EQ(Number(Shot(0), 3), "   ");
    // Marking mode on an empty list does nothing at all.
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 11), std::string(11, '\xCD'));
}

TEST_P(EliminationScenario, NoLeavesListMarksAndMonitorUnchanged) {
    std::vector<DirEntry> entries = NumberedEntries(3);
    InstallWith(entries);
    TableAt(0);
    pc_.Keys("{Alt+A}{Alt+K}*{Esc}{Alt+A}{Alt+I}N{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    ExpectEntries(table_, entries);
    EXPECT_EQ(Marks(Shot(0), 3), "*  ");
    EXPECT_EQ(Number(Shot(0), 5), "  3");
}

TEST_P(EliminationScenario, ABusyMonitorIsNotWritten) {
    InstallWith(NumberedEntries(3));
    SetMonitorWord(offsetof(ResidentHeader, ViewerLock), 0);
    TableAt(1);
    // The monitor is in the middle of recording when the question is answered.
    pc_.Keys("{Alt+A}{Alt+K}*{Esc}{Alt+A}{Alt+I}{Screen}Y{Screen}{Esc}Y");
    std::vector<DirEntry> before;
    pc_.AtScreen(0, [&] {
        before = ReadTable(pc_);
        SetMonitorWord(offsetof(ResidentHeader, MonitorBusy), 1);
    });
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 37), "In-memory directory in use; try later");
    ExpectEntries(table_, before);
    EXPECT_EQ(header_.ViewerLock, 0);
    EXPECT_EQ(Marks(Shot(1), 4), "*   ");
}

// The copy command turns the marks of the files it handled into "#": such an entry is unmarked for
// elimination and "*" marks it again.
TEST_P(EliminationScenario, HashMarkedEntriesStayAndStarMarksThemAgain) {
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    std::vector<DirEntry> entries;
    for (const char* name : {"ONE", "TWO", "SIX"}) {
        pc_.WriteHostFile('C', std::string("DATA/") + name + ".TXT", name);
        entries.push_back(MakeEntry(0x01, 1, 3, 5, 10, 0, "EDIT", 'C', "\\DATA\\", name, "TXT"));
    }
    InstallWith(entries);
    TableAt(1);
    pc_.Keys("{Alt+A}{Alt+K}***{Esc}{Alt+A}{Alt+A}Yx{Screen}{Alt+A}{Alt+K}*{Esc}{Alt+A}{Alt+I}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Marks(Shot(0), 3), "###");
    ExpectEntries(table_, {entries[1], entries[2]});
    EXPECT_EQ(Row(Shot(1), 3).substr(36, 16), "C:\\DATA\\TWO.TXT ");
    EXPECT_EQ(Marks(Shot(1), 2), "  ");
}

TEST_P(EliminationScenario, NothingMarkedDoesNothing) {
    InstallWith(NumberedEntries(3));
    pc_.Keys("{Alt+A}{Alt+I}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Number(Shot(0), 5), "  3");
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 11), std::string(11, '\xCD'));
}

TEST_P(EliminationScenario, NoMemoryForTheWorkBlockIsReported) {
    InstallWith(NumberedEntries(3));
    // Room for the viewer and its copy of a 700-record table, not for a second copy.
    uint16_t largest = 0;
    pc_.dos().blocks().Allocate(0xFFFF, 0, largest);
    ASSERT_TRUE(pc_.dos().blocks().Allocate(uint16_t(largest - ForViewer(0x1400 + 4069)), 8, largest).Ok());
    pc_.Keys("{Alt+A}{Alt+K}*{Esc}{Alt+A}{Alt+I}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 48), "Not enough memory to eliminate directory entries");
    EXPECT_EQ(Marks(Shot(0), 3), "*  ");
}

INSTANTIATE_TEST_SUITE_P(Builds, MarkingScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, EliminationScenario, BothBuildValues(), BuildName);

}  // namespace
