#include <gtest/gtest.h>

#include "installer/installer.h"
#include "tests/installer/installer_support.h"

namespace {

using namespace ku::test;

constexpr const char* QuitQuestion = "Quit - Are you sure?  Y/N";

class InstallerStartupTest : public InstallerTest {};

class InstallerStartupScenario : public BothBuilds<InstallerStartupTest> {};

TEST_P(InstallerStartupScenario, TheOpeningScreenNamesItsThreeChoicesAndEscEndsTheRun) {
    pc_.Keys("{Screen}{Esc}");
    EXPECT_EQ(RunInstaller(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(Row(s, 0).substr(1, 12), "KuInstal(tm)");
    EXPECT_NE(Row(s, 0).find("Version 1.02"), std::string::npos);
    EXPECT_EQ(Attr(s, 0, 0), 0x79);
    EXPECT_EQ(Row(s, 1), std::string(80, ' '));
    EXPECT_EQ(Attr(s, 1, 40), 0x30);
    EXPECT_EQ(Row(s, 2).substr(0, 2), "\xC9\xCD");
    struct Line {
        int Row;
        std::string Text;
    };
    for (const Line& line : {Line{9, "Press \"S\" to display the Start Installation menu"},
                             Line{11, "Press ESC to exit KuInstal"},
                             Line{13, "Press any other key to display KuInstal Help instructions,"},
                             Line{14, "  which is the full user manual and contains the license terms,"}})
        EXPECT_EQ(Row(s, line.Row).substr(9, line.Text.size() + 2), " " + line.Text + " ");
    EXPECT_EQ(Attr(s, 9, 10), 0x1F);
    EXPECT_TRUE(s.CursorHidden());
    EXPECT_EQ(s.Mode, 3);
    // The exit prints an empty line and the title line.
    EXPECT_EQ(pc_.Stdout().substr(0, 15), "\r\n KuInstal(tm)");
}

TEST_P(InstallerStartupScenario, TheStartMenuIsAFormOverTheFrame) {
    pc_.Keys("S{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(Row(s, 1).substr(1, 20), "[Press ALT & letter]");
    EXPECT_EQ(Attr(s, 1, 1), 0x34);
    // The opening text is gone.
    EXPECT_EQ(Row(s, 14).substr(1, 20), std::string(20, ' '));
    EXPECT_EQ(Row(s, 1).substr(22, 56), "\xDA" + std::string(54, '\xC4') + "\xBF");
    EXPECT_EQ(Row(s, 13).substr(22, 56), "\xC0" + std::string(54, '\xC4') + "\xD9");
    EXPECT_EQ(Row(s, 2).substr(23, 37), "destination path (suggestion:  c:\\Ku)");
    EXPECT_EQ(Row(s, 2).substr(68, 9), "   insert");
    EXPECT_EQ(Attr(s, 2, 68), 0x20);
    EXPECT_EQ(DestinationField(s), "c:\\Ku" + std::string(49, ' '));
    EXPECT_EQ(Attr(s, 3, 23), 0x0A);
    EXPECT_EQ(Attr(s, 3, 76), 0x0A);
    for (int row : {4, 6, 11}) EXPECT_EQ(Row(s, row).substr(22, 56), "\xC3" + std::string(54, '\xC4') + "\xB4") << row;
    EXPECT_EQ(Row(s, 5).substr(23, 28), "source diskette drive letter");
    // Started from the root of A:, the source drive is a lower-case a.
    EXPECT_EQ(Row(s, 5)[58], 'a');
    EXPECT_EQ(Attr(s, 5, 58), 0x0A);
    EXPECT_EQ(Row(s, 7).substr(23, 35), "Start installation (copy the files)");
    EXPECT_EQ(Row(s, 8).substr(23, 54), std::string(54, ' '));
    EXPECT_EQ(Row(s, 9).substr(23, 22), "print Manual/help file");
    EXPECT_EQ(Row(s, 10).substr(23, 18), "print reaD-me file");
    EXPECT_EQ(Row(s, 12).substr(23, 37), "Help/how-to      eXit install program");
    struct Hot {
        int Row, Column;
        char Letter;
    };
    for (Hot hot : {Hot{7, 23, 'S'}, Hot{9, 29, 'M'}, Hot{10, 32, 'D'}, Hot{12, 23, 'H'}, Hot{12, 41, 'X'}}) {
        EXPECT_EQ(Row(s, hot.Row)[size_t(hot.Column)], hot.Letter);
        EXPECT_EQ(Attr(s, hot.Row, hot.Column), 0x34) << hot.Letter;
        EXPECT_EQ(Attr(s, hot.Row, hot.Column + 1), 0x30) << hot.Letter;
    }
    EXPECT_EQ(s.CursorRow, 3);
    EXPECT_EQ(s.CursorColumn, 23);
    EXPECT_FALSE(s.CursorHidden());
    EXPECT_EQ(s.CursorShape, 0x0007);  // the full block of insert mode
}

TEST_P(InstallerStartupScenario, ASlashArgumentGivesTheMonochromeScreen) {
    pc_.Keys("{Screen}S{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller("/"), 0);
    const ScreenState& opening = Shot(0);
    EXPECT_EQ(opening.Mode, 7);
    EXPECT_EQ(Attr(opening, 0, 0), 0x70);
    EXPECT_EQ(Attr(opening, 9, 10), 0x70);
    const ScreenState& menu = Shot(1);
    EXPECT_EQ(Attr(menu, 1, 1), 0x7F);
    EXPECT_EQ(Attr(menu, 3, 23), 0x0F);
    EXPECT_EQ(Attr(menu, 2, 68), 0x7F);
    EXPECT_EQ(Attr(menu, 7, 23), 0x7F);
    EXPECT_EQ(Attr(menu, 7, 24), 0x70);
}

TEST_P(InstallerStartupScenario, PreTypedKeysComeFirstAndAtSGivesAltS) {
    // S shows the start menu, @s starts the installation at once.
    pc_.Keys("{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S @s"), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 30), DoneMessage);
    EXPECT_EQ(InstalledCount("KU"), 9);
}

TEST_P(InstallerStartupScenario, TheQuitQuestionAnsweredNoGoesBackToTheForm) {
    pc_.Keys("S{Right}{Right}{Esc}{Screen}N{Screen}{Alt+X}{Screen}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 25), QuitQuestion);
    EXPECT_EQ(Attr(Shot(0), 24, 1), 0x4F);
    EXPECT_TRUE(Shot(0).CursorHidden());
    const ScreenState& back = Shot(1);
    EXPECT_EQ(Message(back), std::string(78, '\xCD'));
    EXPECT_EQ(back.CursorRow, 3);
    EXPECT_EQ(back.CursorColumn, 25);
    EXPECT_FALSE(back.CursorHidden());
    EXPECT_EQ(Message(Shot(2)).substr(0, 25), QuitQuestion);
}

TEST_P(InstallerStartupScenario, TheExitGivesBackTheDosScreen) {
    pc::Machine& m = pc_.machine();
    for (uint16_t i = 0; i < 2000; ++i) m.memory.Write16(pc::FarPtr(0xB800, uint16_t(i * 2)), uint16_t(0x1700 | ('A' + i % 26)));
    pc::Regs cursor;
    cursor.AX = 0x0200;
    cursor.DX = 0x0A05;
    m.interrupts.Raise(0x10, cursor);
    std::vector<std::string> before = pc_.Screen();
    std::vector<std::vector<uint8_t>> attributes = pc_.ScreenAttributes();
    pc_.Keys("S{Alt+X}Y");
    EXPECT_EQ(RunInstaller(), 0);
    // The screen as it was, with the program's last lines written from the cursor's old place:
    // an empty line and the title line.
    std::vector<std::string> after = pc_.Screen();
    std::vector<std::vector<uint8_t>> after_attributes = pc_.ScreenAttributes();
    for (size_t row = 0; row < 25; ++row) {
        if (row == 11) continue;
        EXPECT_EQ(after[row], before[row]) << row;
        EXPECT_EQ(after_attributes[row], attributes[row]) << row;
    }
    EXPECT_EQ(after[11].substr(0, 13), " KuInstal(tm)");
    ScreenState state = pc_.State();
    EXPECT_EQ(state.CursorRow, 13);  // the title line fills its row
    EXPECT_EQ(state.CursorColumn, 0);
    EXPECT_EQ(state.Mode, 3);
}

class InstallerOldDos : public OnBothBuilds {};

TEST_P(InstallerOldDos, DosTwoEndsWithExitCodeOneBeforeTheScreenIsTouched) {
    TestPc pc(OptionsFor(GetParam(), TestPcOptions{.DosMajor = 2}));
    pc.programs().Register<ku::installer::Installer>("KUINSTAL", ku::installer::InstallerLayout);
    pc.AddProgramFile("C:\\KUINSTAL.EXE", "KUINSTAL");
    EXPECT_EQ(pc.Run("C:\\KUINSTAL.EXE"), 1);
    // Only the two lines on standard output; nothing drawn.
    std::vector<std::string> screen = pc.Screen();
    for (size_t row = 3; row < 25; ++row) EXPECT_EQ(screen[row], std::string(80, ' ')) << row;
    EXPECT_NE(pc.Stdout().find("Version 1.02"), std::string::npos);
    EXPECT_NE(pc.Stdout().find("DOS Version must be 3 or above.  Bye...."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Builds, InstallerStartupScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, InstallerOldDos, BothBuildValues(), BuildName);

}  // namespace
