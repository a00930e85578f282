#include <gtest/gtest.h>

#include "tests/installer/installer_support.h"

namespace {

using namespace ku::test;

// One row of the editing table: the keys typed in the start menu (the destination field holds
// c:\Ku, the cursor is on its first column), then the two fields and the cursor.
struct EditCase {
    const char* Name;
    const char* Keys;
    std::string Destination;  // the field's text up to its last non-blank
    char Source;
    int Row, Column;
};

std::string Padded(const std::string& text) { return text + std::string(54 - text.size(), ' '); }

const std::string Full = std::string(49, 'Q') + "12345";  // 54 characters

const EditCase EditCases[] = {
    {"EndStopsOnTheFirstBlank", "{End}", "c:\\Ku", 'a', 3, 28},
    {"CtrlRightIsEnd", "{Right}{Right}{Ctrl+Right}", "c:\\Ku", 'a', 3, 28},
    {"HomeAndCtrlLeft", "{End}{Home}", "c:\\Ku", 'a', 3, 23},
    {"CtrlLeftIsHome", "{End}{Ctrl+Left}", "c:\\Ku", 'a', 3, 23},
    {"InsertPushesTheRestRight", "X", "Xc:\\Ku", 'a', 3, 24},
    {"TypedLettersArriveUpperCased", "{Right}{Right}{Right}k", "c:\\KKu", 'a', 3, 27},
    {"OverwriteReplaces", "{Ins}D", "D:\\Ku", 'a', 3, 24},
    {"InsTwiceIsInsertAgain", "{Ins}{Ins}D", "Dc:\\Ku", 'a', 3, 24},
    {"DelPullsTheRestLeft", "{Right}{Right}{Del}", "c:Ku", 'a', 3, 25},
    {"DelPastTheTextChangesNothing", "{End}{Del}", "c:\\Ku", 'a', 3, 28},
    {"BackspaceDeletesLeft", "{End}{Backspace}", "c:\\K", 'a', 3, 27},
    {"BackspaceAtTheFirstColumnDoesNothing", "{Backspace}", "c:\\Ku", 'a', 3, 23},
    {"CtrlBackspaceBlanksTheField", "{End}{Ctrl+Backspace}", "", 'a', 3, 23},
    {"LeftStopsAtTheFirstColumn", "{Left}", "c:\\Ku", 'a', 3, 23},
    {"RightMovesOneColumn", "{Right}", "c:\\Ku", 'a', 3, 24},
    {"EnterGoesToTheNextField", "{Right}{Enter}", "c:\\Ku", 'a', 5, 58},
    {"TabAndDownAndPgDnToo", "{Tab}{Down}{PgDn}", "c:\\Ku", 'a', 5, 58},
    {"AfterTheLastFieldComesTheFirst", "{Down}{Down}", "c:\\Ku", 'a', 3, 23},
    {"UpBeforeTheFirstIsTheLast", "{Up}", "c:\\Ku", 'a', 5, 58},
    {"ShiftTabAndPgUp", "{Shift+Tab}{PgUp}{Shift+Tab}", "c:\\Ku", 'a', 5, 58},
    {"CtrlEndGoesToTheLastField", "{Right}{Ctrl+End}", "c:\\Ku", 'a', 5, 58},
    {"CtrlPgDnToo", "{Ctrl+PgDn}", "c:\\Ku", 'a', 5, 58},
    {"CtrlHomeGoesToTheFirstField", "{Down}{Ctrl+Home}", "c:\\Ku", 'a', 3, 23},
    {"CtrlHomeInTheFirstFieldDoesNothing", "{Right}{Right}{Ctrl+Home}{Ctrl+PgUp}", "c:\\Ku", 'a', 3, 25},
    {"TheSourceFieldTakesAnyCharacter", "{Down}7", "c:\\Ku", '7', 5, 58},
    {"TheSourceFieldKeepsItsOneColumn", "{Down}b{Right}{Left}", "c:\\Ku", 'B', 5, 58},
    {"DelInTheSourceFieldBlanksIt", "{Down}{Del}", "c:\\Ku", ' ', 5, 58},
    {"OtherExtendedKeysAreIgnored", "{F5}{F10}{Alt+Q}", "c:\\Ku", 'a', 3, 23},
};

class InstallerFormTest : public BothBuildsWith<InstallerTest, EditCase> {};

TEST_P(InstallerFormTest, EditsTheFieldsInTheScreenCells) {
    const EditCase& c = Param();
    pc_.Keys(std::string("S") + c.Keys + "{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(DestinationField(s), Padded(c.Destination));
    EXPECT_EQ(Row(s, 5)[58], c.Source);
    EXPECT_EQ(s.CursorRow, c.Row);
    EXPECT_EQ(s.CursorColumn, c.Column);
    EXPECT_EQ(Attr(s, 3, 23), 0x0A);
}

INSTANTIATE_TEST_SUITE_P(Keys, InstallerFormTest, ::testing::Combine(::testing::ValuesIn(EditCases), BothBuildValues()),
                         BuildAndCaseNames<EditCase>([](const ::testing::TestParamInfo<EditCase>& row) {
                             return row.param.Name;
                         }));

class InstallerFieldTest : public InstallerTest {};

class InstallerFieldScenario : public BothBuilds<InstallerFieldTest> {};

TEST_P(InstallerFieldScenario, AFullFieldLosesItsLastCharacterInInsertModeAndTheLastColumnIsReplaced) {
    pc_.Keys("S{Ctrl+Backspace}" + Full + "{Screen}{Home}Z{Screen}{End}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_EQ(DestinationField(Shot(0)), Full);
    // Typing at the last column writes there and keeps the cursor there.
    EXPECT_EQ(Shot(0).CursorColumn, 76);
    EXPECT_EQ(DestinationField(Shot(1)), "Z" + Full.substr(0, 53));
    EXPECT_EQ(Shot(1).CursorColumn, 24);
    // End on a full field stops at the last column.
    EXPECT_EQ(DestinationField(Shot(2)), "Z" + Full.substr(0, 52) + "Y");
    EXPECT_EQ(Shot(2).CursorColumn, 76);
}

TEST_P(InstallerFieldScenario, OverwriteModeShowsItsLabelAndTheUnderlineCursor) {
    pc_.Keys("S{Ins}{Screen}{Ins}{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(68, 9), "overwrite");
    EXPECT_EQ(Shot(0).CursorShape, 0x0607);
    EXPECT_EQ(Row(Shot(1), 2).substr(68, 9), "   insert");
    EXPECT_EQ(Shot(1).CursorShape, 0x0007);
}

TEST_P(InstallerFieldScenario, TheEditedFieldsAreWhatTheInstallationUses) {
    // Leading blanks are kept, trailing blanks are dropped: "  c:\NEW" is refused for its blanks.
    pc_.Keys("S{Ctrl+Backspace}C:\\NEW{Down}a{Alt+S}{Screen}x{Up}{Ctrl+Backspace}  C:\\NEW{Alt+S}{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_EQ(ProgressLine(Shot(0), 0), "C:\\NEW\\KuLodDir.BAT -- created successfully!");
    EXPECT_EQ(InstalledCount("NEW"), 9);
    EXPECT_EQ(Message(Shot(1)).substr(0, 34), "Cannot create directory -   C:\\NEW");
}

INSTANTIATE_TEST_SUITE_P(Builds, InstallerFieldScenario, BothBuildValues(), BuildName);

}  // namespace
