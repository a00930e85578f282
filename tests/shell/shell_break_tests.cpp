// Ctrl+C in the command interpreter: at the prompt, in its own commands, in programs it runs and
// in batch files, with "Terminate batch job (Y/N)?"; and BREAK.

#include <gtest/gtest.h>

#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

class ShellBreak : public ::testing::Test {
protected:
    std::string Run(const std::vector<std::string>& lines, const std::string& keys) {
        shell.Run(lines, keys);
        return shell.Output();
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    ShellPc shell;
};

// A batch file that loops without touching the console is stopped all the same; the answer Y
// ends it and the next line runs, N lets it go on.
TEST_F(ShellBreak, ALoopingBatchFileAsksToTerminate) {
    shell.File('C', "LOOP.BAT", "@echo off\r\n:top\r\ngoto top\r\necho never\r\n");
    EXPECT_EQ(Run({"LOOP", "ECHO after"}, "{Ctrl+C}y"),
              "C:\\>LOOP\n^C\nTerminate batch job (Y/N)? y\n\nC:\\>ECHO after\nafter\n");
    EXPECT_TRUE(shell.pc().InputSpent());

    ShellPc again;
    again.File('C', "LOOP.BAT", "@echo off\r\n:top\r\ngoto top\r\n");
    again.Run({"LOOP"}, "{Ctrl+Break}xn{Ctrl+C}Y");
    EXPECT_EQ(again.Output(), "C:\\>LOOP\n^C\nTerminate batch job (Y/N)? n\n^C\nTerminate batch job (Y/N)? Y\n");
}

// A program is ended by DOS through the shell's handler; in a batch file the shell then asks.
TEST_F(ShellBreak, AProgramIsEndedAndItsBatchFileAsks) {
    std::string out = Run({"@ECHO OFF", "CHATTER", "ECHO %ERRORLEVEL% after"}, "{Ctrl+C}");
    EXPECT_NE(out.find("chat\n^C\n"), std::string::npos);
    EXPECT_LT(Count(out, "chat\n"), 3000u);
    EXPECT_EQ(out.find("Terminate"), std::string::npos);
    EXPECT_NE(out.find("after"), std::string::npos);

    ShellPc batch;
    batch.File('C', "CHAT.BAT", "@echo off\r\nchatter\r\necho never\r\n");
    batch.Run({"CHAT", "ECHO after"}, "{Ctrl+C}y");
    out = batch.Output();
    EXPECT_NE(out.find("chat\n^C\nTerminate batch job (Y/N)? y\n\nC:\\>ECHO after\nafter\n"), std::string::npos);
    EXPECT_EQ(out.find("never"), std::string::npos);
}

TEST_F(ShellBreak, AtThePromptTheLineIsDroppedAndAtAQuestionTheCommandEnds) {
    shell.File('C', "AUTOEXEC.BAT", "@echo off\r\n");
    shell.File('C', "KEEP.TXT", "x");
    shell.pc().Keys("del *.*{Enter}{Ctrl+C}dir{Ctrl+C}pause{Enter}{Ctrl+C}exit{Enter}");
    ASSERT_TRUE(shell.pc().Run("Z:\\COMMAND.COM", " /P /D"));
    EXPECT_EQ(shell.Output(),
              "C:\\>del *.*\n"
              "All files in directory will be deleted!\n"
              "Are you sure (Y/N)?^C\n"
              "\nC:\\>dir^C\n"
              "\nC:\\>pause\n"
              "Press any key to continue . . .^C\n"
              "\nC:\\>exit\n");
    EXPECT_TRUE(shell.Read('C', "KEEP.TXT"));
}

TEST_F(ShellBreak, DirStopsListingAtThePause) {
    for (int i = 0; i < 30; ++i) shell.File('C', "F" + std::to_string(i) + ".TXT", "x");
    std::string out = Run({"DIR /P", "ECHO after"}, "{Ctrl+C}");
    EXPECT_NE(out.find("Press any key to continue . . .^C\n\nC:\\>ECHO after\nafter\n"), std::string::npos);
    EXPECT_EQ(out.find("file(s)"), std::string::npos);
}

TEST_F(ShellBreak, BreakShowsAndSetsDosChecking) {
    EXPECT_EQ(Run({"@ECHO OFF", "BREAK", "BREAK ON", "BREAK", "break off", "BREAK", "BREAK MAYBE", "BREAK ON X"}, ""),
              "C:\\>@ECHO OFF\nBREAK is off\nBREAK is on\nBREAK is off\nMust specify ON or OFF\nMust specify ON or OFF\n");
}

}  // namespace
}  // namespace ku::test
