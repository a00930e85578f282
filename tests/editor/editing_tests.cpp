// The keys of the text: the cursor keys with the line and column they lead to, and the changes
// typed, selected, cut, copied, pasted, found and changed, each checked in the file saved.
#include <string>

#include "tests/editor/editor_support.h"

namespace {

using namespace ku::test;

constexpr const char* Name = "C:\\DOCS\\T.TXT";

struct MoveCase {
    const char* Keys;
    const char* Status;
};

// 30 lines "line 1" to "line 30"; the window holds 21.
TEST_F(EditorTest, CursorKeysLeadToTheirLineAndColumn) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    const MoveCase cases[] = {
        {"{Down}{Down}{End}", "Line:3  Col:7"},
        {"{Right}{Right}{Right}{Down}", "Line:2  Col:4"},
        {"{End}{Right}{Right}", "Line:1  Col:9"},  // past the end of the line
        {"{Down}{Left}{Left}", "Line:1  Col:6"},   // Left at a line's start goes to the end above
        {"{PgDn}", "Line:22  Col:1"},
        {"{PgDn}{PgUp}", "Line:1  Col:1"},
        {"{Ctrl+End}", "Line:31  Col:1"},
        {"{Ctrl+End}{Ctrl+Home}", "Line:1  Col:1"},
        {"{Ctrl+Right}", "Line:1  Col:6"},
        {"{End}{Ctrl+Left}", "Line:1  Col:6"},
        {"{Ctrl+End}{Up}{Home}{Ins}", "Ovr  Line:30  Col:1"},
    };
    for (const MoveCase& c : cases) {
        pc_.WriteHostFile('C', "DOCS/T.TXT", text);
        size_t shot = pc_.States().size();
        pc_.Keys(std::string(c.Keys) + "{Screen}{Alt+F}x");
        EXPECT_EQ(RunEdit(Name), 0) << c.Keys;
        EXPECT_TRUE(StatusHas(Shot(shot), c.Status)) << c.Keys << ": " << Row(Shot(shot), 24);
    }
}

TEST_F(EditorTest, PageDownScrollsTheWindow) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    pc_.WriteHostFile('C', "DOCS/T.TXT", text);
    pc_.Keys("{PgDn}{Screen}{Ctrl+Home}{Ctrl+End}{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit(Name), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(1, 8), "line 22 ");
    EXPECT_EQ(Shot(0).CursorRow, 2);
    EXPECT_EQ(Row(Shot(1), 22).substr(1, 8), std::string(8, ' '));  // the empty line after the last
    EXPECT_EQ(Row(Shot(1), 21).substr(1, 8), "line 30 ");
    EXPECT_EQ(Shot(1).CursorRow, 22);
}

// A tab in the file reaches to the next multiple of 8 on the screen; the cursor steps over it
// as one character.
TEST_F(EditorTest, ATabReachesTheNextTabStop) {
    pc_.WriteHostFile('C', "DOCS/T.TXT", "a\tb\r\n\tx\r\n");
    pc_.Keys("{Screen}{Right}{Right}{Screen}{End}{Screen}{Down}{Home}{Tab}{Screen}{Alt+F}xn");
    EXPECT_EQ(RunEdit(Name), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(1, 10), "a       b ");
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 10), "        x ");
    EXPECT_TRUE(StatusHas(Shot(1), "Col:9")) << Row(Shot(1), 24);
    EXPECT_EQ(Shot(1).CursorColumn, 9);
    EXPECT_TRUE(StatusHas(Shot(2), "Col:10")) << Row(Shot(2), 24);
    // Tab typed before a tab: blanks to the next stop, the file's tab moves on to the one after.
    EXPECT_EQ(Row(Shot(3), 3).substr(1, 18), "                x ");
    EXPECT_TRUE(StatusHas(Shot(3), "Line:2  Col:9")) << Row(Shot(3), 24);
}

struct ChangeCase {
    const char* Name;
    std::string Before;
    std::string Keys;  // up to the save
    std::string After;
};

