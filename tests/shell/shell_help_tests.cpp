// Help at the prompt: `command /?` for every internal command and for the programs that come
// with the interpreter, and HELP's list of commands and its help for one command.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ShellHelp : public ::testing::Test {
protected:
    std::string Run(const std::vector<std::string>& lines) {
        shell.Run(lines);
        return shell.Output();
    }
    // What each line wrote, the lines run one after the other with ECHO OFF.
    std::vector<std::string> EachOutput(const std::vector<std::string>& commands) {
        std::vector<std::string> lines{"@ECHO OFF"};
        for (const std::string& c : commands) {
            lines.push_back("ECHO ==");
            lines.push_back(c);
        }
        std::string out = Run(lines);
        std::vector<std::string> pieces;
        for (size_t at = out.find("==\n"); at != std::string::npos;) {
            size_t next = out.find("==\n", at + 3);
            pieces.push_back(out.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3));
            at = next;
        }
        return pieces;
    }
    ShellPc shell;
};

struct HelpCase {
    const char* command;
    const char* first;  // what the command does
    const char* usage;  // the first line of its usage, two lines further
};

const HelpCase HelpCases[] = {
    {"DIR /?", "Displays a list of files and subdirectories in a directory.",
     "DIR [drive:][path][filename] [/P] [/W] [/A[[:]attributes]]"},
    {"CD /?", "Displays the name of or changes the current directory.", "CHDIR [drive:][path]"},
    {"CHDIR /?", "Displays the name of or changes the current directory.", "CHDIR [drive:][path]"},
    {"MD /?", "Creates a directory.", "MKDIR [drive:]path"},
    {"MKDIR /?", "Creates a directory.", "MKDIR [drive:]path"},
    {"RD /?", "Removes (deletes) a directory.", "RMDIR [drive:]path"},
    {"RMDIR /?", "Removes (deletes) a directory.", "RMDIR [drive:]path"},
    {"DEL /?", "Deletes one or more files.", "DEL [drive:][path]filename"},
    {"ERASE /?", "Deletes one or more files.", "DEL [drive:][path]filename"},
    {"COPY /?", "Copies one or more files to another location.",
     "COPY [/A | /B] source [/A | /B] [+ source [/A | /B] [+ ...]] [destination"},
    {"TYPE /?", "Displays the contents of a text file.", "TYPE [drive:][path]filename"},
    {"REN /?", "Renames a file or files.", "RENAME [drive:][path]filename1 filename2"},
    {"RENAME /?", "Renames a file or files.", "RENAME [drive:][path]filename1 filename2"},
    {"PATH /?", "Displays or sets a search path for executable files.", "PATH [[drive:]path[;...]]"},
    {"SET /?", "Displays, sets, or removes MS-DOS environment variables.", "SET [variable=[string]]"},
    {"PROMPT /?", "Changes the MS-DOS command prompt.", "PROMPT [text]"},
    {"ECHO /?", "Displays messages, or turns command-echoing on or off.", "  ECHO [ON | OFF]"},
    {"VER /?", "Displays the MS-DOS version.", "VER [/R]"},
    {"VOL /?", "Displays the disk volume label and serial number, if they exist.", "VOL [drive:]"},
    {"CLS /?", "Clears the screen.", "CLS"},
    {"DATE /?", "Displays or sets the date.", "DATE [date]"},
    {"TIME /?", "Displays or sets the system time.", "TIME [time]"},
    {"BREAK /?", "Sets or clears extended CTRL+C checking.", "BREAK [ON | OFF]"},
    {"VERIFY /?", "Tells MS-DOS whether to verify that your files are written correctly to a disk.",
     "VERIFY [ON | OFF]"},
    {"TRUENAME /?", "Displays the full name of a file or directory, drives and paths resolved.",
     "TRUENAME [drive:][path][filename]"},
    {"LH /?", "Loads a program into the upper memory area.", "LOADHIGH [drive:][path]filename [parameters]"},
    {"LOADHIGH /?", "Loads a program into the upper memory area.", "LOADHIGH [drive:][path]filename [parameters]"},
    {"EXIT /?", "Quits the COMMAND.COM program (command interpreter).", "EXIT"},
    {"IF /?", "Performs conditional processing in batch programs.", "IF [NOT] ERRORLEVEL number command"},
    {"FOR /?", "Runs a specified command for each file in a set of files.",
     "FOR %variable IN (set) DO command [command-parameters]"},
    {"GOTO /?", "Directs MS-DOS to a labelled line in a batch program.", "GOTO label"},
    {"CALL /?", "Calls one batch program from another.", "CALL [drive:][path]filename [batch-parameters]"},
    {"SHIFT /?", "Changes the position of replaceable parameters in a batch file.", "SHIFT"},
    {"PAUSE /?", "Suspends processing of a batch program.", "PAUSE"},
    {"REM /?", "Records comments (remarks) in a batch file or CONFIG.SYS.", "REM [comment]"},
    {"DOSKEY /?", "Edits command lines, recalls command lines, and creates macros.",
     "DOSKEY [/MACROS] [/HISTORY] [macroname=[text]]"},
    // The switch may come after other words, or against the command's name.
    {"DIR C:\\ /W /?", "Displays a list of files and subdirectories in a directory.",
     "DIR [drive:][path][filename] [/P] [/W] [/A[[:]attributes]]"},
    {"CD/?", "Displays the name of or changes the current directory.", "CHDIR [drive:][path]"},
    {"MEM /?", "Displays the amount of used and free memory in your system.", "MEM [/C]"},
    {"MORE /?", "Displays output one screen at a time.", "MORE < [drive:][path]filename"},
    {"FIND /?", "Searches for a text string in a file or files.",
     "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]"},
    {"SORT /?", "Sorts input and writes results to the screen, a file, or another device.",
     "SORT [/R] [/+n] < [drive1:][path1]filename1 [> [drive2:][path2]filename2]"},
    {"FORMAT /?", "Reports on a diskette; this PC's FORMAT erases nothing.", "FORMAT drive:"},
    {"HELP /?", "Provides Help information for MS-DOS commands.", "HELP [command]"},
};

