// Printing from the viewer: the manual and the directory list, through the PC's printer with its
// fault script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios/printer.h"
#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using pc::PrinterFault;
using pc::PrinterFaultKind;

constexpr const char* ErrorQuestion = "Printer Error - Abort printing? Ignore & continue? Retry?  (A/I/R)";
constexpr const char* PaperQuestion = "Printer out of paper - Continue?  (Y/N)";

// A manual of `count` lines "Line 001" ... with DOS line ends.
std::string Manual(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        char line[24];
        std::snprintf(line, sizeof line, "Line %03d\r\n", i);
        text += line;
    }
    return text;
}

class PrintTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        InstallWith({});
    }
    void PutManual(const std::string& text) { pc_.WriteHostFile('C', "KUDIR.HLP", text); }
    // The message line of a snapshot begins with `expected`.
    void ExpectMessage(size_t shot, const std::string& expected) {
        EXPECT_EQ(Row(Shot(shot), 24).substr(1, expected.size()), expected);
    }
    // An Esc waiting in the BIOS keyboard buffer, for the poll between lines.
    void EscWaiting() { pc_.machine().bios().keyboard().ring().Push(0x011B); }
};

class PrintScenario : public BothBuilds<PrintTest> {};

struct PageCase {
    int Lines;
    int FormFeeds;
};
class ManualPagesTest : public BothBuildsWith<PrintTest, PageCase> {};