class ChangeTest : public EditorTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeTest, KeysChangeTheSavedFile) {
    const ChangeCase& c = GetParam();
    pc_.WriteHostFile('C', "DOCS/T.TXT", c.Before);
    pc_.Keys(c.Keys + "{Alt+F}s{Alt+F}x");
    EXPECT_EQ(RunEdit(Name), 0) << c.Name;
    EXPECT_TRUE(pc_.InputSpent()) << c.Name;
    EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/T.TXT"), c.After) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ChangeTest,
    ::testing::Values(
        ChangeCase{"TypeInsertsAndKeepsCase", "world\r\n", "Hello, ", "Hello, world\r\n"},
        ChangeCase{"OverwriteReplaces", "world\r\n", "{Ins}W0", "W0rld\r\n"},
        ChangeCase{"EnterSplitsBackspaceJoins", "abcd\r\nef\r\n", "{Right}{Right}{Enter}{Down}{Home}{Backspace}",
                   "ab\r\ncdef\r\n"},
        ChangeCase{"DelJoinsTheNextLine", "ab\r\ncd\r\n", "{End}{Del}", "abcd\r\n"},
        ChangeCase{"TypingPastTheEndFillsWithBlanks", "ab\r\n", "{End}{Right}{Right}x", "ab  x\r\n"},
        ChangeCase{"TabTypesBlanksToTheNextStop", "ab\r\n", "{End}{Tab}x", "ab      x\r\n"},
        ChangeCase{"ShiftArrowsSelectShiftDelCutsShiftInsPastes", "one two\r\n",
                   "{Shift+Right}{Shift+Right}{Shift+Right}{Shift+Right}{Shift+Del}{End} {Shift+Ins}", "two one \r\n"},
        ChangeCase{"MenuCopyAndPasteAcrossLines", "top\r\nend\r\n",
                   "{Shift+Down}{Alt+E}c{Ctrl+End}{Alt+E}p", "top\r\nend\r\ntop\r\n"},
        ChangeCase{"ClearDropsTheSelection", "keep drop\r\n", "{End}{Shift+Left}{Shift+Left}{Shift+Left}{Shift+Left}"
                   "{Shift+Left}{Alt+E}e", "keep\r\n"},
        ChangeCase{"TypingReplacesTheSelection", "old text\r\n", "{Shift+End}new", "new\r\n"},
        // A selection taken back to nothing leaves Backspace its own work.
        ChangeCase{"BackspaceAfterASelectionUndone", "abc\r\n", "{End}{Shift+Left}{Shift+Right}{Backspace}", "ab\r\n"},
        ChangeCase{"ChangeAllWrapsAroundTheFile", "cat dog\r\ncat\r\n", "{Down}{Alt+S}ccat{Enter}Bird{Enter}y",
                   "Bird dog\r\nBird\r\n"},
        ChangeCase{"ChangeVerifiedOneByOne", "cat cat cat\r\n", "{Alt+S}ccat{Enter}dog{Enter}nyny", "dog cat dog\r\n"},
        ChangeCase{"ChangeToALongerTextThatHoldsTheFoundOne", "a-a\r\n", "{Alt+S}ca{Enter}aa{Enter}y", "aa-aa\r\n"}),
    [](const auto& param_info) { return std::string(param_info.param.Name); });

// Find is blind to case, goes on from the cursor, wraps around, and says when nothing is found.
TEST_F(EditorTest, FindAndRepeatLastFind) {
    pc_.WriteHostFile('C', "DOCS/T.TXT", "cat dog cat\r\nCAT\r\n");
    pc_.Keys("{Alt+S}fcat{Enter}{Screen}{F3}{Screen}{F3}{Screen}{Alt+S}r{Screen}{Alt+S}fmouse{Enter}{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit(Name), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "Line:1  Col:4")) << Row(Shot(0), 24);
    EXPECT_EQ(Attr(Shot(0), 2, 1), 0x71);  // the match is selected
    EXPECT_EQ(Attr(Shot(0), 2, 4), 0x17);
    EXPECT_TRUE(StatusHas(Shot(1), "Line:1  Col:12")) << Row(Shot(1), 24);
    EXPECT_TRUE(StatusHas(Shot(2), "Line:2  Col:4")) << Row(Shot(2), 24);
    EXPECT_TRUE(StatusHas(Shot(3), "Line:1  Col:4")) << Row(Shot(3), 24);
    EXPECT_TRUE(StatusHas(Shot(4), "Match not found.")) << Row(Shot(4), 24);
}

// F10 puts the cursor keys on the menu bar; Esc in a pull-down changes nothing.
TEST_F(EditorTest, MenuBarByF10AndArrows) {
    pc_.WriteHostFile('C', "DOCS/T.TXT", "x\r\n");
    pc_.Keys("{F10}{Right}{Screen}{Enter}{Screen}{Right}{Screen}{Esc}{Screen}{F10}{Enter}{Up}{Enter}");
    EXPECT_EQ(RunEdit(Name), 0);
    EXPECT_EQ(Attr(Shot(0), 0, 8), 0x07);  // Edit chosen
    EXPECT_NE(Row(Shot(1), 3).find("Copy"), std::string::npos) << Row(Shot(1), 3);
    EXPECT_NE(Row(Shot(2), 3).find("Repeat Last Find"), std::string::npos) << Row(Shot(2), 3);
    EXPECT_EQ(Row(Shot(3), 3).find("Repeat"), std::string::npos);
    EXPECT_TRUE(pc_.InputSpent());
}

}  // namespace
