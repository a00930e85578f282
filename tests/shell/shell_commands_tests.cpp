// The internal commands, run as kupc runs command lines, compared with what MS-DOS 5.0 prints.

#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>

#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

class ShellCommands : public ::testing::Test {
protected:
    void SetUp() override {
        shell.File('C', "AUTOEXEC.BAT", "@ECHO OFF\r\n");
        shell.Folder('C', "DOCS");
        shell.File('C', "DOCS/LETTER.TXT", "Dear Sir,\r\n", FileDate{1993, 11, 2, 15, 5});
        shell.File('C', "DOCS/NOTES.TXT", "notes\r\n\x1Ahidden after the end\r\n", FileDate{1994, 1, 9, 0, 0});
        shell.File('C', "DOCS/REPORT.DOC", std::string(1234, 'r'), FileDate{1994, 3, 15, 12, 45});
        // The folder's own time, which its "." and ".." entries show.
        shell.Folder('C', "DOCS", FileDate{1993, 10, 1, 8, 20});
    }
    std::string Run(const std::vector<std::string>& lines, const std::string& keys = "") {
        shell.Run(lines, keys);
        return shell.Output();
    }
    ShellPc shell;
};

TEST_F(ShellCommands, EchoesEachLineAfterThePromptWithABlankLineBetween) {
    EXPECT_EQ(Run({"VER", "ECHO hello   world", "ECHO."}),
              "C:\\>VER\n"
              "\n"
              "MS-DOS Version 5.00\n"
              "\n"
              "C:\\>ECHO hello   world\n"
              "hello   world\n"
              "\n"
              "C:\\>ECHO.\n"
              "\n");
}

TEST_F(ShellCommands, EchoOffHidesThePromptAndEchoReportsItsState) {
    EXPECT_EQ(Run({"ECHO OFF", "ECHO", "VER", "ECHO ON", "ECHO"}),
              "C:\\>ECHO OFF\n"
              "ECHO is off\n"
              "\nMS-DOS Version 5.00\n"
              "\n"
              "C:\\>ECHO\n"
              "ECHO is on\n");
}

TEST_F(ShellCommands, DirListsInDos5Form) {
    std::string out = Run({"@ECHO OFF", "DIR DOCS", "VOL"});
    // The serial number is the drive's own (made from its folder): its form is checked, the same
    // number in DIR and VOL, then it is taken out for the comparison.
    const std::string label = " Volume Serial Number is ";
    std::string numbers;
    for (size_t at; (at = out.find(label)) != std::string::npos;) {
        std::string number = out.substr(at + label.size(), 9);
        ASSERT_EQ(number.size(), 9u) << out;
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_TRUE(i == 4 ? number[i] == '-' : std::isxdigit(static_cast<unsigned char>(number[i])) != 0) << number;
        }
        EXPECT_EQ(out.substr(at + label.size() + 9, 1), "\n");
        if (!numbers.empty()) {
            EXPECT_EQ(number, numbers);
        }
        numbers = number;
        out.erase(at, label.size() + 10);
    }
    EXPECT_FALSE(numbers.empty()) << out;
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "\n"
              " Volume in drive C is TESTDISK\n"
              " Directory of C:\\DOCS\n"
              "\n"
              ".            <DIR>     10-01-93   8:20a\n"
              "..           <DIR>     10-01-93   8:20a\n"
              "LETTER   TXT        11 11-02-93   3:05p\n"
              "NOTES    TXT        30 01-09-94  12:00a\n"
              "REPORT   DOC      1234 03-15-94  12:45p\n"
              "        5 file(s)        1275 bytes\n"
              "                      1047040 bytes free\n"
              "\n"
              " Volume in drive C is TESTDISK\n");
}

TEST_F(ShellCommands, DirPatternsAndWideForm) {
    std::string out = Run({"@ECHO OFF", "CD DOCS", "DIR *.TXT /W", "DIR REPORT", "DIR *.XYZ"});
    EXPECT_NE(out.find(" Directory of C:\\DOCS\n\nLETTER.TXT      NOTES.TXT\n        2 file(s)          41 bytes\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("REPORT   DOC      1234 03-15-94  12:45p\n        1 file(s)        1234 bytes\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" Directory of C:\\DOCS\n\nFile not found\n"), std::string::npos) << out;
}

