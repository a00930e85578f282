// Batch files and programs: line by line as DOS runs them, parameters, GOTO, IF, CALL, the
// search along PATH, ERRORLEVEL, the environment children get, and the keyboard prompt.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/dos_api.h"
#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

class ShellBatch : public ::testing::Test {
protected:
    std::string Run(const std::vector<std::string>& lines, const std::string& keys = "") {
        shell.Run(lines, keys);
        return shell.Output();
    }
    ShellPc shell;
};

TEST_F(ShellBatch, EchoOnShowsEachLineWithThePromptAndAtHidesOne) {
    shell.File('C', "T.BAT", "echo one\r\n@echo two\r\n:label\r\n\r\nver\r\n");
    EXPECT_EQ(Run({"T"}),
              "C:\\>T\n"
              "\n"
              "C:\\>echo one\n"
              "one\n"
              "two\n"
              "\n"
              "C:\\>ver\n"
              "\n"
              "MS-DOS Version 5.00\n");
}

TEST_F(ShellBatch, ParametersShiftAndVariables) {
    shell.File('C', "ARGS.BAT",
               "@echo off\r\necho %0 [%1] [%2] [%3]\r\nshift\r\necho %0 [%1]\r\necho %comspec% 100%%\r\n");
    EXPECT_EQ(Run({"@ECHO OFF", "ARGS one,two   three"}),
              "C:\\>@ECHO OFF\nARGS [one] [two] [three]\none [two]\nZ:\\COMMAND.COM 100%\n");
}

TEST_F(ShellBatch, EchoStateComesBackWhenTheBatchEnds) {
    shell.File('C', "QUIET.BAT", "@echo off\r\necho inside\r\n");
    EXPECT_EQ(Run({"QUIET", "ECHO"}), "C:\\>QUIET\ninside\n\nC:\\>ECHO\nECHO is on\n");
}

TEST_F(ShellBatch, GotoAndIfErrorlevelMakeALoop) {
    shell.File('C', "LOOP.BAT",
               "@echo off\r\n"
               "exitcode 0\r\n"
               ":again\r\n"
               "if errorlevel 3 goto done\r\n"
               "if errorlevel 2 exitcode 3\r\n"
               "if not errorlevel 2 exitcode 2\r\n"
               "echo round\r\n"
               "goto AGAIN\r\n"
               ":done\r\n"
               "if exist loop.bat echo found\r\n"
               "if \"%1\"==\"x\" echo one is x\r\n"
               "if not %1==x echo never\r\n"
               "goto nowhere\r\n"
               "echo not reached\r\n");
    EXPECT_EQ(Run({"@ECHO OFF", "LOOP x"}), "C:\\>@ECHO OFF\nround\nround\nfound\none is x\nLabel not found\n");
}

TEST_F(ShellBatch, IfSyntaxErrors) {
    shell.File('C', "BAD.BAT", "@echo off\r\nif errorlevel x echo no\r\nif a== \r\nif nothing\r\necho end\r\n");
    EXPECT_EQ(Run({"@ECHO OFF", "BAD"}), "C:\\>@ECHO OFF\nSyntax error\nSyntax error\nSyntax error\nend\n");
}

TEST_F(ShellBatch, CallReturnsAndPlainBatchChainsWithoutReturning) {
    shell.File('C', "MAIN.BAT", "@echo off\r\necho main\r\ncall sub A\r\necho back\r\nsub B\r\necho never\r\n");
    shell.File('C', "SUB.BAT", "@echo sub %1\r\n");
    EXPECT_EQ(Run({"@ECHO OFF", "MAIN", "ECHO after"}), "C:\\>@ECHO OFF\nmain\nsub A\nback\nsub B\nafter\n");
}

TEST_F(ShellBatch, ALineAddedWhileTheBatchRunsIsRun) {
    // DOS reads a batch file again for every line, so a batch that appends to itself runs the
    // new line.
    shell.File('C', "GROW.BAT", "@echo off\r\necho echo added>> grow.bat\r\n");
    EXPECT_EQ(Run({"@ECHO OFF", "GROW"}), "C:\\>@ECHO OFF\nadded\n");
}

