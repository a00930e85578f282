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

// Wherever the Ctrl+C lands in a batch file that shows its lines (before a line, in its prompt,
// in the line itself or its line end), the question starts a line of its own, and the answer is
// followed by the blank line that comes before every prompt.
TEST_F(ShellBreak, TheQuestionStartsALineAndABlankLineFollowsTheAnswer) {
    for (int lines_before = 0; lines_before < 12; ++lines_before) {
        std::string batch;
        for (int i = 0; i < lines_before; ++i) batch += "rem x\r\n";
        ShellPc pc;
        pc.File('C', "LOOP.BAT", batch + ":top\r\ngoto top\r\n");
        pc.Run({"LOOP", "VER"}, "{Ctrl+C}y");
        std::string out = pc.Output();
        EXPECT_NE(out.find("\nTerminate batch job (Y/N)? y\n\nC:\\>VER\n\nMS-DOS Version 5.00\n"), std::string::npos)
            << lines_before << ":\n" << out;
    }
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


// COPY and TYPE of a large file stop between blocks, with BREAK ON or OFF and output that never
// reaches the console; a copy's partial target goes, a join onto its first source is undone.
TEST(ShellBreakLong, CopyAndTypeStopBetweenBlocks) {
    const std::string big(4 << 20, 'x');
    struct Case {
        const char* setting;
        const char* line;
        const char* key;
        const char* listed = "";  // the names a join shows
    };
    const Case cases[] = {
        {"BREAK OFF", "COPY E:BIG.DAT E:OUT.DAT", "{Ctrl+C}"},
        {"BREAK ON", "COPY E:BIG.DAT E:OUT.DAT", "{Ctrl+C}"},
        {"BREAK OFF", "COPY E:BIG.DAT E:OUT.DAT", "{Ctrl+Break}"},
        {"BREAK OFF", "COPY E:A.TXT+E:BIG.DAT E:OUT.DAT", "{Ctrl+C}", "E:A.TXT\nE:BIG.DAT\n"},
        {"BREAK OFF", "COPY E:A.TXT+E:BIG.DAT", "{Ctrl+C}", "E:A.TXT\nE:BIG.DAT\n"},
        {"BREAK OFF", "TYPE E:BIG.DAT > NUL", "{Ctrl+C}"},
        {"BREAK ON", "TYPE E:BIG.DAT > E:OUT.DAT", "{Ctrl+C}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + ", " + c.line + ", " + c.key);
        ShellPc shell;
        shell.pc().MapDrive('E');
        shell.File('E', "BIG.DAT", big);
        shell.File('E', "A.TXT", "aaa\r\n");
        shell.Run({"@ECHO OFF", c.setting, c.line, "ECHO after"}, c.key);
        EXPECT_EQ(shell.Output(), std::string("C:\\>@ECHO OFF\n") + c.listed + "^C\nafter\n");
        EXPECT_EQ(shell.Read('E', "A.TXT"), "aaa\r\n");
        auto out = shell.Read('E', "OUT.DAT");
        // TYPE into a file stops with part of it there.
        if (std::string(c.line).find("TYPE") != std::string::npos && out) EXPECT_LT(out->size(), big.size());
        else EXPECT_FALSE(out);
        EXPECT_TRUE(shell.pc().InputSpent());
    }
}

// The key reaches the console while TYPE shows the file: at most the block that DOS was writing
// when it saw the key follows the ^C, then the next command runs.
TEST(ShellBreakLong, TypeToTheScreenStops) {
    ShellPc shell;
    shell.pc().MapDrive('E');
    shell.File('E', "BIG.TXT", std::string(4 << 20, 'x'));
    shell.Run({"@ECHO OFF", "TYPE E:BIG.TXT", "ECHO after"}, "{Ctrl+C}");
    std::string out = shell.Output();
    size_t at = out.find("^C\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(out.size() - at, 4096 + std::string("^C\nafter\n").size());
    EXPECT_EQ(out.substr(out.size() - 6), "after\n");
}

}  // namespace
}  // namespace ku::test
