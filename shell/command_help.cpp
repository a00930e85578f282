// The help texts of COMMAND.COM's internal commands and of the programs that come with it, one
// array each, so that a command's table entry points at its text and a program links only its
// own; and the /? test. The texts are plain constant data, about 8 KB for COMMAND.COM's commands
// and 2 KB for the programs': DOS's own wording leaves little that pieces shared between them
// would save.

#include "shell/command_help.h"

#include "common/dos_api.h"
#include "common/text.h"

namespace ku::shell {

bool AsksForHelp(const char* tail, HelpWord where) {
    for (const char* p = SkipSpaces(tail); *p; p = SkipSpaces(p)) {
        if (p[0] == '/' && p[1] == '?') return true;
        if (where == HelpWord::FirstOnly) return false;
        while (*p && !IsSpace(*p)) {
            // "DIR C:\/?": a switch written against the word before it.
            if (p[0] == '/' && p[1] == '?') return true;
            if (*p == '"') {
                ++p;
                while (*p && *p != '"') ++p;
                if (*p == 0) break;
            }
            ++p;
        }
    }
    return false;
}

void WriteHelp(const char* text) {
    ForEachHelpLine(text, [](const char* line, size_t length) {
        dos::WriteHandle(1, line, uint16_t(length));
        dos::WriteHandle(1, "\r\n", 2);
    });
}

namespace help {

const char Break[] =
    "Sets or clears extended CTRL+C checking.\n\nBREAK [ON | OFF]\n\n"
    "Type BREAK without a parameter to display the current BREAK setting.\n";

const char Call[] =
    "Calls one batch program from another.\n\nCALL [drive:][path]filename [batch-parameters]\n\n"
    "  batch-parameters   Specifies any command-line information required by the\n"
    "                     batch program.\n";

const char Cd[] =
    "Displays the name of or changes the current directory.\n\n"
    "CHDIR [drive:][path]\nCHDIR[..]\nCD [drive:][path]\nCD[..]\n\n"
    "  ..   Specifies that you want to change to the parent directory.\n\n"
    "Type CD drive: to display the current directory in the specified drive.\n"
    "Type CD without parameters to display the current drive and directory.\n";

const char Cls[] = "Clears the screen.\n\nCLS\n";

const char Copy[] =
    "Copies one or more files to another location.\n\n"
    "COPY [/A | /B] source [/A | /B] [+ source [/A | /B] [+ ...]] [destination\n"
    "  [/A | /B]] [/V]\n\n"
    "  source       Specifies the file or files to be copied.\n"
    "  /A           Indicates an ASCII text file.\n"
    "  /B           Indicates a binary file.\n"
    "  destination  Specifies the directory and/or filename for the new file(s).\n"
    "  /V           Verifies that new files are written correctly.\n\n"
    "To append files, specify a single file for destination, but multiple files\n"
    "for source (using wildcards or file1+file2+file3 format).\n";

const char Date[] =
    "Displays or sets the date.\n\nDATE [date]\n\n"
    "Type DATE without parameters to display the current date setting and\n"
    "a prompt for a new one.  Press ENTER to keep the same date.\n";

const char Del[] =
    "Deletes one or more files.\n\nDEL [drive:][path]filename\nERASE [drive:][path]filename\n\n"
    "  [drive:][path]filename  Specifies the file(s) to delete.  Specify multiple\n"
    "                          files by using wildcards.\n";

const char Dir[] =
    "Displays a list of files and subdirectories in a directory.\n\n"
    "DIR [drive:][path][filename] [/P] [/W] [/A[[:]attributes]]\n"
    "  [/O[[:]sortorder]] [/S] [/B] [/L]\n\n"
    "  [drive:][path][filename]\n"
    "              Specifies drive, directory, and/or files to list.\n"
    "  /P          Pauses after each screenful of information.\n"
    "  /W          Uses wide list format.\n"
    "  /A          Displays files with specified attributes.\n"
    "  attributes   D  Directories                R  Read-only files\n"
    "               H  Hidden files               A  Files ready for archiving\n"
    "               S  System files               -  Prefix meaning \"not\"\n"
    "  /O          List by files in sorted order.\n"
    "  sortorder    N  By name (alphabetic)       S  By size (smallest first)\n"
    "               E  By extension (alphabetic)  D  By date & time (earliest first)\n"
    "               G  Group directories first    -  Prefix to reverse order\n"
    "  /S          Displays files in specified directory and all subdirectories.\n"
    "  /B          Uses bare format (no heading information or summary).\n"
    "  /L          Uses lowercase.\n\n"
    "Switches may be preset in the DIRCMD environment variable.  Override\n"
    "preset switches by prefixing any switch with - (hyphen)--for example, /-W.\n";

const char Doskey[] =
    "Edits command lines, recalls command lines, and creates macros.\n\n"
    "DOSKEY [/MACROS] [/HISTORY] [macroname=[text]]\n\n"
    "  /MACROS    Displays all Doskey macros.\n"
    "  /HISTORY   Displays all commands stored in memory.\n"
    "  macroname  Specifies a name for a macro you create.\n"
    "  text       Specifies commands you want to record.\n\n"
    "UP and DOWN ARROWS recall commands; ESC clears command line.\n"
    "Type macroname= with no text to delete a macro.\n\n"
    "The following are some special codes in Doskey macro definitions:\n"
    "$T     Command separator.  Allows multiple commands in a macro.\n"
    "$1-$9  Batch parameters.  Equivalent to %1-%9 in batch programs.\n"
    "$*     Symbol replaced by everything following macro name on command line.\n"
    "$G $L $B $$  The characters > < | and $.\n";

const char Echo[] =
    "Displays messages, or turns command-echoing on or off.\n\n"
    "  ECHO [ON | OFF]\n  ECHO [message]\n\n"
    "Type ECHO without parameters to display the current echo setting.\n";

const char Exit[] = "Quits the COMMAND.COM program (command interpreter).\n\nEXIT\n";

const char For[] =
    "Runs a specified command for each file in a set of files.\n\n"
    "FOR %variable IN (set) DO command [command-parameters]\n\n"
    "  %variable  Specifies a replaceable parameter.\n"
    "  (set)      Specifies a set of one or more files.  Wildcards may be used.\n"
    "  command    Specifies the command to carry out for each file.\n"
    "  command-parameters\n"
    "             Specifies parameters or switches for the specified command.\n\n"
    "To use the FOR command in a batch program, specify %%variable instead of\n%variable.\n";

const char Goto[] =
    "Directs MS-DOS to a labelled line in a batch program.\n\nGOTO label\n\n"
    "  label   Specifies a text string used in the batch program as a label.\n\n"
    "You type a label on a line by itself, beginning with a colon.\n";

const char If[] =
    "Performs conditional processing in batch programs.\n\n"
    "IF [NOT] ERRORLEVEL number command\n"
    "IF [NOT] string1==string2 command\n"
    "IF [NOT] EXIST filename command\n\n"
    "  NOT               Specifies that MS-DOS should carry out the command only\n"
    "                    if the condition is false.\n"
    "  ERRORLEVEL number Specifies a true condition if the last program run returned\n"
    "                    an exit code equal to or greater than the number specified.\n"
    "  command           Specifies the command to carry out if the condition is\n"
    "                    met.\n"
    "  string1==string2  Specifies a true condition if the specified text strings\n"
    "                    match.\n"
    "  EXIST filename    Specifies a true condition if the specified filename\n"
    "                    exists.\n";

const char LoadHigh[] =
    "Loads a program into the upper memory area.\n\n"
    "LOADHIGH [drive:][path]filename [parameters]\n"
    "LH [drive:][path]filename [parameters]\n\n"
    "  parameters   Specifies any command-line information required by the\n"
    "               program you want to load.\n";

const char Md[] = "Creates a directory.\n\nMKDIR [drive:]path\nMD [drive:]path\n";

const char Path[] =
    "Displays or sets a search path for executable files.\n\n"
    "PATH [[drive:]path[;...]]\nPATH ;\n\n"
    "Type PATH ; to clear all search-path settings and direct MS-DOS to search\n"
    "only in the current directory.\n"
    "Type PATH without parameters to display the current path.\n";

const char Pause[] =
    "Suspends processing of a batch program.\n\nPAUSE\n\n"
    "PAUSE displays the message \"Press any key to continue . . .\" and waits.\n";

const char Prompt[] =
    "Changes the MS-DOS command prompt.\n\nPROMPT [text]\n\n"
    "  text    Specifies a new command prompt.\n\n"
    "Prompt can be made up of normal characters and the following special codes:\n\n"
    "  $Q   = (equal sign)\n  $$   $ (dollar sign)\n  $T   Current time\n  $D   Current date\n"
    "  $P   Current drive and path\n  $V   MS-DOS version number\n  $N   Current drive\n"
    "  $G   > (greater-than sign)\n  $L   < (less-than sign)\n  $B   | (pipe)\n"
    "  $H   Backspace (erases previous character)\n  $E   Escape code (ASCII code 27)\n"
    "  $_   Carriage return and linefeed\n\n"
    "Type PROMPT without parameters to reset the prompt to the default setting.\n";

const char Rd[] = "Removes (deletes) a directory.\n\nRMDIR [drive:]path\nRD [drive:]path\n";

const char Rem[] = "Records comments (remarks) in a batch file or CONFIG.SYS.\n\nREM [comment]\n";

const char Ren[] =
    "Renames a file or files.\n\n"
    "RENAME [drive:][path]filename1 filename2\nREN [drive:][path]filename1 filename2\n\n"
    "Note that you cannot specify a new drive or path for your destination file.\n";

const char Set[] =
    "Displays, sets, or removes MS-DOS environment variables.\n\nSET [variable=[string]]\n\n"
    "  variable  Specifies the environment-variable name.\n"
    "  string    Specifies a series of characters to assign to the variable.\n\n"
    "Type SET without parameters to display the current environment variables.\n";

const char Shift[] = "Changes the position of replaceable parameters in a batch file.\n\nSHIFT\n";

const char Time[] =
    "Displays or sets the system time.\n\nTIME [time]\n\n"
    "Type TIME with no parameters to display the current time setting and a prompt\n"
    "for a new one.  Press ENTER to keep the same time.\n";

const char TrueName[] =
    "Displays the full name of a file or directory, drives and paths resolved.\n\n"
    "TRUENAME [drive:][path][filename]\n";

const char Type[] = "Displays the contents of a text file.\n\nTYPE [drive:][path]filename\n";

const char Ver[] = "Displays the MS-DOS version.\n\nVER [/R]\n\n  /R   Also displays the revision number.\n";

const char Verify[] =
    "Tells MS-DOS whether to verify that your files are written correctly to a disk.\n\n"
    "VERIFY [ON | OFF]\n\n"
    "Type VERIFY without a parameter to display the current VERIFY setting.\n";

const char Vol[] = "Displays the disk volume label and serial number, if they exist.\n\nVOL [drive:]\n";

const char Find[] =
    "Searches for a text string in a file or files.\n\n"
    "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]\n\n"
    "  /V        Displays all lines NOT containing the specified string.\n"
    "  /C        Displays only the count of lines containing the string.\n"
    "  /N        Displays line numbers with the displayed lines.\n"
    "  /I        Ignores the case of characters when searching for the string.\n"
    "  \"string\"  Specifies the text string to find.\n"
    "  [drive:][path]filename\n"
    "            Specifies a file or files to search.\n\n"
    "If a pathname is not specified, FIND searches the text typed at the prompt\n"
    "or piped from another command.\n";

const char Format[] =
    "Reports on a diskette; this PC's FORMAT erases nothing.\n\nFORMAT drive:\n\n"
    "  drive:  Specifies the drive of the diskette.  A fixed disk is refused.\n";

const char Help[] =
    "Provides Help information for MS-DOS commands.\n\nHELP [command]\n\n"
    "  command   Displays help information on that command.\n";

const char Mem[] =
    "Displays the amount of used and free memory in your system.\n\nMEM [/C]\n\n"
    "  /C   Classifies programs by memory usage.  Lists the size of programs,\n"
    "       provides a summary of memory in use, and lists the free areas.\n";

const char More[] =
    "Displays output one screen at a time.\n\n"
    "MORE < [drive:][path]filename\ncommand-name | MORE\n\n"
    "  [drive:][path]filename  Specifies a file to display one screen at a time.\n"
    "  command-name            Specifies a command whose output will be displayed.\n";

const char Sort[] =
    "Sorts input and writes results to the screen, a file, or another device.\n\n"
    "SORT [/R] [/+n] < [drive1:][path1]filename1 [> [drive2:][path2]filename2]\n"
    "[command |] SORT [/R] [/+n] [> [drive2:][path2]filename2]\n\n"
    "  /R                         Reverses the sort order; that is, sorts Z to A,\n"
    "                             then 9 to 0.\n"
    "  /+n                        Sorts the file according to characters in\n"
    "                             column n.\n"
    "  [drive1:][path1]filename1  Specifies a file to be sorted.\n"
    "  [drive2:][path2]filename2  Specifies a file where the sorted input is to be\n"
    "                             stored.\n"
    "  command                    Specifies a command whose output is to be sorted.\n";

}  // namespace help

}  // namespace ku::shell