TEST_F(ShellBatch, ViewerBatchFilesOfCopyAndDelLinesRun) {
    shell.File('C', "WORK/OLD1.DAT", "1");
    shell.File('C', "WORK/OLD2.DAT", "22");
    shell.File('C', "KUCOPUN.BAT", "copy C:\\WORK\\OLD1.DAT A:\r\ncopy C:\\WORK\\OLD2.DAT A:\r\n");
    shell.File('C', "KUDELUN.BAT", "del C:\\WORK\\OLD1.DAT\r\ndel C:\\WORK\\OLD2.DAT\r\n");
    std::string out = Run({"KUCOPUN", "KUDELUN"});
    EXPECT_EQ(out,
              "C:\\>KUCOPUN\n"
              "\nC:\\>copy C:\\WORK\\OLD1.DAT A:\n        1 file(s) copied\n"
              "\nC:\\>copy C:\\WORK\\OLD2.DAT A:\n        1 file(s) copied\n"
              "\nC:\\>KUDELUN\n"
              "\nC:\\>del C:\\WORK\\OLD1.DAT\n"
              "\nC:\\>del C:\\WORK\\OLD2.DAT\n");
    EXPECT_EQ(shell.Read('A', "OLD2.DAT"), "22");
    EXPECT_FALSE(shell.Read('C', "WORK/OLD1.DAT"));
}

TEST_F(ShellBatch, AutoexecRunsFirstWhenPrimary) {
    shell.File('C', "AUTOEXEC.BAT", "@echo off\r\necho booted\r\nset BOOT=yes\r\n");
    shell.Run({"SET"}, "", true);
    EXPECT_EQ(shell.Output(), "booted\n\nC:\\>SET\nCOMSPEC=Z:\\COMMAND.COM\nPATH=Z:\\\nBOOT=yes\n");
}

TEST_F(ShellBatch, ProgramsAreFoundComBeforeExeBeforeBatAndAlongPath) {
    shell.pc().AddProgramFile("C:\\TOOLS\\SHOWENV.COM", "SHOWENV");
    shell.File('C', "TOOLS/SHOWENV.BAT", "@echo the batch\r\n");
    shell.File('C', "TOOLS/ONLY.BAT", "@echo only a batch\r\n");
    std::string out = Run({"@ECHO OFF", "PATH C:\\TOOLS;Z:\\", "SHOWENV a b", "TOOLS\\SHOWENV.BAT", "ONLY",
                           "Z:SHOWENV"});
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "tail=[ a b]\nCOMSPEC=Z:\\COMMAND.COM\nPATH=C:\\TOOLS;Z:\\\nC:\\TOOLS\\SHOWENV.COM\n"
              "parent=Z:\\COMMAND.COM\n"
              "the batch\n"
              "only a batch\n"
              "tail=[]\nCOMSPEC=Z:\\COMMAND.COM\nPATH=C:\\TOOLS;Z:\\\nZ:\\SHOWENV.EXE\nparent=Z:\\COMMAND.COM\n");
}

TEST_F(ShellBatch, ExitCodeIsTheLastProgramsErrorlevel) {
    EXPECT_EQ(shell.Run({"EXITCODE 7", "VER"}), 7);
    ShellPc other;
    EXPECT_EQ(other.Run({"EXITCODE 7", "EXITCODE 0"}), 0);
}

TEST_F(ShellBatch, AProgramFileNamingNoProgramIsAnExecFailure) {
    shell.pc().AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
    EXPECT_EQ(Run({"@ECHO OFF", "C:\\KU\\KUDIR"}), "C:\\>@ECHO OFF\nEXEC failure\n");
}

TEST_F(ShellBatch, ThePromptReadsLinesFromTheKeyboard) {
    // A spent key script ends the run at the next prompt, as kupc does.
    shell.File('C', "AUTOEXEC.BAT", "@echo off\r\n");
    shell.pc().Keys("ver{Enter}cd docs{Enter}exit{Enter}");
    std::optional<uint16_t> code = shell.pc().Run("Z:\\COMMAND.COM", " /P /D");
    ASSERT_TRUE(code);
    EXPECT_EQ(shell.Output(), "C:\\>ver\n\nMS-DOS Version 5.00\n\nC:\\>cd docs\nInvalid directory\n\nC:\\>exit\n");
}

TEST_F(ShellBatch, ASecondShellRunsALineWithSlashCOrPromptsUntilExit) {
    EXPECT_EQ(shell.Run({"COMMAND /C EXITCODE 4", "IF ERRORLEVEL 4 ECHO four", "COMMAND", "ECHO after"},
                        "set X=inner{Enter}set{Enter}exit{Enter}"),
              0);
    EXPECT_EQ(shell.Output(),
              "C:\\>COMMAND /C EXITCODE 4\n"
              "\nC:\\>IF ERRORLEVEL 4 ECHO four\nfour\n"
              "\nC:\\>COMMAND\n"
              "\nKu COMMAND.COM, DOS 5.00 command interpreter\n\n"
              "C:\\>set X=inner\n"
              "\nC:\\>set\nCOMSPEC=Z:\\COMMAND.COM\nPATH=Z:\\\nX=inner\n"
              "\nC:\\>exit\n"
              "\nC:\\>ECHO after\nafter\n");
}

