#include <gtest/gtest.h>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;

struct FieldPlace {
    int Row, First, Width;
};
constexpr FieldPlace Fields[] = {
    {3, 23, 54},  {5, 64, 1},   {8, 25, 8},   {8, 36, 8},   {8, 47, 8},   {8, 58, 8},
    {8, 69, 8},   {10, 25, 8},  {10, 36, 8},  {10, 47, 8},  {10, 58, 8},  {10, 69, 8},
    {13, 37, 12}, {13, 51, 12}, {13, 65, 12}, {15, 36, 1},
};

std::string FieldText(const ScreenState& s, int field) {
    const FieldPlace& f = Fields[field];
    return s.Text.at(size_t(f.Row)).substr(size_t(f.First), size_t(f.Width));
}
std::string Padded(const std::string& text, int field) { return text + std::string(size_t(Fields[field].Width) - text.size(), ' '); }

struct EditCase {
    const char* Keys;  // typed after the form opens
    int Field;
    const char* Text;  // of the field, without the blanks at its end
    int CursorRow, CursorColumn;
};

class OptionsEditTest : public BothBuildsWith<ViewerTest, EditCase> {};

TEST_P(OptionsEditTest, EditingKeysChangeTheFieldInPlace) {
    const EditCase& c = Param();
    InstallWith(NumberedEntries(2));
    pc_.Keys(std::string("{Alt+O}") + c.Keys + "{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(FieldText(s, c.Field), Padded(c.Text, c.Field));
    EXPECT_EQ(s.CursorRow, c.CursorRow);
    EXPECT_EQ(s.CursorColumn, c.CursorColumn);
    EXPECT_FALSE(s.CursorHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OptionsEditTest,
    ::testing::Combine(
        ::testing::Values(
            EditCase{"", 0, "C:", 3, 23}, EditCase{"{Ctrl+Backspace}c:\\dir1", 0, "C:\\DIR1", 3, 30},
            EditCase{"{Up}{Up}{Up}{Up}XY", 12, "XYKuCopUs.BA", 13, 39},      // insert pushes the last out
            EditCase{"{Up}{Up}{Up}{Up}{End}Z", 12, "KuCopUs.BATZ", 13, 48},  // the last column is replaced
            EditCase{"{Tab}{Tab}AB{Home}{End}", 2, "AB", 8, 27},
            EditCase{"{Tab}{Tab}ABCDEFGHI{Home}{End}", 2, "ABCDEFGI", 8, 32}, EditCase{"{Tab}{Del}", 1, "", 5, 64},
            EditCase{"{Home}{Backspace}", 0, "C:", 3, 23}, EditCase{"{End}{Backspace}", 0, "C", 3, 24},
            EditCase{"{Right}{Backspace}", 0, ":", 3, 23}, EditCase{"{Del}", 0, ":", 3, 23},
            EditCase{"{Ins}D", 0, "D:", 3, 24}, EditCase{"{Ins}{Ins}D", 0, "DC:", 3, 24},
            EditCase{"{Ctrl+End}7", 15, "1", 15, 36}, EditCase{"{Ctrl+End}4", 15, "4", 15, 36},
            EditCase{"{Ctrl+End}{Del}", 15, "", 15, 36}, EditCase{"{Up}", 15, "1", 15, 36},
            EditCase{"{Up}{Down}", 0, "C:", 3, 23}, EditCase{"{Right}{Right}{Ctrl+Home}", 0, "C:", 3, 25},
            EditCase{"{Ctrl+Right}", 0, "C:", 3, 25}, EditCase{"{End}{Ctrl+Left}", 0, "C:", 3, 23},
            EditCase{"{Tab}{Right}", 1, "a", 5, 64}, EditCase{"{Shift+Tab}{PgDn}", 0, "C:", 3, 23},
            EditCase{"{PgDn}{PgUp}{PgUp}", 15, "1", 15, 36}, EditCase{"{Ctrl+End}{Ctrl+PgUp}", 0, "C:", 3, 23},
            EditCase{"{Ctrl+PgDn}{Ctrl+End}", 15, "1", 15, 36}, EditCase{"{Enter}x", 1, "X", 5, 64},
            EditCase{"{Up}{Up}{Up}{Up}{Ctrl+Backspace}", 12, "", 13, 37},
            EditCase{"{Tab}{Tab}{Left}{Left}", 2, "", 8, 25}),
        BothBuildValues()),
    BuildAndCaseNames<EditCase>());

class OptionsTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        InstallWith(NumberedEntries(2));
    }
};