TEST_F(ShellCommands, DirErrors) {
    std::string out = Run({"@ECHO OFF", "DIR /Q", "DIR Q:", "DIR A B"});
    EXPECT_EQ(out, "C:\\>@ECHO OFF\nInvalid switch - /Q\nInvalid drive specification\nToo many parameters\n");
}

TEST_F(ShellCommands, DirectoriesAndDrives) {
    shell.File('C', "DOCS/SUB/X.TXT", "x");
    std::string out = Run({"@ECHO OFF", "MD NEW", "CD NEW", "CD", "CD..", "CD \\DOCS", "CD", "CD \\NOPE", "CD",
                           "MD \\DOCS", "RD \\DOCS", "RD SUB", "CD \\", "RD NEW", "RD NEW", "A:", "CD", "Q:", "C:",
                           "CD A:"});
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "C:\\NEW\n"
              "C:\\DOCS\n"
              "Invalid directory\n"
              "C:\\DOCS\n"
              "Unable to create directory\n"
              "Attempt to remove current directory - \\DOCS\n"
              "Invalid path, not directory,\nor directory not empty\n"
              "Invalid path, not directory,\nor directory not empty\n"
              "A:\\\n"
              "Invalid drive specification\n"
              "A:\\\n");
    EXPECT_FALSE(std::filesystem::exists(shell.pc().HostFolder('C') + "/NEW"));
}

TEST_F(ShellCommands, TypeStopsAtCtrlZ) {
    EXPECT_EQ(Run({"@ECHO OFF", "TYPE DOCS\\NOTES.TXT", "TYPE NOPE.TXT", "TYPE", "TYPE *.TXT"}),
              "C:\\>@ECHO OFF\nnotes\nFile not found\nRequired parameter missing\n"
              "Invalid filename or file not found\n");
}

TEST_F(ShellCommands, CopyOneFileKeepsItsDateAndBytes) {
    std::string out = Run({"@ECHO OFF", "COPY DOCS\\REPORT.DOC A:", "COPY DOCS\\LETTER.TXT A:\\MAIL.TXT",
                           "COPY A:MAIL.TXT A:", "COPY NOPE.TXT A:", "DIR A:"});
    EXPECT_NE(out.find("C:\\>@ECHO OFF\n"
                       "        1 file(s) copied\n"
                       "        1 file(s) copied\n"
                       "File cannot be copied onto itself\n"
                       "        0 file(s) copied\n"
                       "File not found - NOPE.TXT\n"
                       "        0 file(s) copied\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("REPORT   DOC      1234 03-15-94  12:45p\nMAIL     TXT        11 11-02-93   3:05p\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(shell.Read('A', "REPORT.DOC"), std::string(1234, 'r'));
}

// Devices as sources and targets: typed text ends at Ctrl+Z (F6), NUL gives an empty file.
TEST_F(ShellCommands, CopyFromAndToDevices) {
    std::string out = Run({"@ECHO OFF", "COPY CON TYPED.TXT", "COPY NUL EMPTY.TXT", "COPY DOCS\\LETTER.TXT CON",
                           "COPY DOCS\\LETTER.TXT PRN", "COPY CON: A:", "COPY CON"},
                          "first line{Enter}second{F6}{Enter}{Ctrl+Z}{Enter}");
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "first line\nsecond^Z\n        1 file(s) copied\n"
              "        1 file(s) copied\n"
              "Dear Sir,\n        1 file(s) copied\n"
              "        1 file(s) copied\n"
              "^Z\n        1 file(s) copied\n"
              "File cannot be copied onto itself\n        0 file(s) copied\n");
    EXPECT_EQ(shell.Read('C', "TYPED.TXT"), "first line\r\nsecond");
    EXPECT_EQ(shell.Read('C', "EMPTY.TXT"), "");
    EXPECT_EQ(shell.pc().Printer(), "Dear Sir,\r\n");
    // A copy from the keyboard into a folder takes the device's name, which is the device again.
    EXPECT_FALSE(shell.Read('A', "CON"));
}

TEST_F(ShellCommands, CopyWildcardsToADriveATemplateAndOneFile) {
    std::string out = Run({"@ECHO OFF", "COPY C:\\DOCS\\*.TXT A:", "COPY DOCS\\*.TXT DOCS\\*.BAK",
                           "COPY DOCS\\LETTER.TXT+DOCS\\REPORT.DOC ALL.TXT"});
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "C:\\DOCS\\LETTER.TXT\nC:\\DOCS\\NOTES.TXT\n        2 file(s) copied\n"
              "DOCS\\LETTER.TXT\nDOCS\\NOTES.TXT\n        2 file(s) copied\n"
              "DOCS\\LETTER.TXT\nDOCS\\REPORT.DOC\n        1 file(s) copied\n");
    EXPECT_EQ(shell.Read('A', "NOTES.TXT"), "notes\r\n\x1Ahidden after the end\r\n");
    EXPECT_EQ(shell.Read('C', "DOCS/LETTER.BAK"), "Dear Sir,\r\n");
    EXPECT_EQ(shell.Read('C', "ALL.TXT"), "Dear Sir,\r\n" + std::string(1234, 'r'));
}

