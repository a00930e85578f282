// The help viewer in KuDir: loading, the window, the topics and contexts, the moves, the version
// check, the arrows towards the neighbouring menus; and the installer's variant of the same code,
// run by a small program of the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/help_viewer.h"
#include "common/printing.h"
#include "platform/dos/memory_blocks.h"
#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;

constexpr const char* HelpMismatch = "Help VERSION does not match KuDir Version 1.02";

// Lines joined with CR LF, each line ended.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// `count` lines "Text nnnnn", 10 characters each, numbered from `first`.
std::vector<std::string> Numbered(int count, int first = 1) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "Text %05d", first + i);
        lines.push_back(line);
    }
    return lines;
}

// A manual with a topic for every context and a page of text under each.
std::string ContextManual() {
    std::vector<std::string> lines = {"KuDir manual  Version 1.02", ""};
    for (const char* title : {"Directory list", "Action menu", "Format menu", "Options, part one", "Help and keys",
                              "Options, part two"}) {
        lines.push_back(std::string("*") + title);
        for (const std::string& l : Numbered(20)) lines.push_back(std::string(title).substr(0, 6) + " " + l);
    }
    return Lines(lines);
}

class HelpTest : public ViewerTest {
protected:
    void PutHelp(const std::string& text) { pc_.WriteHostFile('C', "KUDIR.HLP", text); }
    // The text window's row r (0 to 13), without trailing blanks.
    static std::string TextRow(const ScreenState& s, int r) {
        std::string row = Row(s, 9 + r).substr(2, 76);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
    static std::string Message(const ScreenState& s, size_t length) { return Row(s, 24).substr(1, length); }
};

class HelpScenario : public BothBuilds<HelpTest> {};

TEST_P(HelpScenario, TheWindowItsLabelsTopicsAndColours) {
    InstallWith({});
    PutHelp(ContextManual());
    pc_.Keys("{Alt+H}{Screen}{Esc}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(Row(s, 3).substr(1, 47), "\xDA\xC4Major Help Topics [Press ALT & number/letter]");
    EXPECT_EQ(Attr(s, 3, 3), 0x21);
    EXPECT_EQ(Attr(s, 3, 21), 0x24);
    EXPECT_EQ(Row(s, 8).substr(1, 1), "\xC3");
    EXPECT_EQ(Row(s, 8).substr(78, 1), "\xB4");
    EXPECT_EQ(Row(s, 8).substr(22, 34), "Help Text - Press ESC to Exit Help");
    EXPECT_EQ(Row(s, 23).substr(1, 3), "\xC0\xC4\xC4");
    // Topics down the columns: 1 to 4 at column 2, 5 and 6 at column 28; key, blank, title.
    EXPECT_EQ(Row(s, 4).substr(2, 16), "1 Directory list");
    EXPECT_EQ(Row(s, 7).substr(2, 15), "4 Options, part");
    EXPECT_EQ(Row(s, 4).substr(28, 15), "5 Help and keys");
    EXPECT_EQ(Row(s, 5).substr(28, 19), "6 Options, part two");
    EXPECT_EQ(Attr(s, 4, 2), 0x24);
    EXPECT_EQ(Attr(s, 4, 3), 0x2F);
    EXPECT_EQ(Attr(s, 4, 4), 0x2F);
    // Context 4 opens at the topic whose title begins with "Directory", the title line first.
    EXPECT_EQ(TextRow(s, 0), "Directory list");
    EXPECT_EQ(TextRow(s, 1), "Direct Text 00001");
    EXPECT_EQ(Attr(s, 9, 2), 0x20);
    // The menu bar with Help highlighted; the message line clear after a matching version.
    EXPECT_EQ(Row(s, 0).substr(33, 4), "Help");
    EXPECT_EQ(Attr(s, 0, 33), 0x34);
    EXPECT_EQ(Attr(s, 0, 0), 0x30);
    EXPECT_EQ(Attr(s, 0, 55), 0x34);
    EXPECT_EQ(Row(s, 24).substr(1, 10), std::string(10, '\xCD'));
    // Esc gives the list back.
    EXPECT_EQ(Row(Shot(1), 3), Row(Shot(1), 3).substr(0, 1) + Row(Shot(1), 3).substr(1, 78) + "\xBA");
    EXPECT_EQ(Row(Shot(1), 8).substr(1, 1), Row(Shot(1), 9).substr(1, 1));
}

struct ContextCase {
    const char* Name;
    bool Monitor;
    const char* Keys;
    const char* Opening;
};
class HelpContextTest : public BothBuildsWith<HelpTest, ContextCase> {};

TEST_P(HelpContextTest, EachMenuOpensAtItsTopic) {
    const ContextCase& c = Param();
    if (c.Monitor) InstallWith({});
    PutHelp(ContextManual());
    pc_.Keys(c.Keys);
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(TextRow(Shot(0), 0), c.Opening);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, HelpContextTest,
    ::testing::Combine(
        ::testing::Values(ContextCase{"Main", true, "{F1}{Screen}{Esc}{Esc}Y", "Directory list"},
                          ContextCase{"NoMonitor", false, "x{Screen}{Esc}{Esc}Y", "Help and keys"},
                          ContextCase{"Action", true, "{Alt+A}{F1}{Screen}{Esc}{Esc}{Esc}Y", "Action menu"},
                          ContextCase{"ActionAltH", true, "{Alt+A}{Alt+H}{Screen}{Esc}{Esc}{Esc}Y", "Action menu"},
                          ContextCase{"Format", true, "{Alt+F}{F1}{Screen}{Esc}{Esc}{Esc}Y", "Format menu"},
                          // Two topics begin with Options: the later one wins.
                          ContextCase{"Options", true, "{Alt+O}{F1}{Screen}{Esc}{Esc}{Esc}Y", "Options, part two"},
                          ContextCase{"QuitLeft", true, "{Esc}{Left}{Screen}{Esc}{Esc}Y", "Directory list"},
                          ContextCase{"OptionsRightAtTheEnd", true, "{Alt+O}{Ctrl+End}{Right}{Screen}{Esc}{Esc}Y",
                                      "Directory list"}),
        BothBuildValues()),
    BuildAndCaseNames<ContextCase>([](const ::testing::TestParamInfo<ContextCase>& param) {
        return std::string(param.param.Name);
    }));

TEST_P(HelpScenario, AMenuIsOpenedAgainAfterItsHelp) {
    InstallWith({});
    PutHelp(ContextManual());
    pc_.Keys("{Alt+F}{F1}{Esc}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 3).substr(12, 11), " dIsk drive");
    EXPECT_EQ(Attr(Shot(0), 0, 11), 0x34);
}

TEST_P(HelpScenario, TheOptionsFormKeepsAnEditAndItsCursorOverTheHelp) {
    InstallWith({});
    PutHelp(ContextManual());
    pc_.Keys("{Ctrl+Backspace}C:\\XY{F1}{Esc}{Screen}Z{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer("@O"), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(Row(s, 3).substr(23, 6), "C:\\XY ");
    EXPECT_EQ(s.CursorRow, 3);
    EXPECT_EQ(s.CursorColumn, 28);
}

TEST_P(HelpScenario, ContextFourTakesDirectoryInTheFirstBlockAndMainAfterIt) {
    InstallWith({});
    std::vector<std::string> head = {"Version 1.02", "*Main, too early", "main early", "*Directory early", "dir early"};
    std::vector<std::string> filler = Numbered(6200);  // 62,000 bytes
    std::vector<std::string> tail = {"*Directory too late", "dir late"};
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), filler.begin(), filler.end());
    lines.insert(lines.end(), tail.begin(), tail.end());
    PutHelp(Lines(lines));
    pc_.Keys("{F1}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(TextRow(Shot(0), 0), "Directory early");

    lines.push_back("*Main after the first block");
    PutHelp(Lines(lines));
    pc_.Keys("{F1}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(TextRow(Shot(1), 0), "Main after the first block");
}

TEST_P(HelpScenario, TwelveTopicsAreListedWithCutTitlesAndTheirKeys) {
    InstallWith({});
    // The file's first line is a topic: the LF before the file makes it topic 1.
    std::vector<std::string> lines;
    for (int t = 1; t <= 13; ++t) {
        char title[40];
        std::snprintf(title, sizeof title, "*T%02d title of thirty characters", t);
        lines.push_back(t == 2 ? "*Two   " : title);
        lines.push_back("body " + std::to_string(t));
    }
    lines.push_back("Version 1.02");
    PutHelp(Lines(lines));
    pc_.Keys("{F1}{Alt+1}{Screen}{Alt+C}{Screen}{Alt+2}{Screen}{Alt+0}{Screen}x{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(TextRow(s, 0), "T01 title of thirty characters");  // topic 1, opened at position 2
    EXPECT_EQ(Row(s, 4).substr(2, 26), "1 T01 title of thirty cha ");
    EXPECT_EQ(Row(s, 5).substr(2, 8), "2 Two   ");  // trailing blanks gone, the row blank after
    EXPECT_EQ(Attr(s, 5, 9), 0x21);
    EXPECT_EQ(Row(s, 4).substr(56, 22), "T09 title of thirty ch");
    EXPECT_EQ(Row(s, 4).substr(54, 1), "9");
    EXPECT_EQ(Row(s, 5).substr(54, 1), "A");
    EXPECT_EQ(Row(s, 7).substr(54, 24), "C T12 title of thirty ch");
    EXPECT_EQ(Row(s, 7).substr(78, 1), "\xB3");
    EXPECT_EQ(TextRow(Shot(1), 0), "T12 title of thirty characters");
    EXPECT_EQ(TextRow(Shot(2), 0), "Two");
    EXPECT_EQ(TextRow(Shot(3), 0), "Two");  // Alt+0 does nothing
    EXPECT_EQ(TextRow(Shot(4), 0), "Two");  // nor a plain letter
}

TEST_P(HelpScenario, LineAndPageMovesStopAtBothEnds) {
    InstallWith({});
    std::vector<std::string> lines = Numbered(40);
    lines[0] = "Version 1.02";
    PutHelp(Lines(lines));
    pc_.Keys("{F1}{Up}{Screen}{Down}{Screen}{PgDn}{Screen}{PgDn}{PgDn}{Screen}{Down}{Screen}{PgUp}{Screen}"
             "{Home}{Screen}{End}{Screen}{Ctrl+PgUp}{Screen}{Ctrl+End}{Up}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(TextRow(Shot(0), 0), "Version 1.02");
    EXPECT_EQ(TextRow(Shot(1), 0), "Text 00002");
    EXPECT_EQ(TextRow(Shot(1), 13), "Text 00015");
    EXPECT_EQ(TextRow(Shot(2), 0), "Text 00016");
    // Two more pages would pass the end: the last line stops on the bottom row.
    EXPECT_EQ(TextRow(Shot(3), 0), "Text 00027");
    EXPECT_EQ(TextRow(Shot(3), 13), "Text 00040");
    EXPECT_EQ(TextRow(Shot(4), 13), "Text 00040");
    EXPECT_EQ(TextRow(Shot(5), 0), "Text 00013");
    EXPECT_EQ(TextRow(Shot(5), 13), "Text 00026");
    EXPECT_EQ(TextRow(Shot(6), 0), "Version 1.02");
    EXPECT_EQ(TextRow(Shot(7), 0), "Text 00027");
    EXPECT_EQ(TextRow(Shot(7), 13), "Text 00040");
    EXPECT_EQ(TextRow(Shot(8), 0), "Version 1.02");
    EXPECT_EQ(TextRow(Shot(9), 0), "Text 00026");
    EXPECT_EQ(TextRow(Shot(9), 13), "Text 00039");
}

TEST_P(HelpScenario, EndOnAFileOfFewerThanFourteenLinesShowsItFromTheFirstLine) {
    InstallWith({});
    std::vector<std::string> lines = Numbered(5);
    lines[0] = "Version 1.02";
    PutHelp(Lines(lines));
    pc_.Keys("{F1}{End}{Screen}{Down}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    for (int shot : {0, 1}) {
        EXPECT_EQ(TextRow(Shot(shot), 0), "Version 1.02");
        EXPECT_EQ(TextRow(Shot(shot), 4), "Text 00005");
        EXPECT_EQ(TextRow(Shot(shot), 5), "");
    }
}

TEST_P(HelpScenario, AnotherOrAMissingVersionLeavesTheMessageAndTheHelpWorksOn) {
    for (const char* first : {"Version 1.03", "No mark here", "version 1.2", "Version"}) {
        SCOPED_TRACE(first);
        std::vector<std::string> lines = Numbered(30);
        lines[0] = first;
        PutHelp(Lines(lines));
        size_t base = pc_.States().size();
        pc_.Keys("x{Screen}{Down}{Screen}{Esc}{Esc}Y");
        ASSERT_EQ(RunViewer(), 0);
        EXPECT_EQ(Message(Shot(base), 46), HelpMismatch);
        EXPECT_EQ(Attr(Shot(base), 24, 1), 0x4F);
        EXPECT_EQ(TextRow(Shot(base + 1), 0), "Text 00002");
    }
    // A matching version (letter case ignored) without a monitor: the monitor's status instead.
    PutHelp(Lines({"VERSION 1.02", "Version 1.03"}));
    pc_.Keys("x{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Message(pc_.States().back(), 21), "KuRes(tm) not loaded;");
}

TEST_P(HelpScenario, LeftAndRightFromTheMainHelpLeadToOptionsAndTheQuitQuestion) {
    InstallWith({});
    PutHelp(ContextManual());
    pc_.Keys("{F1}{Left}{Screen}{Esc}{F1}{Right}{Screen}N{Alt+A}{F1}{Left}{Right}{Screen}{Esc}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(23, 25), "Comparison directory path");
    EXPECT_EQ(Message(Shot(1), 25), "Quit - Are you sure?  Y/N");
    EXPECT_EQ(Attr(Shot(1), 0, 44), 0x34);
    // In the Action menu's help the arrows do nothing.
    EXPECT_EQ(TextRow(Shot(2), 0), "Action menu");
}

TEST_P(HelpScenario, TheFileIsReadOnceAndItsBlocksAreGivenBackAtExit) {
    InstallWith({});
    // The monitor records this run: it counts the opens of the help file.
    SetMonitorWord(offsetof(ku::ResidentHeader, ViewerLock), 0);
    PutHelp(ContextManual());
    std::vector<pc::dos::BlockInfo> before = pc_.Chain();
    pc_.Keys("{F1}{Esc}{Alt+A}{F1}{Esc}{Esc}{F1}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    int opens = 0;
    for (const ku::DirEntry& e : ReadTable(pc_))
        if (std::string(e.FileName, 5) == "KUDIR" && std::string(e.Extension, 3) == "HLP") opens += e.UsageCount;
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(pc_.Chain().size(), before.size());
}

TEST_P(HelpScenario, TooLittleMemoryForTheThreeBlocksIsReportedAndTriedAgainLater) {
    InstallWith({});
    PutHelp(ContextManual());
    // Room for the viewer and two blocks of the help, not three.
    uint16_t largest = 0;
    pc_.dos().blocks().Allocate(0xFFFF, 0, largest);
    uint16_t keep = ForViewer(uint16_t(0x1800 + 2 * ku::HelpFile::BlockParagraphs + 0x40));
    ASSERT_GT(largest, keep);
    ASSERT_TRUE(pc_.dos().blocks().Allocate(uint16_t(largest - keep), 8, largest).Ok());
    std::vector<pc::dos::BlockInfo> before = pc_.Chain();
    pc_.Keys("{F1}{Screen}{F1}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Message(Shot(0), 26), "Not enough memory for help");
    EXPECT_NE(Row(Shot(0), 8).substr(1, 1), "\xC3");  // no window
    EXPECT_EQ(Message(Shot(1), 26), "Not enough memory for help");
    EXPECT_EQ(pc_.Chain().size(), before.size());
}

TEST_P(HelpScenario, AReadErrorEndsTheTextWithoutAQuestion) {
    InstallWith({});
    PutHelp(ContextManual());
    pc_.Faults('C').DataErrorFiles.insert("\\KUDIR.HLP");
    pc_.Keys("{F1}{Screen}{Down}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 8).substr(1, 1), "\xC3");
    EXPECT_EQ(TextRow(Shot(0), 0), "");
    EXPECT_EQ(Message(Shot(0), 46), HelpMismatch);  // no text, so no version mark
}

TEST_P(HelpScenario, OnlyTheFirst184320BytesAreUsed) {
    InstallWith({});
    std::vector<std::string> lines = Numbered(20000);  // 240,000 bytes; 15,360 lines of 12 fit
    lines[0] = "Version 1.02";
    PutHelp(Lines(lines));
    pc_.Keys("{F1}{End}{Screen}{PgUp}{Screen}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(TextRow(Shot(0), 13), "Text 15360");
    EXPECT_EQ(TextRow(Shot(0), 0), "Text 15347");
    EXPECT_EQ(TextRow(Shot(1), 0), "Text 15333");
}

// Bad input is shown without a crash and without a byte from outside the text: every row is a
// piece of the file, and moving down and up again shows the same rows.
struct BadCase {
    const char* Name;
    std::string Text;
};
class HelpBadInputTest : public BothBuildsWith<HelpTest, BadCase> {};

std::string Pattern(size_t size, bool binary) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        char c = binary ? char((i * 131 + 7) % 256) : char('a' + i % 26);
        if (binary && (c == '\r' || c == '\n' || c == 0)) c = 'x';
        text += c;
    }
    return text;
}
std::string PastBoundary(size_t size) {
    std::string text = Lines(Numbered(int(size / 12) + 1));
    text.resize(size - 3);
    return text + "END";
}

TEST_P(HelpBadInputTest, ShownRowsAreWindowsOfTheFile) {
    const std::string& text = Param().Text;
    InstallWith({});
    PutHelp(text);
    pc_.Keys("{F1}{Screen}{PgDn}{PgDn}{Screen}{Down}{Up}{Screen}{End}{Screen}{PgUp}{PgDn}{Screen}{Home}{Screen}"
             "{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    std::string used = text.substr(0, 184320);
    for (size_t i = 0; i < pc_.States().size() - 1; ++i) {
        for (int r = 0; r < 14; ++r) {
            std::string row = TextRow(Shot(i), r);
            if (!row.empty()) {
                EXPECT_NE(used.find(row), std::string::npos) << "shot " << i << " row " << r;
            }
        }
    }
    for (int r = 0; r < 14; ++r) EXPECT_EQ(TextRow(Shot(1), r), TextRow(Shot(2), r));
    for (int r = 0; r < 14; ++r) EXPECT_EQ(TextRow(Shot(3), r), TextRow(Shot(4), r));
    for (int r = 0; r < 14; ++r) EXPECT_EQ(TextRow(Shot(0), r), TextRow(Shot(5), r));
    // The last row of End holds the end of the text.
    std::string last;
    for (int r = 13; r >= 0 && last.empty(); --r) last = TextRow(Shot(3), r);
    std::string tail = used.substr(used.find_last_not_of("\r\n ") + 1 - std::min<size_t>(3, used.size()), 3);
    tail.erase(tail.find_last_not_of(' ') + 1);
    EXPECT_EQ(last.substr(last.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HelpBadInputTest,
    ::testing::Combine(
        ::testing::Values(BadCase{"NoLineEnds", Pattern(5000, false)}, BadCase{"Binary", Pattern(70000, true)},
                          BadCase{"LongLines", Lines({std::string(300, 'a') + "B", "short", std::string(77, 'c') + "D",
                                                      std::string(152, 'e'), "end"})},
                          BadCase{"UnixLines", "one\ntwo\n\nthree\nfour"},
                          BadCase{"LoneCarriageReturns", "one\rtwo\r\rthree\r\nfour\r"},
                          BadCase{"HugeLines",
                                  Lines({"start", std::string(10000, 'h') + "Z", Pattern(3001, false), "end"})},
                          BadCase{"PastBlockOne", PastBoundary(61441)}, BadCase{"PastBlockTwo", PastBoundary(122881)},
                          BadCase{"FullThreeBlocks", PastBoundary(184320)}, BadCase{"Empty", ""}),
        BothBuildValues()),
    BuildAndCaseNames<BadCase>([](const ::testing::TestParamInfo<BadCase>& param) {
        return std::string(param.param.Name);
    }));

// The installer's help and print commands, run by a program of the test with the installer's
// choices: the help opens at the installation overview, has no menu bar, and ignores the arrows.
class InstallerProbe : public pc::Program {
public:
    uint8_t Main() override {
        ku::dos::ShrinkProgramBlock();
        ui_.Init();
        ui_.critical.Install();
        ui_.SelectMode(3);
        ui_.SetColour(ku::colours::Title);
        ui_.GotoRowCol(0, 0);
        ui_.WriteText(" KuInstal(tm)  title line");
        char tail[128];
        ku::dos::CommandTail(tail, sizeof tail);
        if (tail[1] == 'P' || tail[1] == 'S') {
            // " P" or " S" and a start directory: the installer's whole message or the viewer's
            // shortened one.
            const char* start = tail[2] == ' ' ? tail + 3 : "A:";
            ku::MessageForm form = tail[1] == 'P' ? ku::MessageForm::Whole : ku::MessageForm::Shortened;
            ku::PrintSetup setup{start, form, &keep_, &reader_, pc::TransferArea() + ku::dos::area::CallBytes};
            ku::PrintTextFile(ui_, setup, "KuRead.Me", 55);
            ui_.ReadKey();
        } else {
            ku::HelpSetup setup{ku::HelpVariant::Installer, "A:", " 1.02", HelpMismatch, &keep_, nullptr};
            for (int i = 0; i < 2; ++i) help_.HelpViewer(ui_, setup, ku::HelpContext::Options);
            help_.FreeHelp();
        }
        return 0;
    }

private:
    ku::Toolkit ui_;
    ku::LineReader reader_{ui_};
    ku::HelpFile help_;
    uint16_t keep_ = 0;
};

class InstallerHelpTest : public HelpTest {
protected:
    void SetUp() override {
        HelpTest::SetUp();
        pc_.programs().Register<InstallerProbe>("INSTPRB", pc::ProgramLayout{0x1000, 0x0B40, 0x1000, 0x1000});
        pc_.MapDrive('A', TestDrive{true});
        pc_.AddProgramFile("C:\\INSTPRB.EXE", "INSTPRB");
    }
};

class InstallerHelpScenario : public BothBuilds<InstallerHelpTest> {};

TEST_P(InstallerHelpScenario, OpensAtTheInstallationOverviewWithoutMenuBarAndIgnoresTheArrows) {
    std::vector<std::string> lines = {"*Action menu", "action text", "Installation Overview is a topic", "",
                                      "*Installation", "Installation Overview", "----------------------",
                                      "Put the diskette in drive A:", "Version 1.02"};
    pc_.WriteHostFile('A', "KUDIR.HLP", Lines(lines));
    std::vector<pc::dos::BlockInfo> before = pc_.Chain();
    pc_.Keys("{Screen}{Left}{Right}{Screen}{Esc}{Esc}");
    ASSERT_EQ(pc_.Run("C:\\INSTPRB.EXE"), 0);
    const ScreenState& s = Shot(0);
    EXPECT_EQ(TextRow(s, 0), "Installation Overview");
    EXPECT_EQ(TextRow(s, 1), "----------------------");
    EXPECT_EQ(Row(s, 3).substr(3, 19), "Major Help Topics\xC4\xC4");
    EXPECT_EQ(Row(s, 0).substr(0, 14), " KuInstal(tm) ");
    EXPECT_EQ(Attr(s, 0, 5), 0x79);
    EXPECT_EQ(Row(s, 4).substr(2, 13), "1 Action menu");
    EXPECT_EQ(Row(s, 24).substr(1, 10), std::string(10, '\xCD'));
    EXPECT_EQ(TextRow(Shot(1), 0), "Installation Overview");
    EXPECT_EQ(Row(Shot(1), 0).substr(55, 20), Row(s, 0).substr(55, 20));
    EXPECT_EQ(pc_.Chain().size(), before.size());
}

TEST_P(InstallerHelpScenario, WithoutTheOverviewTheHelpOpensAtTheStart) {
    pc_.WriteHostFile('A', "KUDIR.HLP", Lines({"Version 1.02", "Installation Overview", "no underline"}));
    pc_.Keys("{Screen}{Esc}{Esc}");
    ASSERT_EQ(pc_.Run("C:\\INSTPRB.EXE"), 0);
    EXPECT_EQ(TextRow(Shot(0), 0), "Version 1.02");
}

TEST_P(InstallerHelpScenario, TheReadMeBreaksPagesAfter55Lines) {
    pc_.WriteHostFile('A', "KUREAD.ME", Lines(Numbered(111)));
    pc_.Keys("Y{Esc}");
    ASSERT_EQ(pc_.Run("C:\\INSTPRB.EXE", " P"), 0);
    std::string expected;
    for (int i = 1; i <= 111; ++i) {
        expected += Lines(Numbered(1, i));
        if (i % 55 == 0) expected += '\f';
    }
    EXPECT_EQ(pc_.Printer(), expected + "\f");
}

TEST_P(InstallerHelpScenario, ALongPathIsNamedWholeByTheInstallerAndShortenedByTheViewer) {
    std::string dir = "A:";
    for (char c : std::string("DEFGHI")) dir += "\\" + std::string(8, c);
    std::string path = dir + "\\KuRead.Me";  // 66 characters
    pc_.Keys("{Screen}{Esc}{Screen}{Esc}");
    ASSERT_EQ(pc_.Run("C:\\INSTPRB.EXE", " P " + dir), 0);
    ASSERT_EQ(pc_.Run("C:\\INSTPRB.EXE", " S " + dir), 0);
    std::string whole = "Cannot open file - " + path;
    EXPECT_EQ(Row(Shot(0), 24).substr(1, whole.size()), whole.substr(0, 79));
    std::string cut = whole.substr(0, 45) + " ... " + whole.substr(whole.size() - 28);
    EXPECT_EQ(cut.size(), 78u);
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 78), cut);
}

INSTANTIATE_TEST_SUITE_P(Builds, HelpScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, InstallerHelpScenario, BothBuildValues(), BuildName);

}  // namespace