TEST_F(ShellBatch, ForRunsTheCommandForEachItemAndEachFile) {
    shell.File('C', "DOCS/A.TXT", "a");
    shell.File('C', "DOCS/B.TXT", "b");
    shell.File('C', "F.BAT", "@echo off\r\nfor %%f in (docs\\*.txt) do echo file %%f\r\nfor %%x in (one,two;three) do echo [%%x]\r\n");
    EXPECT_EQ(Run({"F"}), "C:\\>F\nfile docs\\A.TXT\nfile docs\\B.TXT\n[one]\n[two]\n[three]\n");
    // At the prompt the variable has one %, and each command shows with the prompt.
    ShellPc prompt;
    prompt.Run({"FOR %c IN (x y) DO ECHO %c%c", "@FOR %c IN (*.NONE) DO ECHO never"});
    EXPECT_EQ(prompt.Output(), "C:\\>FOR %c IN (x y) DO ECHO %c%c\n\nC:\\>ECHO xx\nxx\n\nC:\\>ECHO yy\nyy\n"
              "\nC:\\>@FOR %c IN (*.NONE) DO ECHO never\n");
}

TEST_F(ShellBatch, ForErrors) {
    EXPECT_EQ(Run({"@ECHO OFF", "FOR x IN (a) DO ECHO", "FOR %c IN a DO ECHO", "FOR %c IN (a) ECHO %c",
                   "FOR %c IN (a) DO", "FOR %a IN (x) DO FOR %b IN (y) DO ECHO"}),
              "C:\\>@ECHO OFF\nSyntax error\nSyntax error\nSyntax error\nSyntax error\nFOR cannot be nested\n");
}

// A batch file deleted while it runs; CALL nesting deeper than DOS's memory ends with a message.
TEST_F(ShellBatch, BatchFileMissingAndCallBoundedByMemory) {
    shell.File('C', "GONE.BAT", "@echo off\r\ndel gone.bat\r\necho never\r\n");
    EXPECT_EQ(Run({"GONE", "ECHO after"}), "C:\\>GONE\nBatch file missing\n\nC:\\>ECHO after\nafter\n");

    ShellPc deep;
    deep.File('C', "DEEP.BAT", "@echo off\r\ncall deep\r\n");
    deep.Run({"DEEP", "ECHO back"});
    std::string out = deep.Output();
    EXPECT_EQ(out, "C:\\>DEEP\nInsufficient memory\n\nC:\\>ECHO back\nback\n");
    // Every frame's block was given back.
    ShellPc nested;
    nested.File('C', "A.BAT", "@echo off\r\ncall b 1\r\necho a %1\r\n");
    nested.File('C', "B.BAT", "call c %1 2\r\necho b %1\r\n");
    nested.File('C', "C.BAT", "echo c %1 %2\r\n");
    nested.Run({"A x", "ECHO done"});
    EXPECT_EQ(nested.Output(), "C:\\>A x\nc 1 2\nb 1\na x\n\nC:\\>ECHO done\ndone\n");
}

// APPENDER file text: appends the text and CR LF to the file, as any program may write the batch
// file that runs it.
class AppenderProgram : public pc::Program {
public:
    uint8_t Main() override {
        char tail[128];
        dos::CommandTail(tail, sizeof tail);
        const char* p = tail;
        while (*p == ' ') ++p;
        char name[64];
        size_t n = 0;
        while (*p && *p != ' ' && n + 1 < sizeof name) name[n++] = *p++;
        name[n] = 0;
        if (*p == ' ') ++p;
        dos::Status h = dos::Open(name, dos::OpenMode::Write);
        if (!h.Ok()) return 1;
        dos::Seek(h.Value(), dos::SeekFrom::End, 0);
        size_t length = 0;
        while (p[length]) ++length;
        dos::WriteHandle(h.Value(), p, uint16_t(length));
        dos::WriteHandle(h.Value(), "\r\n", 2);
        dos::Close(h.Value());
        return 0;
    }
};

// A batch file changed while it runs, by itself, by a program it runs, on the host while the PC
// waits, or by a diskette change: the next line comes from the file as it is now, at the position
// after the last line run.
struct ChangeCase {
    const char* Name;
    const char* Bat;       // the batch file run, "C:SELF.BAT" or "A:SELF.BAT"
    const char* Before;    // its text
    const char* Other;     // C:NEXT.BAT, when the case needs one
    const char* Keys;      // typed while it runs; the first {Screen} is where `After` happens
    const char* After;     // the batch file's text written on the host at that moment; "" removes it
    const char* Expected;  // what the batch file writes (its echo is off)
};