// A join whose target is its first source appends to it; without a target the first source is
// the target; to a drive or folder the joined file takes the first source's name.
TEST_F(ShellCommands, CopyJoinOntoTheFirstSourceAppends) {
    shell.File('C', "A.TXT", "aa\r\n");
    shell.File('C', "B.TXT", "bb\r\n");
    shell.File('C', "C.TXT", "cc\r\n");
    std::string out = Run({"@ECHO OFF", "COPY A.TXT+B.TXT A.TXT", "COPY A.TXT+C.TXT", "COPY B.TXT+C.TXT A:",
                           "COPY B.TXT+C.TXT+B.TXT C.TXT"});
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "A.TXT\nB.TXT\n        1 file(s) copied\n"
              "A.TXT\nC.TXT\n        1 file(s) copied\n"
              "B.TXT\nC.TXT\n        1 file(s) copied\n"
              "B.TXT\nC.TXT\nContent of destination lost before copy\nB.TXT\n        1 file(s) copied\n");
    EXPECT_EQ(shell.Read('C', "A.TXT"), "aa\r\nbb\r\ncc\r\n");
    EXPECT_EQ(shell.Read('A', "B.TXT"), "bb\r\ncc\r\n");
    EXPECT_FALSE(shell.Read('A', "C.TXT"));
    EXPECT_EQ(shell.Read('C', "C.TXT"), "bb\r\nbb\r\n");
}

TEST_F(ShellCommands, CopyToAFullDiskLeavesNoPartialFile) {
    shell.pc().MapDrive('B', TestDrive{true, false, 1000, ""});
    std::string out = Run({"@ECHO OFF", "COPY DOCS\\REPORT.DOC B:"});
    EXPECT_EQ(out, "C:\\>@ECHO OFF\nInsufficient disk space\n        0 file(s) copied\n");
    EXPECT_FALSE(shell.Read('B', "REPORT.DOC"));
}

// A copy whose target is its own source under another name (a link, a drive mapped inside
// another) must not empty it, and a copy or rename that cannot be done never reports success.
TEST_F(ShellCommands, CopiesAndRenamesThatCannotBeDoneSaySo) {
    std::string folder = shell.pc().HostFolder('C');
    shell.File('C', "SUB/A.TXT", "all of it\r\n");
    std::filesystem::create_symlink("SUB/A.TXT", folder + "/IN.TXT");
    ASSERT_TRUE(shell.pc().dos().files().drives().Map('D', folder + "/SUB").Ok());
    shell.File('Z', "K.TXT", "k\r\n");
    std::string out = Run({"@ECHO OFF", "COPY SUB\\A.TXT IN.TXT", "COPY C:\\SUB\\A.TXT D:\\A.TXT", "Z:",
                           "COPY K.TXT+K.TXT", "REN K.TXT L.TXT", "REN COMMAND.COM K.TXT"});
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "Sharing violation\n        0 file(s) copied\n"
              // D:\A.TXT is C:\SUB\A.TXT by its canonical name.
              "File cannot be copied onto itself\n        0 file(s) copied\n"
              "K.TXT\nAccess denied\n        0 file(s) copied\n"
              "Access denied\n"
              "Duplicate file name or file not found\n");
    EXPECT_EQ(shell.Read('C', "SUB/A.TXT"), "all of it\r\n");
    EXPECT_EQ(shell.Read('Z', "K.TXT"), "k\r\n");
}

