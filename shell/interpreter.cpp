// Start-up, the line loop, the dispatch of a line to an internal command, a pipe or a program,
// and the prompt.

#include "shell/interpreter.h"

#include "common/text.h"
#include "shell/command_help.h"

namespace ku::shell {

// The internal commands, as MS-DOS 5.0 spells them.
const CommandInterpreter::Command CommandInterpreter::Commands[] = {
    {"DIR", &CommandInterpreter::CmdDir, help::Dir},
    {"CD", &CommandInterpreter::CmdCd, help::Cd, true},
    {"CHDIR", &CommandInterpreter::CmdCd, help::Cd, true},
    {"MD", &CommandInterpreter::CmdMd, help::Md},
    {"MKDIR", &CommandInterpreter::CmdMd, help::Md},
    {"RD", &CommandInterpreter::CmdRd, help::Rd},
    {"RMDIR", &CommandInterpreter::CmdRd, help::Rd},
    {"DEL", &CommandInterpreter::CmdDel, help::Del},
    {"ERASE", &CommandInterpreter::CmdDel, help::Del},
    {"COPY", &CommandInterpreter::CmdCopy, help::Copy},
    {"TYPE", &CommandInterpreter::CmdType, help::Type},
    {"REN", &CommandInterpreter::CmdRen, help::Ren},
    {"RENAME", &CommandInterpreter::CmdRen, help::Ren},
    {"CLS", &CommandInterpreter::CmdCls, help::Cls, true},
    {"ECHO", &CommandInterpreter::CmdEcho, help::Echo, true},
    {"VER", &CommandInterpreter::CmdVer, help::Ver, true},
    {"VOL", &CommandInterpreter::CmdVol, help::Vol},
    {"SET", &CommandInterpreter::CmdSet, help::Set, true},
    {"PATH", &CommandInterpreter::CmdPath, help::Path, true},
    {"PROMPT", &CommandInterpreter::CmdPrompt, help::Prompt, true},
    {"DATE", &CommandInterpreter::CmdDate, help::Date},
    {"TIME", &CommandInterpreter::CmdTime, help::Time},
    {"EXIT", &CommandInterpreter::CmdExit, help::Exit},
    {"REM", &CommandInterpreter::CmdRem, help::Rem, true},
    {"PAUSE", &CommandInterpreter::CmdPause, help::Pause},
    {"IF", &CommandInterpreter::CmdIf, help::If, true},
    {"GOTO", &CommandInterpreter::CmdGoto, help::Goto, true},
    {"CALL", &CommandInterpreter::CmdCall, help::Call},
    {"SHIFT", &CommandInterpreter::CmdShift, help::Shift, true},
    {"BREAK", &CommandInterpreter::CmdBreak, help::Break, true},
    {"FOR", &CommandInterpreter::CmdFor, help::For, true},
    {"VERIFY", &CommandInterpreter::CmdVerify, help::Verify, true},
    {"LH", &CommandInterpreter::CmdLoadHigh, help::LoadHigh},
    {"LOADHIGH", &CommandInterpreter::CmdLoadHigh, help::LoadHigh},
    {"TRUENAME", &CommandInterpreter::CmdTrueName, help::TrueName, true},
    // DOSKEY is the shell's own here: the macros it defines are expanded at this prompt.
    {"DOSKEY", &CommandInterpreter::CmdDoskey, help::Doskey},
    {nullptr, nullptr, nullptr},
};

const CommandInterpreter::Command* CommandInterpreter::FindCommand(const char* word) {
    for (const Command* c = Commands; c->Name; ++c)
        if (EqualNoCase(c->Name, word)) return c;
    return nullptr;
}

uint8_t CommandInterpreter::Main() {
    uint16_t psp = dos::CurrentPsp();
    // Keep only the image and stack, so that the programs the shell starts get the rest.
    uint32_t top = uint32_t(pc::StackPosition().Offset) + 2;
    dos::Resize(psp, uint16_t((top + 15) / 16));
    environment_.TakeOver(psp);
    dos::UseOwnDta();
    critical_.Install(psp);
    breaks_.Install(psp);

    char tail[LineRoom];
    pc::PspView(psp).ReadTail(tail, sizeof tail);
    lines_.ParseSwitches(tail);
    // A second shell that the user types to talks first, as DOS's does.
    if (lines_.Talks()) out_.WriteLine("\r\nKu COMMAND.COM, DOS 5.00 command interpreter\r\n");

    if (lines_.Primary() && !lines_.SkipAutoexec()) {
        dos::Found found;
        if (dos::FindFirst("C:\\AUTOEXEC.BAT", 0, found).Ok())
            batch_.StartBatch("C:\\AUTOEXEC.BAT", "", BatchStart::Chain);
    }
    char line[LineRoom];
    while (NextLine(line, sizeof line)) Execute(line);
    return programs_.ErrorLevel();
}

bool CommandInterpreter::NextLine(char* line, size_t room) {
    for (;;) {
        if (lines_.ExitRequested()) return false;
        if (batch_.Running()) {
            // A batch file that never touches the console still stops on Ctrl+C.
            BreakState::CheckBreak();
            if (!breaks_.Pending() && batch_.ReadBatchLine(line, room)) {
                if (batch_.EchoOn() && line[0] != '@') {
                    BeginPrompt();
                    out_.WriteLine(line);
                }
                if (!breaks_.Pending()) return true;
            }
            if (breaks_.Pending()) AfterBreak();
            else batch_.EndBatch();
            continue;
        }
        if (TakeMacroCommand(line, room)) return true;
        // COMMAND /C runs its line without showing it.
        if (lines_.TakeSingleLine(line, room)) return true;
        // kupc's start-up lines stand for lines typed at the prompt.
        if (lines_.NextStartupLine(line, room)) {
            RememberLine(line);
            if (batch_.EchoOn()) {
                BeginPrompt();
                out_.WriteLine(line);
            }
            if (!breaks_.Pending()) {
                ExpandMacro(line, room);
                return true;
            }
            AfterBreak();
            continue;
        }
        if (lines_.ExitAfterStartup()) return false;
        if (batch_.EchoOn()) BeginPrompt();
        breaks_.ReadInputLine(line, room);
        if (breaks_.Pending()) {
            // "^C" ended the line; a blank line, then the prompt again.
            breaks_.Clear();
            out_.MarkCommandRan();
            continue;
        }
        // DOS echoed the Enter as a carriage return; the new line is the shell's.
        out_.Write("\n");
        ExpandMacro(line, room);
        return true;
    }
}

void CommandInterpreter::AfterBreak() {
    breaks_.Clear();
    batch_.ForgetReadAhead();
    macros_.DropCommands();
    if (!batch_.Running()) return;
    out_.EndCutLine();
    out_.Write("Terminate batch job (Y/N)? ");
    for (;;) {
        // Direct input: a Ctrl+C here is only a key that is not an answer.
        uint8_t key = dos::DirectInput();
        if (key == 0) {
            dos::DirectInput();
            continue;
        }
        char c = Upper(char(key));
        if (c != 'Y' && c != 'N') continue;
        char echo[2] = {char(key), 0};
        out_.WriteLine(echo);
        // As after a command, a blank line before the next prompt.
        out_.MarkCommandRan();
        if (c == 'Y') batch_.EndAllBatches();
        return;
    }
}

void CommandInterpreter::BeginPrompt() {
    out_.StartPrompt();
    WritePrompt();
}

void CommandInterpreter::Execute(const char* text) {
    char line[LineRoom];
    CopyText(line, sizeof line, SkipSpaces(text));
    char* start = line;
    while (*start == '@' || IsSpace(*start)) ++start;
    if (*start == 0 || *start == ':') return;
    out_.MarkCommandRan();
    critical_.BeginCommand();

    // REM keeps its text as it is, redirection signs included.
    char word[PathRoom];
    const char* tail;
    SplitCommand(start, word, sizeof word, &tail);
    if (EqualNoCase(word, "REM") && !AsksForHelp(tail, HelpWord::FirstOnly)) return;
    if (HasPipe(start)) {
        batch_.ForgetReadAhead();
        RunPipe(start);
        if (breaks_.Pending()) AfterBreak();
        return;
    }

    Redirections r;
    if (ExtractRedirections(start, r) == ParseStatus::SyntaxError) {
        out_.WriteLine("Syntax error");
        return;
    }
    // A redirection writes a file, perhaps the batch file itself (ECHO line >> SELF.BAT).
    if (r.Input[0] != 0 || r.Output[0] != 0) batch_.ForgetReadAhead();
    if (!redirection_.Apply(r)) return;
    RunCommand(start);
    redirection_.Undo();
    if (breaks_.Pending()) AfterBreak();
}

void CommandInterpreter::RunCommand(const char* line) {
    char word[PathRoom];
    const char* tail;
    SplitCommand(line, word, sizeof word, &tail);
    if (word[0] == 0) {
        // A line of only separators or a switch.
        if (*SkipSpaces(tail) != 0) out_.WriteLine("Bad command or file name");
        return;
    }
    if (word[1] == ':' && word[2] == 0 && *SkipSpaces(tail) == 0) {
        ChangeDrive(word);
        return;
    }
    const Command* command = FindCommand(word);
    if (!command) {
        // "CD..", "CD\DOS", "ECHO.": an internal command written together with its argument.
        for (size_t i = 1; word[i]; ++i) {
            if (word[i] != '.' && word[i] != '\\') continue;
            char head[PathRoom];
            CopyText(head, sizeof head, word, i);
            if ((command = FindCommand(head)) != nullptr) {
                tail = SkipSpaces(line) + i;
                break;
            }
        }
    }
    if (command) {
        if (!command->ChangesNothing) batch_.ForgetReadAhead();
        if (!AnswerHelp(*command, tail)) (this->*command->Run)(tail);
        return;
    }
    batch_.ForgetReadAhead();
    programs_.RunProgram(word, tail);
}

bool CommandInterpreter::AnswerHelp(const Command& command, const char* tail) {
    // ECHO, REM and a DOSKEY macro's text take any text; only a /? right after the name asks.
    bool free_text = command.Run == &CommandInterpreter::CmdEcho || command.Run == &CommandInterpreter::CmdRem ||
                     command.Run == &CommandInterpreter::CmdDoskey;
    if (!AsksForHelp(tail, free_text ? HelpWord::FirstOnly : HelpWord::Anywhere)) return false;
    ForEachHelpLine(command.Help, [this](const char* line, size_t length) {
        out_.Write(line, length);
        out_.NewLine();
    });
    return true;
}

void CommandInterpreter::WritePrompt() {
    char prompt[LineRoom];
    if (!environment_.Get("PROMPT", prompt, sizeof prompt)) CopyText(prompt, sizeof prompt, "$P$G");
    char out[LineRoom * 2];
    TextBuilder b(out, sizeof out);
    for (const char* p = prompt; *p; ++p) {
        if (*p != '$') {
            b.Add(*p);
            continue;
        }
        char c = Upper(*++p);
        if (c == 0) break;
        switch (c) {
        case 'P': {
            uint8_t drive = dos::CurrentDrive();
            char cwd[68];
            b.Add(char('A' + drive)).Add(':');
            if (dos::CurrentDirectory(uint8_t(drive + 1), cwd, sizeof cwd).Ok()) b.Add('\\').Add(cwd);
            break;
        }
        case 'N': b.Add(char('A' + dos::CurrentDrive())); break;
        case 'G': b.Add('>'); break;
        case 'L': b.Add('<'); break;
        case 'B': b.Add('|'); break;
        case 'Q': b.Add('='); break;
        case '$': b.Add('$'); break;
        case '_': b.Add("\r\n"); break;
        case 'E': b.Add('\x1B'); break;
        case 'H': b.Add('\b'); break;
        case 'T': {
            char t[16];
            WriteTimeText(t, sizeof t, TimeStyle::Prompt);
            b.Add(t);
            break;
        }
        case 'D': {
            char d[20];
            WriteDateText(d, sizeof d);
            b.Add(d);
            break;
        }
        case 'V': {
            uint16_t v = dos::Version();
            b.Add("MS-DOS Version ").Number(v & 0xFF).Add('.').Number(v >> 8, 2, '0');
            break;
        }
        default: break;
        }
    }
    out_.Write(out);
}

}  // namespace ku::shell
