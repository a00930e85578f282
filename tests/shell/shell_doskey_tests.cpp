// DOSKEY in the command interpreter, as transcripts: macros typed at the prompt and run command
// by command, their listing, the history, and what DOSKEY refuses.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

class ShellDoskey : public ::testing::Test {
protected:
    std::string Run(const std::vector<std::string>& lines, const std::string& keys = "") {
        shell.Run(lines, keys);
        return shell.Output();
    }
    ShellPc shell;
};

TEST_F(ShellDoskey, AMacroRunsItsCommandsWithTheWordsTyped) {
    EXPECT_EQ(Run({"DOSKEY mc=MD $1$TCD $1$TECHO [$*]", "mc NEW two", "CD"}),
              "C:\\>DOSKEY mc=MD $1$TCD $1$TECHO [$*]\n"
              "DOSKey installed.\n"
              "\n"
              "C:\\>mc NEW two\n"
              "\n"
              "C:\\>CD NEW\n"
              "\n"
              "C:\\NEW>ECHO [NEW two]\n"
              "[NEW two]\n"
              "\n"
              "C:\\NEW>CD\n"
              "C:\\NEW\n");
    EXPECT_TRUE(std::filesystem::is_directory(shell.pc().HostFolder('C') + "/NEW"));
}

TEST_F(ShellDoskey, RedirectionAndPipesComeFromTheirCodes) {
    shell.File('C', "IN.TXT", "pear\r\napple\r\n");
    std::string out =
        Run({"@ECHO OFF", "DOSKEY save=ECHO $1 $G OUT.TXT$TSORT $L IN.TXT $B FIND \"p\"$TECHO $$1", "save kept"});
    EXPECT_EQ(shell.Read('C', "OUT.TXT"), "kept \r\n");
    EXPECT_NE(out.find("apple\npear\n"), std::string::npos) << out;
    EXPECT_NE(out.find("$1\n"), std::string::npos) << out;
}

TEST_F(ShellDoskey, MacrosListDeleteAndReplace) {
    EXPECT_EQ(Run({"@ECHO OFF", "DOSKEY ls=DIR /W", "DOSKEY e = ECHO $*", "DOSKEY LS=DIR /B", "DOSKEY /MACROS",
                   "DOSKEY ls=", "DOSKEY /M", "ls"}),
              "C:\\>@ECHO OFF\n"
              "DOSKey installed.\n"
              "E=ECHO $*\n"
              "LS=DIR /B\n"
              "E=ECHO $*\n"
              "Bad command or file name\n");
}

// As in DOS 5, macros belong to the prompt: a batch file's lines are never expanded, and a blank
// before the name keeps a typed line from being one.
TEST_F(ShellDoskey, BatchLinesAndALeadingBlankAreNotExpanded) {
    shell.File('C', "T.BAT", "@echo off\r\nhi\r\necho done\r\n");
    EXPECT_EQ(Run({"@ECHO OFF", "DOSKEY hi=ECHO macro", "hi", "T", " hi"}),
              "C:\\>@ECHO OFF\n"
              "DOSKey installed.\n"
              "macro\n"
              "Bad command or file name\n"
              "done\n"
              "Bad command or file name\n");
}

TEST_F(ShellDoskey, TypedLinesExpandAndTheHistoryListsThemOldestFirst) {
    // A second shell reads the keyboard; the start-up line that started it is history too.
    std::string out = Run({"COMMAND"}, "DOSKEY v=VER$TECHO two{Enter}v{Enter}DOSKEY /HISTORY{Enter}EXIT{Enter}");
    EXPECT_NE(out.find("C:\\>v\n\nMS-DOS Version 5.00\n\nC:\\>ECHO two\ntwo\n"), std::string::npos) << out;
    EXPECT_NE(out.find("C:\\>DOSKEY /HISTORY\nCOMMAND\nDOSKEY v=VER$TECHO two\nv\nDOSKEY /HISTORY\n"),
              std::string::npos)
        << out;
}

TEST_F(ShellDoskey, ABreakEndsTheMacro) {
    std::string out = Run({"@ECHO OFF", "DOSKEY m=CHATTER$TECHO never", "m", "ECHO after"}, "{Ctrl+C}");
    EXPECT_NE(out.find("chat\n^C\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << out;
    EXPECT_NE(out.find("after"), std::string::npos) << out;
}

TEST_F(ShellDoskey, WhatDoskeyRefuses) {
    EXPECT_EQ(Run({"@ECHO OFF", "DOSKEY =VER", "DOSKEY name", "DOSKEY /X", "DOSKEY m=ECHO $*$*",
                   "m " + std::string(90, 'a'), "DOSKEY /MACROS"}),
              "C:\\>@ECHO OFF\n"
              "DOSKey installed.\n"
              "Invalid macro definition\n"
              "Invalid macro definition\n"
              "Invalid switch - /X\n"
              "Line too long\n"
              "M=ECHO $*$*\n");
}

}  // namespace
}  // namespace ku::test