// A host file too large for DOS's sizes is not listed, and the total does not wrap.
TEST_F(ShellCommands, DirLeavesOutFilesTooLargeForDos) {
    shell.pc().MapDrive('E');
    shell.File('E', "HUGE.DAT", "");
    shell.File('E', "ALMOST.DAT", "");
    shell.File('E', "ALSO.DAT", "");
    std::filesystem::resize_file(shell.pc().HostFolder('E') + "/HUGE.DAT", uint64_t(5) << 30);
    std::filesystem::resize_file(shell.pc().HostFolder('E') + "/ALMOST.DAT", 3u << 30);
    std::filesystem::resize_file(shell.pc().HostFolder('E') + "/ALSO.DAT", 3u << 30);
    std::string out = Run({"@ECHO OFF", "DIR E:\\H*.*", "DIR E:"});
    EXPECT_NE(out.find("File not found\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("HUGE"), std::string::npos) << out;
    EXPECT_NE(out.find("        2 file(s)  4294967295 bytes\n"), std::string::npos) << out;
}

TEST_F(ShellCommands, DeleteAndRename) {
    shell.File('C', "TMP/A.TMP", "a");
    shell.File('C', "TMP/B.TMP", "b");
    shell.File('C', "TMP/KEEP.DAT", "k");
    std::string out = Run({"@ECHO OFF", "REN TMP\\*.TMP *.OLD", "DEL TMP\\A.OLD", "DEL TMP\\A.OLD", "REN TMP\\B.OLD KEEP.DAT",
                           "REN TMP\\B.OLD C:\\X.DAT", "DEL TMP", "DEL TMP", "DEL"},
                          "n{Enter}y{Enter}");
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "File not found\n"
              "Duplicate file name or file not found\n"
              "Invalid parameter\n"
              "All files in directory will be deleted!\n"
              "Are you sure (Y/N)?n\n"
              "All files in directory will be deleted!\n"
              "Are you sure (Y/N)?y\n"
              "Required parameter missing\n");
    EXPECT_TRUE(std::filesystem::is_empty(shell.pc().HostFolder('C') + "/TMP"));
}

TEST_F(ShellCommands, WildcardsOverMoreFilesThanOneBatchOfNames) {
    for (int i = 0; i < 70; ++i) shell.File('C', "MANY/F" + std::to_string(i) + ".DAT", std::to_string(i));
    std::string out = Run({"@ECHO OFF", "COPY MANY\\*.DAT A:", "REN A:*.DAT *.OLD", "DEL MANY\\*.DAT", "DIR A:*.OLD"});
    EXPECT_NE(out.find("       70 file(s) copied\n"), std::string::npos) << out;
    EXPECT_NE(out.find("       70 file(s)         130 bytes\n"), std::string::npos) << out;
    EXPECT_EQ(shell.Read('A', "F69.OLD"), "69");
    EXPECT_TRUE(std::filesystem::is_empty(shell.pc().HostFolder('C') + "/MANY"));
}

TEST_F(ShellCommands, RedirectionToAFileAndAppending) {
    Run({"@ECHO OFF", "ECHO first> OUT.TXT", "ECHO second >>OUT.TXT", "DIR DOCS\\*.DOC > LIST.TXT", "TYPE NOPE > ERR.TXT"});
    EXPECT_EQ(shell.Read('C', "OUT.TXT"), "first\r\nsecond \r\n");
    std::optional<std::string> list = shell.Read('C', "LIST.TXT");
    ASSERT_TRUE(list);
    EXPECT_NE(list->find("REPORT   DOC      1234 03-15-94  12:45p\r\n"), std::string::npos) << *list;
    EXPECT_EQ(shell.Read('C', "ERR.TXT"), "File not found\r\n");
    EXPECT_EQ(shell.Output(), "C:\\>@ECHO OFF\n");
}

TEST_F(ShellCommands, EnvironmentPathAndPrompt) {
    std::string out = Run({"@ECHO OFF", "SET KU=C:\\KU", "SET", "PATH", "PATH ;", "PATH", "PATH c:\\ku;z:\\",
                           "SET KU=", "SET", "SET NOEQUALS", "PROMPT $N$G", "ECHO ON", "VER"});
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "COMSPEC=Z:\\COMMAND.COM\nPATH=Z:\\\nKU=C:\\KU\n"
              "PATH=Z:\\\n"
              "No Path\n"
              "COMSPEC=Z:\\COMMAND.COM\nPATH=C:\\KU;Z:\\\n"
              "Syntax error\n"
              "\nC>VER\n\nMS-DOS Version 5.00\n");
}

