// HELP: the list of commands, and one command's help through COMMAND /C.

#include "shell/help_program.h"

#include "common/text.h"
#include "shell/command_help.h"

namespace ku::shell {

namespace {
// A command and what it does: the first line of its text. The commands of COMMAND.COM and the
// programs built here point at their /? text; the other programs on Z: give their line.
// The package's own programs take their command line as it is, a /? too (KURES would load),
// so HELP gives their line and points to their manual instead of running them.
enum class Answer : uint8_t { SlashQuestion, OwnManual };
struct Topic {
    const char* Name;
    const char* Text;
    Answer Help = Answer::SlashQuestion;
};
constexpr Topic Topics[] = {
    {"ATTRIB", "Displays or changes file attributes."},
    {"BREAK", help::Break},
    {"CALL", help::Call},
    {"CD", help::Cd},
    {"CHKDSK", "Checks a disk and displays a status report."},
    {"CLS", help::Cls},
    {"COPY", help::Copy},
    {"DATE", help::Date},
    {"DEL", help::Del},
    {"DELTREE", "Deletes a directory and all the files and subdirectories in it."},
    {"DIR", help::Dir},
    {"DOSKEY", help::Doskey},
    {"ECHO", help::Echo},
    {"EDIT", "Starts MS-DOS Editor, which creates and changes ASCII files."},
    {"EXIT", help::Exit},
    {"FIND", help::Find},
    {"FOR", help::For},
    {"FORMAT", help::Format},
    {"GOTO", help::Goto},
    {"HELP", help::Help},
    {"IF", help::If},
    {"KUDIR", "Shows which files programs have used; copies or deletes the unused ones.", Answer::OwnManual},
    {"KUINSTAL", "Installs the file usage monitor package from its diskette.", Answer::OwnManual},
    {"KURES", "Loads the resident monitor that records the files programs use.", Answer::OwnManual},
    {"LH", help::LoadHigh},
    {"MD", help::Md},
    {"MEM", help::Mem},
    {"MORE", help::More},
    {"MOVE", "Moves files and renames files and directories."},
    {"PATH", help::Path},
    {"PAUSE", help::Pause},
    {"PROMPT", help::Prompt},
    {"RD", help::Rd},
    {"REM", help::Rem},
    {"REN", help::Ren},
    {"SET", help::Set},
    {"SHIFT", help::Shift},
    {"SORT", help::Sort},
    {"TIME", help::Time},
    {"TREE", "Graphically displays the directory structure of a drive or path."},
    {"TRUENAME", help::TrueName},
    {"TYPE", help::Type},
    {"VER", help::Ver},
    {"VERIFY", help::Verify},
    {"VOL", help::Vol},
    {"XCOPY", "Copies files (except hidden and system files) and directory trees."},
};

constexpr size_t NameColumns = 9;
constexpr size_t LineColumns = 79;

void Say(const char* text, size_t length) { dos::WriteHandle(1, text, uint16_t(length)); }

size_t LineLength(const char* text) {
    size_t n = 0;
    while (text[n] && text[n] != '\n') ++n;
    return n;
}

// One topic: its name, then its line in the columns after it, cut at blanks onto more lines.
void WriteTopic(const Topic& topic) {
    constexpr size_t Room = LineColumns - NameColumns;
    const char* text = topic.Text;
    size_t length = LineLength(text);
    char line[LineColumns + 3];
    TextBuilder b(line, sizeof line);
    b.Add(topic.Name).PadTo(NameColumns);
    for (;;) {
        size_t take = length;
        if (take > Room) {
            take = Room;
            while (take > 0 && text[take] != ' ') --take;
            if (take == 0) take = Room;
        }
        b.Add(text, take).Add("\r\n");
        Say(b.Text(), b.Size());
        text += take;
        length -= take;
        while (length > 0 && *text == ' ') {
            ++text;
            --length;
        }
        if (length == 0) return;
        b.Truncate(0);
        b.PadTo(NameColumns);
    }
}

// A command's name as it may be typed: letters, digits and the other characters of DOS names,
// so that nothing in it can redirect, pipe or add a switch to the line HELP hands COMMAND.COM.
bool IsCommandName(const char* word) {
    if (*word == 0) return false;
    for (const char* p = word; *p; ++p) {
        char c = Upper(*p);
        bool name_char = (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '-' || c == '$' || c == '#' ||
                         c == '@' || c == '!' || c == '&' || c == '~' || c == '.';
        if (!name_char) return false;
    }
    return true;
}

// The value of COMSPEC in the program's environment, or COMMAND.COM on Z:.
void CommandInterpreterPath(char* out, size_t room) {
    uint16_t env = pc::Read16(pc::FarPtr(dos::CurrentPsp(), 0x2C));
    char text[128];
    for (uint16_t at = 0; env != 0 && pc::Read8(pc::FarPtr(env, at)) != 0;) {
        size_t n = 0;
        while (char c = char(pc::Read8(pc::FarPtr(env, uint16_t(at + n))))) {
            if (n + 1 < sizeof text) text[n] = c;
            ++n;
        }
        text[n + 1 < sizeof text ? n : sizeof text - 1] = 0;
        at = uint16_t(at + n + 1);
        if (StartsNoCase(text, "COMSPEC=")) {
            CopyText(out, room, text + 8);
            return;
        }
    }
    CopyText(out, room, "Z:\\COMMAND.COM");
}

uint8_t ShowCommandHelp(const char* name) {
    char tail[40];
    TextBuilder(tail, sizeof tail).Add(" /C ").Add(name).Add(" /?");
    char shell[128];
    CommandInterpreterPath(shell, sizeof shell);
    dos::ShrinkProgramBlock();
    if (!dos::Execute(shell, tail).Ok()) {
        const char message[] = "Cannot start COMMAND.COM\r\n";
        dos::WriteHandle(2, message, sizeof message - 1);
        return 1;
    }
    return dos::ChildExitCode();
}
}  // namespace

uint8_t HelpProgram::Main() {
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    const char* p = SkipSpaces(tail);
    char word[16];
    size_t n = 0;
    while (p[n] && !IsSpace(p[n]) && n + 1 < sizeof word) {
        word[n] = p[n];
        ++n;
    }
    word[n] = 0;
    if (n > 0 && !(p[n] == 0 || IsSpace(p[n]))) n = sizeof word;  // longer than any name
    if (n == 0) {
        const char heading[] = "For more information on a specific command, type HELP command-name.\r\n";
        Say(heading, sizeof heading - 1);
        for (const Topic& topic : Topics) WriteTopic(topic);
        return 0;
    }
    if (EqualNoCase(word, "/?")) {
        WriteHelp(help::Help);
        return 0;
    }
    if (n >= sizeof word || !IsCommandName(word)) {
        const char message[] = "Help not available for this command.\r\n";
        Say(message, sizeof message - 1);
        return 1;
    }
    for (const Topic& topic : Topics) {
        if (topic.Help != Answer::OwnManual || !EqualNoCase(topic.Name, word)) continue;
        WriteTopic(topic);
        const char manual[] = "\r\nThe package's manual is the help of KUDIR: press F1 there.\r\n";
        Say(manual, sizeof manual - 1);
        return 0;
    }
    return ShowCommandHelp(word);
}

}  // namespace ku::shell
