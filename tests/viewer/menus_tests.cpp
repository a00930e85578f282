#include <gtest/gtest.h>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::ResidentHeader;

class MenusTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        InstallWith(NumberedEntries(5));
    }
    static bool ActionOpen(const ScreenState& s) { return Row(s, 2).substr(1, 18) == "enter marKing mode"; }
    static bool FormatOpen(const ScreenState& s) { return Row(s, 2).substr(12, 14) == "Sort (current "; }
    static bool OptionsOpen(const ScreenState& s) { return Row(s, 2).substr(23, 10) == "Comparison"; }
    static bool QuitAsked(const ScreenState& s) { return Row(s, 24).substr(1, 25) == "Quit - Are you sure?  Y/N"; }
    static bool MainOnly(const ScreenState& s) {
        return !ActionOpen(s) && !FormatOpen(s) && !OptionsOpen(s) && !QuitAsked(s) && Row(s, 3).substr(1, 3) == "  1";
    }
};

class MenusScenario : public BothBuilds<MenusTest> {};

struct ItemCase {
    int Row, Column;
    const char* Text;
};

TEST_P(MenusScenario, TheActionPullDownHasItsItemsHotLettersAndBox) {
    pc_.Keys("{Screen}{Alt+A}{Screen}{Esc}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(1);
    const ItemCase items[] = {
        {2, 1, "enter marKing mode"}, {3, 1, "copy mArked files to diskette"},
        {4, 1, "copY unused files in directory to diskette"}, {5, 1, "delete unused Files in directory"},
        {6, 1, "elIminate marked in-memory directory entries"}, {7, 1, "create copy-Used bat file"},
        {8, 1, "create copy-uNused bat file"}, {9, 1, "create Delete-unused bat file"},
        {11, 1, "Print directory"}, {13, 1, "print Manual/help file"},
        {15, 1, "Load in-memory directory from disk"}, {16, 1, "Clear in-memory directory"},
        {17, 1, "Save to disk in-memory directory"}, {18, 1, "lOad in-memory program exclusion list"},
        {19, 1, "Get in-memory program exclusion list"}, {20, 1, "Toggle directory count display on/off"},
        {22, 1, "Help          eXit menu"},
    };
    for (const ItemCase& item : items) EXPECT_EQ(Row(s, item.Row).substr(size_t(item.Column), strlen(item.Text)), item.Text);
    const int hot[][2] = {{2, 10}, {3, 7}, {4, 4}, {5, 15}, {6, 3}, {7, 13}, {8, 14}, {9, 8}, {11, 1}, {13, 7},
                          {15, 1}, {16, 1}, {17, 1}, {18, 2}, {19, 1}, {20, 1}, {22, 1}, {22, 16}};
    for (const auto& h : hot) EXPECT_EQ(Attr(s, h[0], h[1]), 0x34) << h[0] << "," << h[1];
    EXPECT_EQ(Attr(s, 2, 1), 0x30);
    EXPECT_EQ(Row(s, 12).substr(1, 44), std::string(44, ' '));
    EXPECT_EQ(Row(s, 1).substr(0, 1), "\xDA");
    EXPECT_EQ(Row(s, 1)[45], '\xBF');
    EXPECT_EQ(Row(s, 23)[0], '\xC0');
    EXPECT_EQ(Row(s, 10)[0], '\xC3');
    EXPECT_EQ(Row(s, 10)[45], '\xB4');
    EXPECT_EQ(Row(s, 21)[0], '\xC3');
    // The menu bar: the open menu's name and the label in the hot colour, the rest plain.
    for (int column = 0; column < 6; ++column) EXPECT_EQ(Attr(s, 0, column), 0x34);
    EXPECT_EQ(Attr(s, 0, 11), 0x30);
    EXPECT_EQ(Attr(s, 0, 55), 0x34);
    // Closing gives back the screen under the pull-down, cell for cell.
    EXPECT_EQ(Shot(2).Text, Shot(0).Text);
    EXPECT_TRUE(Shot(2).Attributes == Shot(0).Attributes);
}

TEST_P(MenusScenario, TheFormatPullDownShowsItsItems) {
    pc_.Keys("{Alt+F}{Screen}{Alt+X}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    const ItemCase items[] = {
        {2, 12, "Sort (current choice =   )"}, {3, 12, " dIsk drive"}, {4, 12, " Directory"},
        {5, 12, " file Name"}, {6, 12, " file Extension"}, {7, 12, " file dAte/time"},
        {8, 12, " Usage count"}, {9, 12, " Program name"}, {11, 12, " inVert sort order"},
        {13, 12, "Help          eXit menu"},
    };
    for (const ItemCase& item : items) EXPECT_EQ(Row(s, item.Row).substr(size_t(item.Column), strlen(item.Text)), item.Text);
    const int hot[][2] = {{3, 14}, {4, 13}, {5, 18}, {6, 18}, {7, 19}, {8, 13}, {9, 13}, {11, 15}, {13, 12}, {13, 27}};
    for (const auto& h : hot) EXPECT_EQ(Attr(s, h[0], h[1]), 0x34) << h[0] << "," << h[1];
    EXPECT_EQ(Row(s, 10)[11], '\xC3');
    EXPECT_EQ(Row(s, 12)[38], '\xB4');
    EXPECT_EQ(Attr(s, 0, 11), 0x34);
    EXPECT_EQ(Attr(s, 0, 0), 0x30);
    EXPECT_TRUE(MainOnly(Shot(1)));
}

TEST_P(MenusScenario, MenuSelectionModeMovesAlongTheBarAndOpensTheSelectedMenu) {
    pc_.Keys("{F10}{Screen}F{Screen}{Right}{Screen}{Left}{Left}{Screen}{Right}A{Screen}{Esc}");
    pc_.Keys("{F10}{Right}{Right}{Enter}{Screen}{Esc}{F10}{Left}x{Screen}N{F10}{Esc}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Attr(Shot(0), 0, 0), 0x34);
    EXPECT_EQ(Attr(Shot(0), 0, 11), 0x30);
    EXPECT_EQ(Attr(Shot(0), 0, 55), 0x30);  // the label is plain in this mode
    EXPECT_EQ(Attr(Shot(1), 0, 0), 0x34);   // F does nothing while Action is selected
    EXPECT_FALSE(FormatOpen(Shot(1)));
    EXPECT_EQ(Attr(Shot(2), 0, 0), 0x30);
    EXPECT_EQ(Attr(Shot(2), 0, 11), 0x34);
    EXPECT_EQ(Attr(Shot(3), 0, 45), 0x34);  // from Action to the left is eXit
    EXPECT_TRUE(ActionOpen(Shot(4)));
    EXPECT_TRUE(OptionsOpen(Shot(5)));
    EXPECT_TRUE(QuitAsked(Shot(6)));
    EXPECT_TRUE(MainOnly(Shot(7)));
}

TEST_P(MenusScenario, LeftAndRightMoveAroundTheRingOfMenus) {
    // Quit question -> Right: Action -> Right: Format -> Right: Options; Options -> Left at the
    // start of its first field: Format -> Left: Action -> Left: the quit question -> Left: help.
    pc_.Keys("{Esc}{Screen}{Right}{Screen}{Right}{Screen}{Right}{Screen}{Left}{Screen}{Left}{Screen}");
    pc_.Keys("{Left}{Screen}{Left}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_TRUE(QuitAsked(Shot(0)));
    EXPECT_EQ(Attr(Shot(0), 0, 44), 0x34);
    EXPECT_EQ(Attr(Shot(0), 0, 0), 0x30);
    EXPECT_TRUE(ActionOpen(Shot(1)));
    EXPECT_FALSE(QuitAsked(Shot(1)));
    EXPECT_TRUE(FormatOpen(Shot(2)));
    EXPECT_FALSE(ActionOpen(Shot(2)));
    EXPECT_TRUE(OptionsOpen(Shot(3)));
    EXPECT_TRUE(FormatOpen(Shot(4)));
    EXPECT_FALSE(OptionsOpen(Shot(4)));
    EXPECT_TRUE(ActionOpen(Shot(5)));
    EXPECT_TRUE(QuitAsked(Shot(6)));
    EXPECT_FALSE(ActionOpen(Shot(6)));
    EXPECT_TRUE(MainOnly(Shot(7)));
}

TEST_P(MenusScenario, AltXAsksToQuitAndNoGoesBack) {
    pc_.Keys("{Alt+X}{Screen}N{Screen}{Alt+X}{Alt+N}{Alt+X}{Esc}{Alt+X}{Alt+Y}");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_TRUE(QuitAsked(Shot(0)));
    EXPECT_TRUE(MainOnly(Shot(1)));
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 3), "\xCD\xCD\xCD");
}

TEST_P(MenusScenario, AltFInTheActionMenuIsItsCommandNotTheFormatMenu) {
    pc_.Keys("{Alt+A}{Alt+F}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_FALSE(FormatOpen(Shot(0)));
}

TEST_P(MenusScenario, PlainLettersAndArrowsSelectNothingInAPullDown) {
    pc_.Keys("{Alt+A}kC{Down}{Enter}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_TRUE(ActionOpen(Shot(0)));
    EXPECT_EQ(ReadHeader(pc_).EntryCount, 5);
}

TEST_P(MenusScenario, ClearEmptiesTheMonitorAndTheListAfterYes) {
    pc_.Keys("{Alt+A}{Alt+C}{Screen}N{Screen}{Alt+A}{Alt+C}Y{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 30), "Overwrite - Are you sure?  Y/N");
    EXPECT_EQ(Attr(Shot(0), 24, 1), 0x4F);
    EXPECT_TRUE(MainOnly(Shot(1)));  // No: the command ends at once and the menu closes
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 3), "\xCD\xCD\xCD");
    EXPECT_FALSE(ActionOpen(Shot(2)));
    EXPECT_EQ(Row(Shot(2), 3), "\xBA" + std::string(78, ' ') + "\xBA");
    EXPECT_EQ(ReadHeader(pc_).EntryCount, 0);
}

TEST_P(MenusScenario, ClearIsRefusedWhileTheMonitorRecords) {
    SetMonitorWord(offsetof(ResidentHeader, MonitorBusy), 1);
    pc_.Keys("{Alt+A}{Alt+C}Y{Screen}{Down}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 37), "In-memory directory in use; try later");
    EXPECT_FALSE(ActionOpen(Shot(0)));
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 3), "  1");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 3), "\xCD\xCD\xCD");  // gone with the next key
    EXPECT_EQ(ReadHeader(pc_).EntryCount, 5);
}

INSTANTIATE_TEST_SUITE_P(Builds, MenusScenario, BothBuildValues(), BuildName);

}  // namespace