// The clock keeps the time as BIOS ticks of 1/18.2 s, so a time set to the hundredth reads back
// to the nearest tick, as on a PC.
TEST_F(ShellCommands, DateAndTimeShowTheVirtualClockAndSetIt) {
    std::string out = Run({"@ECHO OFF", "DATE", "TIME", "DATE 12-31-99", "TIME 11:59p", "DATE", "TIME"},
                          "{Enter}13-01-94{Enter}{Enter}{Enter}{Enter}");
    EXPECT_EQ(out,
              "C:\\>@ECHO OFF\n"
              "Current date is Tue 03-15-1994\n"
              "Enter new date (mm-dd-yy): \n"
              "Current time is 10:30:00.00a\n"
              "Enter new time: 13-01-94\n"
              "Invalid time\n"
              "Enter new time: \n"
              "Current date is Fri 12-31-1999\n"
              "Enter new date (mm-dd-yy): \n"
              "Current time is 11:59:00.02p\n"
              "Enter new time: \n");
}

TEST_F(ShellCommands, UnknownCommandsAndMalformedLines) {
    EXPECT_EQ(Run({"@ECHO OFF", "FROBNICATE", "DOCS\\LETTER.TXT", "DIR >", "DIR | | MORE", "REM > NOFILE.TXT"}),
              "C:\\>@ECHO OFF\nBad command or file name\nBad command or file name\nSyntax error\nSyntax error\n");
    EXPECT_FALSE(shell.Read('C', "NOFILE.TXT"));
}

TEST_F(ShellCommands, VerShowsTheRevisionAndVerifyKeepsDosFlag) {
    EXPECT_EQ(Run({"@ECHO OFF", "VER /R", "ver /r", "VER /X", "VER 5", "VERIFY", "VERIFY ON", "VERIFY", "verify off",
                   "VERIFY", "VERIFY MAYBE", "VERIFY ON X", "VERIFY"}),
              "C:\\>@ECHO OFF\n"
              "\nMS-DOS Version 5.00\nRevision A\nDOS is in low memory\n"
              "\nMS-DOS Version 5.00\nRevision A\nDOS is in low memory\n"
              "Invalid switch - /X\n"
              "Too many parameters\n"
              "VERIFY is off\n"
              "VERIFY is on\n"
              "VERIFY is off\n"
              "Must specify ON or OFF\n"
              "Must specify ON or OFF\n"
              "VERIFY is off\n");
}