class OptionsScenario : public BothBuilds<OptionsTest> {};

TEST_P(OptionsScenario, TheFormShowsItsTextsFieldsAndModeLabel) {
    pc_.Keys("{Alt+O}{Screen}{Ins}{Screen}{Ins}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    const std::pair<int, const char*> texts[] = {
        {2, "Comparison directory path (c:\\dir1)"},
        {5, "Target diskette drive for copying files"},
        {7, "Program Exclusion List"},
        {8, " 1          2          3          4          5"},
        {10, " 6          7          8          9         10"},
        {12, "BAT File     Copy Used     Copy Unused   Delete Unused"},
        {13, "  Names       KuCopUs.BAT   KuCopUn.BAT   KuDelUn.BAT"},
        {15, "Date format: 1   1 MM/DD   2 DD/MM   3 DD.MM   4 DD MM"},
        {17, "Help          eXit menu"},
    };
    for (const auto& [row, text] : texts) EXPECT_EQ(Row(s, row).substr(23, strlen(text)), text);
    for (int row : {4, 6, 11, 14, 16}) {
        EXPECT_EQ(Row(s, row)[22], '\xC3') << row;
        EXPECT_EQ(Row(s, row)[77], '\xB4') << row;
    }
    EXPECT_EQ(Row(s, 2).substr(68, 9), "   insert");
    EXPECT_EQ(Attr(s, 2, 68), 0x20);
    EXPECT_EQ(s.CursorShape, 0x0007);  // a block in insert mode
    EXPECT_EQ(Row(Shot(1), 2).substr(68, 9), "overwrite");
    EXPECT_EQ(Shot(1).CursorShape, 0x0607);
    for (int field = 0; field < 16; ++field) EXPECT_EQ(Attr(s, Fields[field].Row, Fields[field].First), 0x0A) << field;
    EXPECT_EQ(Attr(s, 17, 23), 0x34);
    EXPECT_EQ(Attr(s, 17, 38), 0x34);
    EXPECT_EQ(Attr(s, 0, 22), 0x34);
    EXPECT_EQ(Attr(s, 2, 23), 0x30);
}

TEST_P(OptionsScenario, ValuesAreReadBackWhenTheFormIsLeftAndShownNextTime) {
    pc_.Keys("{Ctrl+Backspace}c:\\dir1{Tab}b{Tab}edit{Tab}{Ctrl+Backspace};{Ctrl+End}{Up}{Ctrl+Backspace}del.bat{Esc}");
    pc_.Keys("{Alt+O}{Screen}{Ins}{Alt+X}{Alt+O}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer("@O"), 0);
    for (const ScreenState& s : {Shot(0), Shot(1)}) {
        EXPECT_EQ(FieldText(s, 0), Padded("C:\\DIR1", 0));
        EXPECT_EQ(FieldText(s, 1), "B");
        EXPECT_EQ(FieldText(s, 2), Padded("EDIT", 2));
        EXPECT_EQ(FieldText(s, 3), Padded(";", 3));
        EXPECT_EQ(FieldText(s, 14), Padded("DEL.BAT", 14));
    }
    // Insert mode is kept between visits.
    EXPECT_EQ(Row(Shot(1), 2).substr(68, 9), "overwrite");
}

TEST_P(OptionsScenario, LeftAtTheStartLeadsToFormatAndRightAtTheEndLeavesTheForm) {
    pc_.Keys("{Alt+O}{Left}{Screen}{Esc}{Alt+O}{Ctrl+End}{Right}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(12, 14), "Sort (current ");
    EXPECT_NE(Row(Shot(0), 2).substr(68, 9), "   insert");
    EXPECT_TRUE(Shot(0).CursorHidden());
    EXPECT_NE(Row(Shot(1), 2).substr(23, 10), "Comparison");
    EXPECT_TRUE(Shot(1).CursorHidden());
}

INSTANTIATE_TEST_SUITE_P(Builds, OptionsScenario, BothBuildValues(), BuildName);

}  // namespace