TEST_P(ManualPagesTest, TheManualBreaksPagesAfter56LinesAndEndsWithOneFormFeed) {
    const PageCase c = Param();
    PutManual(Manual(c.Lines));
    pc_.Keys("{Alt+A}{Alt+M}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    std::string expected;
    for (int i = 1; i <= c.Lines; ++i) {
        expected += Manual(i).substr(size_t(i - 1) * 10);
        if (i % 56 == 0) expected += '\f';
    }
    if (c.Lines % 56 != 0 || c.Lines == 0) expected += '\f';
    EXPECT_EQ(pc_.Printer(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\f'), c.FormFeeds);
}
INSTANTIATE_TEST_SUITE_P(Lines, ManualPagesTest,
                         ::testing::Combine(::testing::Values(PageCase{0, 1}, PageCase{1, 1}, PageCase{56, 1},
                                                              PageCase{112, 2}, PageCase{113, 3}),
                                            BothBuildValues()),
                         BuildAndCaseNames<PageCase>());

TEST_P(PrintScenario, LinesArePrintedUnchangedAndALongLineIsCutByTheLineReader) {
    std::string long_line(85, 'x');
    long_line[80] = 'Y';
    PutManual("*Topic line\r\n\r\n" + long_line + "\r\nlast without line end");
    pc_.Keys("{Alt+A}{Alt+M}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    // The reader gives 80 characters, drops the 81st and gives the rest as the next line.
    EXPECT_EQ(pc_.Printer(), "*Topic line\r\n\r\n" + std::string(80, 'x') + "\r\nxxxx\r\nlast without line end\r\n\f");
}

TEST_P(PrintScenario, NoToTheOnLineQuestionPrintsNothingAndAMissingManualIsReported) {
    PutManual(Manual(3));
    pc_.Keys("{Alt+A}{Alt+M}{Screen}N{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(0, "Put printer on-line. Continue? Y/N");
    EXPECT_EQ(pc_.Printer(), "");

    ASSERT_TRUE(std::filesystem::remove(pc_.HostFolder('C') + "/KUDIR.HLP"));
    pc_.Keys("{Alt+A}{Alt+M}{Screen}{Down}{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(1, "Cannot open file - C:\\KuDir.HLP");
    EXPECT_EQ(Attr(Shot(1), 24, 1), 0x4F);
    // The message stays until the next key.
    EXPECT_EQ(Row(Shot(2), 24).substr(1, 10), std::string(10, '\xCD'));
}

TEST_P(PrintScenario, AReadErrorIsAskedAboutAndNoEndsTheFileWithItsFormFeed) {
    PutManual(Manual(3));
    pc_.Faults('C').DataErrorFiles.insert("\\KUDIR.HLP");
    pc_.Keys("{Alt+A}{Alt+M}Y{Screen}Y{Screen}N{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const std::string question = "DOS detected a data error (CRC) error. Retry? Y/N";
    ExpectMessage(0, question);
    ExpectMessage(1, question);  // Yes made the same read again
    EXPECT_EQ(pc_.Printer(), "\f");
    // The file was closed: the next run prints it whole.
    pc_.Faults('C').DataErrorFiles.clear();
    pc_.Keys("{Alt+A}{Alt+M}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(pc_.Printer(), "\f" + Manual(3) + "\f");
}

TEST_P(PrintScenario, EscBeforeTheFirstLineTerminatesWithNothingOnPaper) {
    PutManual(Manual(3));
    EscWaiting();
    pc_.Keys("{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer("@A @M Y"), 0);
    ExpectMessage(0, "Terminated per your request!");
    EXPECT_EQ(pc_.Printer(), "");
}

TEST_P(PrintScenario, ATimeOutOnceIsRetriedSilently) {
    PutManual(Manual(2));
    pc_.SetPrinterFaults({PrinterFault{2, PrinterFaultKind::TimeOut, 1}});
    pc_.Keys("{Alt+A}{Alt+M}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(pc_.Printer(), Manual(2) + "\f");
    EXPECT_EQ(pc_.machine().bios().printer().FailedAttempts(), 1u);
}

TEST_P(PrintScenario, TwoTimeOutsInOneLineAreSilentAndTheThirdIsAsked) {
    PutManual(Manual(2));
    // One time-out on the third character, two on the sixth: the third of the line is asked.
    pc_.SetPrinterFaults({PrinterFault{2, PrinterFaultKind::TimeOut, 1}, PrinterFault{5, PrinterFaultKind::TimeOut, 2}});
    pc_.Keys("{Alt+A}{Alt+M}Y{Screen}R{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(0, ErrorQuestion);
    EXPECT_EQ(Attr(Shot(0), 24, 1), 0x4F);
    EXPECT_EQ(pc_.Printer(), Manual(2) + "\f");
    EXPECT_EQ(pc_.machine().bios().printer().FailedAttempts(), 3u);
}

TEST_P(PrintScenario, TheSilentRetriesAreCountedPerLine) {
    PutManual(Manual(2));
    // Two time-outs in each line: never a question.
    pc_.SetPrinterFaults({PrinterFault{1, PrinterFaultKind::TimeOut, 2}, PrinterFault{11, PrinterFaultKind::TimeOut, 2}});
    pc_.Keys("{Alt+A}{Alt+M}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(pc_.Printer(), Manual(2) + "\f");
    EXPECT_EQ(pc_.machine().bios().printer().FailedAttempts(), 4u);
}

TEST_P(PrintScenario, OnlyAQuestionAboutATimeOutStartsTheSilentRetriesAgain) {
    PutManual(Manual(2));
    // On the third character: a time-out (silent), an I/O error (asked), then two time-outs: the
    // first is the line's second silent retry, the second is asked.
    pc_.SetPrinterFaults({PrinterFault{2, PrinterFaultKind::TimeOut, 1}, PrinterFault{2, PrinterFaultKind::IoError, 1},
                          PrinterFault{2, PrinterFaultKind::TimeOut, 2}});
    pc_.Keys("{Alt+A}{Alt+M}Y{Screen}R{Screen}R{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(0, ErrorQuestion);
    ExpectMessage(1, ErrorQuestion);
    EXPECT_EQ(pc_.Printer(), Manual(2) + "\f");
}

struct AnswerCase {
    const char* Name;
    PrinterFaultKind Kind;
    uint32_t Fails;    // 0: the fault holds
    const char* Keys;  // ignored keys first, then the answer
    const char* Question;
    const char* Printed;
};
class PrinterAnswerTest : public BothBuildsWith<PrintTest, AnswerCase> {};

TEST_P(PrinterAnswerTest, TheQuestionFitsTheStatusAndTheAnswerActs) {
    const AnswerCase& c = Param();
    PutManual(Manual(2));  // "Line 001\r\nLine 002\r\n"; the fault is on the third character
    pc_.SetPrinterFaults({PrinterFault{2, c.Kind, c.Fails}});
    pc_.Keys(std::string("{Alt+A}{Alt+M}Y{Screen}") + c.Keys + "{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    ExpectMessage(0, c.Question);
    EXPECT_EQ(pc_.Printer(), c.Printed);
}

constexpr const char* Both = "Line 001\r\nLine 002\r\n\f";
constexpr const char* Dropped = "LiLine 002\r\n\f";
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterAnswerTest,
    ::testing::Combine(
        ::testing::Values(AnswerCase{"TimeOutA", PrinterFaultKind::TimeOut, 0, "YNA", ErrorQuestion, "Li"},
                          AnswerCase{"TimeOutEsc", PrinterFaultKind::TimeOut, 0, "{Esc}", ErrorQuestion, "Li"},
                          AnswerCase{"TimeOutAltA", PrinterFaultKind::TimeOut, 0, "{Alt+A}", ErrorQuestion, "Li"},
                          AnswerCase{"TimeOutR", PrinterFaultKind::TimeOut, 4, "R", ErrorQuestion, Both},
                          AnswerCase{"IoErrorR", PrinterFaultKind::IoError, 1, "R", ErrorQuestion, Both},
                          AnswerCase{"IoErrorI", PrinterFaultKind::IoError, 1, "I", ErrorQuestion, Dropped},
                          AnswerCase{"PaperY", PrinterFaultKind::PaperOut, 1, "ARIY", PaperQuestion, Both},
                          AnswerCase{"PaperN", PrinterFaultKind::PaperOut, 0, "N", PaperQuestion, "Li"},
                          AnswerCase{"BothR", PrinterFaultKind::PaperOutIoError, 1, "R", PaperQuestion, Both},
                          AnswerCase{"BothI", PrinterFaultKind::PaperOutIoError, 1, "I", PaperQuestion, Dropped},
                          AnswerCase{"BothA", PrinterFaultKind::PaperOutIoError, 0, "A", PaperQuestion, "Li"},
                          AnswerCase{"BothY", PrinterFaultKind::PaperOutIoError, 1, "Y", PaperQuestion, Both},
                          AnswerCase{"BothN", PrinterFaultKind::PaperOutIoError, 0, "N", PaperQuestion, "Li"}),
        BothBuildValues()),
    BuildAndCaseNames<AnswerCase>([](const ::testing::TestParamInfo<AnswerCase>& param) {
        return std::string(param.param.Name);
    }));

class PrintDirectoryTest : public ViewerTest {};

class PrintDirectoryScenario : public BothBuilds<PrintDirectoryTest> {};

TEST_P(PrintDirectoryScenario, OneLinePerEntryAsOnTheScreenAndAFormFeed) {
    InstallWith(NumberedEntries(3));
    pc_.Keys("{Alt+A}{Alt+P}{Screen}Y{Screen}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 34), "Put printer on-line. Continue? Y/N");
    std::string printed = pc_.Printer();
    EXPECT_EQ(printed.back(), '\f');
    // Each paper line is the screen line of the list, and there is one for every entry shown.
    std::vector<std::string> shown;
    for (int row = 3; row <= 23; ++row) {
        std::string screen = Row(Shot(1), row).substr(1, 78);
        screen.erase(screen.find_last_not_of(' ') + 1);
        if (!screen.empty()) shown.push_back(screen);
    }
    EXPECT_GE(shown.size(), 3u);
    std::vector<std::string> paper;
    for (size_t at = 0; printed.find("\r\n", at) != std::string::npos; at = printed.find("\r\n", at) + 2)
        paper.push_back(printed.substr(at, printed.find("\r\n", at) - at));
    EXPECT_EQ(paper, shown);
    EXPECT_EQ(printed.substr(printed.rfind("\r\n") + 2), "\f");
}

TEST_P(PrintDirectoryScenario, MarkedEntriesCarryTheirMarkInColumn35) {
    InstallWith(NumberedEntries(3));
    // Marking mode: "*" marks the entry under the cursor and moves down; the second stays blank.
    pc_.Keys("{Alt+A}{Alt+K}*{Down}*{Esc}{Alt+A}{Alt+P}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    std::vector<std::string> paper;
    std::string printed = pc_.Printer();
    for (size_t at = 0; printed.find("\r\n", at) != std::string::npos; at = printed.find("\r\n", at) + 2)
        paper.push_back(printed.substr(at, printed.find("\r\n", at) - at));
    ASSERT_EQ(paper.size(), 3u);
    EXPECT_EQ(paper[0].substr(34, 1), "*");
    EXPECT_EQ(paper[1].substr(34, 1), " ");
    EXPECT_EQ(paper[2].substr(34, 1), "*");
    EXPECT_EQ(paper[2].substr(35, 18), "C:\\DATA\\F002.TXT");
}

INSTANTIATE_TEST_SUITE_P(Builds, PrintScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, PrintDirectoryScenario, BothBuildValues(), BuildName);

}  // namespace