// TRUENAME names a file as DOS does: from the current directory, "." and ".." resolved, and a
// drive on a folder that C: reaches too named through C:.
TEST_F(ShellCommands, TrueNameGivesDosCanonicalName) {
    auto mapped = shell.pc().dos().files().drives().Map('D', shell.pc().HostFolder('C') + "/DOCS", {});
    ASSERT_TRUE(mapped.Ok()) << mapped.Error();
    struct Case {
        const char* command;
        const char* shown;
    };
    const Case cases[] = {
        {"TRUENAME", "C:\\DOCS"},
        {"TRUENAME letter.txt", "C:\\DOCS\\LETTER.TXT"},
        {"TRUENAME C:\\DOCS\\..\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT"},
        {"TRUENAME ..\\NEW.TXT", "C:\\NEW.TXT"},
        {"TRUENAME *.TXT", "C:\\DOCS\\????????.TXT"},
        {"TRUENAME D:\\REPORT.DOC", "C:\\DOCS\\REPORT.DOC"},
        {"TRUENAME A:", "A:\\"},
        {"TRUENAME Q:\\X", "Path not found"},
        {"TRUENAME C:\\NOPE\\X.TXT", "C:\\NOPE\\X.TXT"},  // the name only: nothing needs to exist
    };
    std::vector<std::string> lines = {"@ECHO OFF", "CD DOCS"};
    std::string expected = "C:\\>@ECHO OFF\n";
    for (const Case& c : cases) {
        lines.push_back(c.command);
        expected += std::string(c.shown) + "\n";
    }
    EXPECT_EQ(Run(lines), expected);
}

// LOADHIGH and LH run the program with its arguments; with no upper memory it loads low, silently.
TEST_F(ShellCommands, LoadHighRunsTheProgram) {
    EXPECT_EQ(Run({"@ECHO OFF", "LH EXITCODE 7", "IF ERRORLEVEL 7 ECHO seven", "LOADHIGH Z:\\EXITCODE.COM 3",
                   "IF NOT ERRORLEVEL 4 IF ERRORLEVEL 3 ECHO three", "LH", "LH NOSUCH"}),
              "C:\\>@ECHO OFF\nseven\nthree\nRequired parameter missing\nBad command or file name\n");
}

TEST_F(ShellCommands, ExitEndsTheShellBeforeLaterLines) {
    EXPECT_EQ(Run({"@ECHO OFF", "EXIT", "VER"}), "C:\\>@ECHO OFF\n");
}

}  // namespace
}  // namespace ku::test

namespace ku::test {
namespace {

// DOS allows every answer for these disk errors, so the question offers all four.
class ShellCriticalErrors : public ShellCommands {};

TEST_F(ShellCriticalErrors, TheShellAsksAbortRetryFailAndFailEndsTheCall) {
    shell.pc().Faults('A').NotReady = true;
    EXPECT_EQ(Run({"@ECHO OFF", "DIR A:", "ECHO next"}, "xrf"),
              "C:\\>@ECHO OFF\n"
              "\n\nNot ready reading drive A\nAbort, Retry, Ignore, Fail?x\nAbort, Retry, Ignore, Fail?r\n"
              "\nNot ready reading drive A\nAbort, Retry, Ignore, Fail?f\n"
              "next\n");
}

TEST_F(ShellCriticalErrors, AbortEndsTheShellsCommandButNotTheShell) {
    shell.pc().Faults('A').WriteProtected = true;
    EXPECT_EQ(Run({"@ECHO OFF", "COPY DOCS\\*.TXT A:", "ECHO next"}, "a"),
              "C:\\>@ECHO OFF\n"
              "DOCS\\LETTER.TXT\n"
              "\nWrite protect error writing drive A\nAbort, Retry, Ignore, Fail?a\n"
              "        0 file(s) copied\n"
              "next\n");
    EXPECT_FALSE(shell.Read('A', "LETTER.TXT"));
}

TEST_F(ShellCriticalErrors, ADisketteWhoseFolderIsGoneIsNotReady) {
    std::filesystem::remove_all(shell.pc().HostFolder('A'));
    EXPECT_EQ(Run({"@ECHO OFF", "COPY DOCS\\LETTER.TXT A:", "DIR A:", "ECHO next"}, "ff"),
              "C:\\>@ECHO OFF\n"
              "\nNot ready reading drive A\nAbort, Retry, Ignore, Fail?f\n"
              "        0 file(s) copied\n"
              "\n\nNot ready reading drive A\nAbort, Retry, Ignore, Fail?f\n"
              "next\n");
}

}  // namespace
}  // namespace ku::test