const ChangeCase ChangeCases[] = {
    {"CopiedOverWithTheSameSizeAndDate", "C:SELF.BAT", "@echo off\r\ncopy next.bat self.bat\r\necho old\r\n",
     "@echo off\r\ncopy next.bat self.bat\r\necho new\r\n", "", nullptr, "        1 file(s) copied\nnew\n"},
    {"RenamedAway", "C:SELF.BAT", "@echo off\r\nren self.bat other.bat\r\necho never\r\n", nullptr, "", nullptr,
     "Batch file missing\n"},
    {"AppendedByAProgramItRuns", "C:SELF.BAT", "@echo off\r\nappender self.bat echo appended\r\n", nullptr, "", nullptr,
     "appended\n"},
    {"RewrittenOnTheHostDuringPause", "C:SELF.BAT", "@echo off\r\npause\r\necho old\r\n", nullptr, "{Screen}x",
     "@echo off\r\npause\r\necho new\r\n", "Press any key to continue . . .\nnew\n"},
    // A command that changes nothing, but the timer ticked while it waited for an answer.
    {"RewrittenOnTheHostWhileTheTimerTicked", "C:SELF.BAT", "@echo off\r\nif exist b:x echo x\r\necho old\r\n", nullptr,
     "{Screen}{Tick 1}f", "@echo off\r\nif exist b:x echo x\r\necho new\r\n",
     "\nNot ready reading drive B\nAbort, Retry, Ignore, Fail?f\nnew\n"},
    // On a diskette every line is read anew: no tick is needed.
    {"DisketteChanged", "A:SELF.BAT", "@echo off\r\nif exist b:x echo x\r\necho old\r\n", nullptr, "{Screen}f",
     "@echo off\r\nif exist b:x echo x\r\necho new\r\n",
     "\nNot ready reading drive B\nAbort, Retry, Ignore, Fail?f\nnew\n"},
    {"DisketteWithoutTheBatchFile", "A:SELF.BAT", "@echo off\r\nif exist b:x echo x\r\necho old\r\n", nullptr,
     "{Screen}f", "", "\nNot ready reading drive B\nAbort, Retry, Ignore, Fail?f\nBatch file missing\n"},
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.Name; }

class ShellBatchChanged : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ShellBatchChanged, TheNextLineComesFromTheFileAsItIsNow) {
    const ChangeCase& c = GetParam();
    ShellPc shell;
    shell.pc().programs().Register<AppenderProgram>("APPENDER");
    shell.pc().AddProgramFile("Z:\\APPENDER.COM", "APPENDER");
    shell.pc().MapDrive('B', TestDrive{true, false, 1457664, ""});
    shell.pc().Faults('B').NotReady = true;
    char drive = c.Bat[0];
    std::string name = c.Bat + 2;
    shell.File(drive, name, c.Before);
    if (c.Other) shell.File('C', "NEXT.BAT", c.Other);
    if (c.After) {
        shell.pc().AtScreen(0, [&] {
            if (*c.After)
                shell.File(drive, name, c.After);
            else
                std::filesystem::remove(shell.pc().HostFolder(drive) + "/" + name);
        });
    }
    std::string run = std::string(1, drive) + ":" + name.substr(0, name.size() - 4);
    shell.Run({"@ECHO OFF", run, "ECHO after"}, c.Keys);
    EXPECT_EQ(shell.Output(), "C:\\>@ECHO OFF\n" + std::string(c.Expected) + "after\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellBatchChanged, ::testing::ValuesIn(ChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& one) { return std::string(one.param.Name); });

// A batch file larger than the blocks DOS reads it in: every line in order, whatever block
// boundary falls inside it or inside its CR LF, a line longer than a block, and GOTO to a label
// far from the start.
TEST_F(ShellBatch, ALongBatchFileRunsEveryLineInOrderAndGotoFindsFarLabels) {
    std::string bat = "@echo off\r\n", expected = "C:\\>BIG\n";
    for (int i = 0; i < 400; ++i) {
        bat += "echo a" + std::to_string(i) + "\r\n" + "rem " + std::string(size_t(i % 13), 'x') + "\r\n";
        expected += "a" + std::to_string(i) + "\n";
    }
    bat += "rem " + std::string(3000, 'z') + "\r\ngoto far\r\n";
    for (int i = 0; i < 200; ++i) bat += "echo skipped\r\n";
    bat += "rem " + std::string(5000, 'y') +
           "\r\n:far\r\necho after the long line\r\ngoto end\r\necho not reached\r\n:end\r\n";
    expected += "after the long line\n";
    shell.File('C', "BIG.BAT", bat);
    EXPECT_EQ(Run({"BIG"}), expected);
}

TEST_F(ShellBatch, PauseWaitsForAKey) {
    EXPECT_EQ(Run({"@ECHO OFF", "PAUSE", "ECHO done"}, "{F1}"), "C:\\>@ECHO OFF\nPress any key to continue . . .\ndone\n");
}

}  // namespace
}  // namespace ku::test
