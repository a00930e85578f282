#include <gtest/gtest.h>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;
using ku::ResidentHeader;

class ListViewTest : public ViewerTest {
protected:
    // The entry line on a list row, without the blanks after it.
    static std::string Line(const ScreenState& s, int row) {
        std::string text = Row(s, row).substr(1, 78);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    static std::string Number(const ScreenState& s, int row) { return Row(s, row).substr(1, 3); }
};

class ListViewScenario : public BothBuilds<ListViewTest> {};

struct LineCase {
    DirEntry Entry;
    const char* Expected;
};

TEST_P(ListViewScenario, EntryLinesShowEveryFieldInItsPositions) {
    const LineCase cases[] = {
        {MakeEntry(0x01, 1, 3, 5, 10, 0, "EDIT", 'C', "\\DATA\\", "F000", "TXT"),
         "  1 R       1 EDIT     03/05 10:00 C:\\DATA\\F000.TXT"},
        {MakeEntry(0x0F, 9999, 12, 31, 23, 59, "COMMAND", 'C', "\\", "README", ""),
         "  2 RWEO 9999 COMMAND  12/31 23:59 C:\\README"},
        {MakeEntry(0x06, 12, 1, 2, 3, 4, "ABCDEFGH", 'D', "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCCC\\", "X", "Y"),
         "  3  WE    12 ABCDEFGH 01/02 03:04 D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCCC\\X.Y"},
        {MakeEntry(0x08, 345, 7, 8, 0, 9, "", 'E', "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCCCC\\", "LONGNAME", "EXT"),
         "  4    O  345          07/08 00:09 E:\\AAAAAAAA\\BB ... \\CCCCCCCCCC\\LONGNAME.EXT"},
        {MakeEntry(0x00, 7, 11, 30, 12, 30, "WORK", 0, "\\TMP\\", "AB CD", "T X"),
         "  5         7 WORK     11/30 12:30 :\\TMP\\AB.T"},
        {MakeEntry(0x02, 80, 2, 29, 8, 15, "2F1226", 'A', "\\", "NOEXT", ""),
         "  6  W     80 2F1226   02/29 08:15 A:\\NOEXT"},
        {MakeEntry(0x01, 10, 6, 6, 6, 6, "X", 'C', "\\D\\", "N", "E"), "  7 R      10 X        06/06 06:06 C:\\D\\N.E"},
    };
    std::vector<DirEntry> entries;
    for (const LineCase& c : cases) entries.push_back(c.Entry);
    InstallWith(entries);
    pc_.Keys("{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Line(Shot(0), int(3 + i)), cases[i].Expected) << "case " << i;
    // The longest line fills the window exactly.
    EXPECT_EQ(Line(Shot(0), 6).size(), 78u);
}

TEST_P(ListViewScenario, TheFrameHeadingsAndLinesHaveTheirColours) {
    InstallWith(NumberedEntries(3));
    pc_.Keys("{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(Row(s, 0), "Action     Format     Options    Help       eXit       [Press ALT & letter]     ");
    for (int column : {0, 11, 22, 33, 45, 55, 74}) EXPECT_EQ(Attr(s, 0, column), 0x34) << column;
    for (int column : {1, 12, 44, 54, 75, 79}) EXPECT_EQ(Attr(s, 0, column), 0x30) << column;
    EXPECT_EQ(Attr(s, 1, 0), 0x79);
    EXPECT_EQ(Attr(s, 1, 79), 0x79);
    EXPECT_NE(Row(s, 1).find("Version 1.02"), std::string::npos);
    EXPECT_EQ(Row(s, 2).substr(0, 4), "\xC9\xCD#\xCD");
    EXPECT_EQ(Attr(s, 2, 0), 0x1F);
    for (int column : {2, 5, 10, 15, 24, 36}) EXPECT_EQ(Attr(s, 2, column), 0x1A) << column;
    EXPECT_EQ(Row(s, 2).substr(15, 8), "ProgName");
    EXPECT_EQ(Attr(s, 3, 1), 0x1E);
    EXPECT_EQ(Attr(s, 10, 40), 0x1F);  // the cleared interior
    EXPECT_EQ(Row(s, 24)[0], '\xC8');
    EXPECT_EQ(Row(s, 24)[79], '\xBC');
    EXPECT_EQ(Row(s, 24).substr(1, 3), "\xCD\xCD\xCD");
    EXPECT_TRUE(s.CursorHidden());
}

TEST_P(ListViewScenario, InDiagnosticModeTheProgramColumnIsHeadedIntNumber) {
    ASSERT_EQ(InstallMonitor(pc_, "i"), 0x0300);
    pc_.Keys("{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(15, 8), "  Int # ");
    // The viewer's own load was recorded with the interrupt code.
    EXPECT_EQ(Row(Shot(0), 3).substr(15, 8), "214B00  ");
}

struct MoveCase {
    int Entries;
    const char* Keys;
    const char* FirstNumber;  // on row 3 after the keys
    const char* LastNumber;   // on the last filled row
};

class ListMoveTest : public BothBuildsWith<ListViewTest, MoveCase> {};

TEST_P(ListMoveTest, LineAndPageMovesKeepTheLastEntryOnTheLastRow) {
    const MoveCase& c = Param();
    InstallWith(NumberedEntries(c.Entries));
    pc_.Keys(std::string(c.Keys) + "{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    int filled = c.Entries < 21 ? (c.Entries == 0 ? 1 : c.Entries) : 21;
    EXPECT_EQ(Number(Shot(0), 3), c.FirstNumber);
    EXPECT_EQ(Number(Shot(0), 2 + filled), c.LastNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ListMoveTest,
    ::testing::Combine(
        ::testing::Values(MoveCase{26, "{End}", "  6", " 26"}, MoveCase{21, "{End}", "  1", " 21"},
                          MoveCase{15, "{Down}{End}", "  1", " 15"}, MoveCase{30, "{PgDn}", " 10", " 30"},
                          MoveCase{30, "{PgDn}{PgDn}", " 10", " 30"}, MoveCase{30, "{PgDn}{Up}", "  9", " 29"},
                          MoveCase{30, "{Down}{Down}", "  3", " 23"}, MoveCase{30, "{End}{Home}", "  1", " 21"},
                          MoveCase{30, "{Ctrl+PgDn}{Ctrl+PgUp}", "  1", " 21"},
                          MoveCase{30, "{Ctrl+End}", " 10", " 30"}, MoveCase{700, "{PgDn}{PgDn}", " 43", " 63"},
                          MoveCase{700, "{End}{PgUp}", "659", "679"}, MoveCase{100, "{End}", " 80", "100"},
                          MoveCase{0, "{Down}{End}{PgUp}", "   ", "   "}),
        BothBuildValues()),
    BuildAndCaseNames<MoveCase>());

TEST_P(ListViewScenario, OneLineMovesScrollOnlyTheListWindow) {
    InstallWith(NumberedEntries(40));
    pc_.Keys("{Screen}{Down}{Screen}{Up}{Screen}");
    pc_.Keys("{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState &before = Shot(0), &down = Shot(1), &up = Shot(2);
    for (int row : {0, 1, 2, 24}) {
        EXPECT_EQ(Row(down, row), Row(before, row)) << row;
        EXPECT_EQ(down.Attributes[size_t(row)], before.Attributes[size_t(row)]) << row;
    }
    for (int row = 3; row < 23; ++row) EXPECT_EQ(Row(down, row), Row(before, row + 1)) << row;
    EXPECT_EQ(Number(down, 23), " 22");
    EXPECT_EQ(Attr(down, 23, 78), 0x1E);
    // Back up, the same text; a row that entered by scrolling is blank in the entry colour.
    for (int row = 0; row < 25; ++row) EXPECT_EQ(Row(up, row), Row(before, row)) << row;
    EXPECT_EQ(Attr(up, 3, 78), 0x1E);
}

struct DateCase {
    const char* Keys;  // typed in the date field
    const char* Date;  // of 5 March
};

TEST_P(ListViewScenario, TheDateFormatOptionRedrawsTheDates) {
    const DateCase cases[] = {
        {"", "03/05"}, {"2", "05/03"}, {"3", "05.03"}, {"4", "05 03"}, {"7", "03/05"}, {"{Del}", "03/05"},
    };
    InstallWith(NumberedEntries(1));
    std::string keys = "{Screen}";
    for (const DateCase& c : cases) keys += std::string("{Alt+O}{Ctrl+End}") + c.Keys + "{Esc}{Screen}{Alt+O}{Ctrl+End}1{Esc}";
    pc_.Keys(keys + "{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Row(Shot(i + 1), 3).substr(24, 5), cases[i].Date) << cases[i].Keys;
}

TEST_P(ListViewScenario, TheCountDisplayTogglesInTheMonitor) {
    InstallWith(NumberedEntries(3));
    pc_.Keys("{Tick 1}{Screen}{Alt+A}{Alt+T}{Screen}{Tick 2}{Screen}{Alt+A}{Alt+T}{Tick 1}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 0).substr(77, 3), "003");
    EXPECT_EQ(Row(Shot(1), 0).substr(77, 3), "   ");
    EXPECT_EQ(Row(Shot(2), 0).substr(77, 3), "   ");
    EXPECT_EQ(Row(Shot(3), 0).substr(77, 3), "003");
    EXPECT_EQ(ReadHeader(pc_).CountDisplay, 1);
}

INSTANTIATE_TEST_SUITE_P(Builds, ListViewScenario, BothBuildValues(), BuildName);

}  // namespace