// Each answers with its help and does nothing else: EXIT stays, PAUSE and DATE do not wait, CLS
// leaves the screen, MD makes nothing.
TEST_F(ShellHelp, EveryCommandAnswersSlashQuestionWithWhatItDoesAndItsUsage) {
    std::vector<std::string> commands;
    for (const HelpCase& c : HelpCases) commands.push_back(c.command);
    std::vector<std::string> pieces = EachOutput(commands);
    ASSERT_EQ(pieces.size(), std::size(HelpCases));
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::vector<std::string> lines = Lines(pieces[i]);
        ASSERT_GE(lines.size(), 3u) << HelpCases[i].command;
        EXPECT_EQ(lines[0], HelpCases[i].first) << HelpCases[i].command;
        EXPECT_EQ(lines[1], "") << HelpCases[i].command;
        EXPECT_EQ(lines[2], HelpCases[i].usage) << HelpCases[i].command;
        for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << HelpCases[i].command << ": " << line;
    }
}

TEST_F(ShellHelp, AHelpTextInFull) {
    EXPECT_EQ(Run({"@ECHO OFF", "VERIFY /?"}),
              "C:\\>@ECHO OFF\n"
              "Tells MS-DOS whether to verify that your files are written correctly to a disk.\n"
              "\n"
              "VERIFY [ON | OFF]\n"
              "\n"
              "Type VERIFY without a parameter to display the current VERIFY setting.\n");
}

// ECHO, REM and a macro's text carry any text, and FIND's text is in quotes: a /? inside is theirs.
TEST_F(ShellHelp, ASlashQuestionInsideTextIsOnlyText) {
    shell.File('C', "IN.TXT", "what /? means\r\nother\r\n");
    EXPECT_EQ(Run({"@ECHO OFF", "ECHO a /? b", "REM x /?", "FIND \"/?\" IN.TXT", "DOSKEY dh=DIR /?", "DOSKEY /MACROS"}),
              "C:\\>@ECHO OFF\n"
              "a /? b\n"
              "\n---------- IN.TXT\n"
              "what /? means\n"
              "DOSKey installed.\n"
              "DH=DIR /?\n");
}

TEST_F(ShellHelp, HelpListsEveryCommandWithTheLineOfItsOwnHelp) {
    std::vector<std::string> lines = Lines(Run({"@ECHO OFF", "HELP"}));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "For more information on a specific command, type HELP command-name.");
    // Name in 9 columns; a line that does not fit goes on under the text.
    std::map<std::string, std::string> topics;
    std::string last;
    for (size_t i = 2; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 79u) << lines[i];
        std::string name = lines[i].substr(0, 9);
        std::string text = lines[i].size() > 9 ? lines[i].substr(9) : "";
        name.erase(name.find_last_not_of(' ') + 1);
        if (name.empty()) {
            topics[last] += " " + text;
            continue;
        }
        EXPECT_LT(last, name) << "in order";
        topics[last = name] = text;
    }
    for (const char* name : {"ATTRIB", "XCOPY", "TREE", "CHKDSK", "MOVE", "DELTREE", "EDIT", "DOSKEY", "MEM", "MORE",
                             "FIND", "SORT", "FORMAT", "KURES", "KUDIR", "KUINSTAL", "HELP"})
        EXPECT_EQ(topics.count(name), 1u) << name;
    EXPECT_EQ(topics["SORT"], "Sorts input and writes results to the screen, a file, or another device.");
    // The line of a command of the interpreter, or of a program here, is the first of its /?.
    for (const HelpCase& c : HelpCases) {
        std::string name = c.command;
        name = name.substr(0, name.find_first_of(" /"));
        if (topics.count(name)) {
            EXPECT_EQ(topics[name], c.first) << name;
        }
    }
}

TEST_F(ShellHelp, HelpForACommandIsItsSlashQuestion) {
    std::vector<std::string> pieces = EachOutput({"HELP dir", "DIR /?", "HELP MEM", "MEM /?", "HELP nosuch",
                                                  "HELP DIR/W", "HELP *.*", "HELP averyveryverylongname"});
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_EQ(pieces[0], pieces[1]);
    EXPECT_EQ(Lines(pieces[0]).size(), 23u);
    EXPECT_EQ(pieces[2], pieces[3]);
    EXPECT_EQ(pieces[4], "Bad command or file name\n");
    // Only a name goes to COMMAND.COM: nothing that would add a switch or a pattern.
    for (size_t i = 5; i < 8; ++i) EXPECT_EQ(pieces[i], "Help not available for this command.\n") << i;
}

// The package's programs take a /? as any other argument (KURES would load): HELP does not run them.
TEST_F(ShellHelp, HelpForThePackagesProgramsPointsToTheirManual) {
    EXPECT_EQ(Run({"@ECHO OFF", "HELP kures"}),
              "C:\\>@ECHO OFF\n"
              "KURES    Loads the resident monitor that records the files programs use.\n"
              "\n"
              "The package's manual is the help of KUDIR: press F1 there.\n");
}

}  // namespace
}  // namespace ku::test
