#include <gtest/gtest.h>

#include <filesystem>

#include "host/distribution.h"
#include "tests/installer/installer_support.h"

namespace {

using namespace ku::test;

class InstallerHelpTest : public InstallerTest {
protected:
    static bool ShowsOverview(const ScreenState& s) {
        return Row(s, 9).substr(2, 21) == "Installation Overview" && Row(s, 10).substr(2, 2) == "--";
    }
};

class InstallerHelpScenario : public BothBuilds<InstallerHelpTest> {};

TEST_P(InstallerHelpScenario, AnyOtherKeyOnTheOpeningScreenShowsTheHelpAtTheInstallationOverview) {
    pc_.Keys("x{Screen}{Esc}{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    const ScreenState& help = Shot(0);
    EXPECT_TRUE(ShowsOverview(help)) << Row(help, 9);
    // The installer's top border: no trailing blank, no topic-key label.
    EXPECT_EQ(Row(help, 3).substr(3, 18), "Major Help Topics\xC4");
    EXPECT_EQ(Row(help, 3).find("[Press ALT & number/letter]"), std::string::npos);
    EXPECT_EQ(Row(help, 1).substr(1, 20), "[Press ALT & letter]");
    EXPECT_EQ(Message(help), std::string(78, '\xCD'));  // the manual's version matches
    // Esc leads to the start menu.
    EXPECT_EQ(Row(Shot(1), 2).substr(23, 16), "destination path");
    EXPECT_EQ(Shot(1).CursorRow, 3);
    EXPECT_EQ(Shot(1).CursorColumn, 23);
}

TEST_P(InstallerHelpScenario, HelpFromTheFormKeepsTheEditedFieldsAndTheCursor) {
    pc_.Keys("S{End}2{Down}b{Up}{Right}{F1}{Screen}{Esc}{Screen}{Alt+H}{Screen}{Esc}{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_TRUE(ShowsOverview(Shot(0)));
    EXPECT_TRUE(Shot(0).CursorHidden());
    for (size_t i : {1u, 3u}) {
        const ScreenState& back = Shot(i);
        EXPECT_EQ(DestinationField(back).substr(0, 7), "c:\\Ku2 ");
        EXPECT_EQ(Row(back, 5)[58], 'B');
        EXPECT_EQ(back.CursorRow, 3);
        EXPECT_EQ(back.CursorColumn, 24);
        EXPECT_FALSE(back.CursorHidden());
    }
    EXPECT_TRUE(ShowsOverview(Shot(2)));
}

TEST_P(InstallerHelpScenario, AMissingManualIsReportedAndTheFormGoesOn) {
    std::filesystem::remove(diskette_ + "/KUDIR.HLP");
    pc_.Keys("S{F1}{Screen}{Right}{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 31), "Cannot open file - A:\\KuDir.HLP");
    EXPECT_EQ(Row(Shot(0), 2).substr(23, 16), "destination path");
    EXPECT_EQ(Message(Shot(1)), std::string(78, '\xCD'));
    EXPECT_EQ(Shot(1).CursorColumn, 24);
}

// The text of a diskette file as printed: its lines with CR LF, a form feed after every full page
// and one at the end unless a page just ended.
std::string Printed(const std::string& text, size_t page_length) {
    std::string out;
    size_t lines = 0;
    bool page_ended = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        out += text.substr(at, end - at) + "\r\n";
        at = end + 2;
        page_ended = false;
        if (++lines == page_length) {
            out += "\f";
            lines = 0;
            page_ended = true;
        }
    }
    if (!page_ended) out += "\f";
    return out;
}

class InstallerPrintTest : public InstallerTest {};

class InstallerPrintScenario : public BothBuilds<InstallerPrintTest> {};

TEST_P(InstallerPrintScenario, AltMPrintsTheManualFiftySixLinesToAPage) {
    pc_.Keys("S{Right}{Alt+M}{Screen}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 34), "Put printer on-line. Continue? Y/N");
    EXPECT_TRUE(Shot(0).CursorHidden());
    EXPECT_EQ(pc_.Printer(), Printed(ku::host::DisketteFileBytes("KUDIR.HLP"), 56));
    // The menu box stays open and the cursor goes back to its place.
    EXPECT_EQ(Row(Shot(1), 9).substr(23, 22), "print Manual/help file");
    EXPECT_EQ(Shot(1).CursorRow, 3);
    EXPECT_EQ(Shot(1).CursorColumn, 24);
    EXPECT_FALSE(Shot(1).CursorHidden());
}

TEST_P(InstallerPrintScenario, AltDPrintsTheReadMeFiftyFiveLinesToAPage) {
    pc_.Keys("S{Alt+D}Y{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    std::string read_me = ku::host::DisketteFileBytes("KuRead.ME");
    EXPECT_EQ(pc_.Printer(), Printed(read_me, 55));
    EXPECT_NE(Printed(read_me, 55), Printed(read_me, 56));  // the file is long enough to tell
}

TEST_P(InstallerPrintScenario, AMissingReadMeIsReportedWithItsWholePath) {
    std::filesystem::remove(diskette_ + "/KuRead.ME");
    pc_.Keys("S{Alt+D}{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller(), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 31), "Cannot open file - A:\\KuRead.Me");
    EXPECT_EQ(pc_.Printer(), "");
}

INSTANTIATE_TEST_SUITE_P(Builds, InstallerHelpScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, InstallerPrintScenario, BothBuildValues(), BuildName);

}  // namespace
