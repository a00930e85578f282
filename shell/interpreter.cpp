#include "shell/interpreter.h"

#include "common/text.h"

namespace ku::shell {

namespace {
uint16_t ParseHex(const char* text, const char** end) {
    uint16_t v = 0;
    for (;; ++text) {
        char c = Upper(*text);
        if (c >= '0' && c <= '9') v = uint16_t(v * 16 + (c - '0'));
        else if (c >= 'A' && c <= 'F') v = uint16_t(v * 16 + (c - 'A' + 10));
        else break;
    }
    *end = text;
    return v;
}
}  // namespace

// The internal commands, as MS-DOS 5.0 spells them.
const CommandInterpreter::Command CommandInterpreter::Commands[] = {
    {"DIR", &CommandInterpreter::CmdDir},       {"CD", &CommandInterpreter::CmdCd},
    {"CHDIR", &CommandInterpreter::CmdCd},      {"MD", &CommandInterpreter::CmdMd},
    {"MKDIR", &CommandInterpreter::CmdMd},      {"RD", &CommandInterpreter::CmdRd},
    {"RMDIR", &CommandInterpreter::CmdRd},      {"DEL", &CommandInterpreter::CmdDel},
    {"ERASE", &CommandInterpreter::CmdDel},     {"COPY", &CommandInterpreter::CmdCopy},
    {"TYPE", &CommandInterpreter::CmdType},     {"REN", &CommandInterpreter::CmdRen},
    {"RENAME", &CommandInterpreter::CmdRen},    {"CLS", &CommandInterpreter::CmdCls},
    {"ECHO", &CommandInterpreter::CmdEcho},     {"VER", &CommandInterpreter::CmdVer},
    {"VOL", &CommandInterpreter::CmdVol},       {"SET", &CommandInterpreter::CmdSet},
    {"PATH", &CommandInterpreter::CmdPath},     {"PROMPT", &CommandInterpreter::CmdPrompt},
    {"DATE", &CommandInterpreter::CmdDate},     {"TIME", &CommandInterpreter::CmdTime},
    {"EXIT", &CommandInterpreter::CmdExit},     {"REM", &CommandInterpreter::CmdRem},
    {"PAUSE", &CommandInterpreter::CmdPause},   {"IF", &CommandInterpreter::CmdIf},
    {"GOTO", &CommandInterpreter::CmdGoto},     {"CALL", &CommandInterpreter::CmdCall},
    {"SHIFT", &CommandInterpreter::CmdShift},   {"BREAK", &CommandInterpreter::CmdBreak},
    {"FOR", &CommandInterpreter::CmdFor},       {nullptr, nullptr},
};

const CommandInterpreter::Command* CommandInterpreter::FindCommand(const char* word) {
    for (const Command* c = Commands; c->Name; ++c)
        if (EqualNoCase(c->Name, word)) return c;
    return nullptr;
}

uint8_t CommandInterpreter::Main() {
    psp_ = dos::CurrentPsp();
    // Keep only the image and stack, so that the programs the shell starts get the rest.
    uint32_t top = uint32_t(pc::StackPosition().Offset) + 2;
    dos::Resize(psp_, uint16_t((top + 15) / 16));
    environment_.TakeOver(psp_);
    dos::UseOwnDta();
    pc::HookVector(0x24, critical_hook_, &CommandInterpreter::OnCriticalError, this);
    pc::HookVector(0x23, break_hook_, &CommandInterpreter::OnBreak, this);

    char tail[LineRoom];
    pc::PspView(psp_).ReadTail(tail, sizeof tail);
    ParseSwitches(tail);
    // A second shell that the user types to talks first, as DOS's does; /C and the start-up
    // lines of kupc run without it.
    if (!primary_ && !has_single_line_ && startup_segment_ == 0) WriteLine("\r\nKu COMMAND.COM, DOS 5.00 command interpreter\r\n");

    if (primary_ && !skip_autoexec_) {
        dos::Found found;
        if (dos::FindFirst("C:\\AUTOEXEC.BAT", 0, found).ok) StartBatch("C:\\AUTOEXEC.BAT", "", BatchStart::Chain);
    }
    char line[LineRoom];
    while (NextLine(line, sizeof line)) Execute(line);
    return errorlevel_;
}

void CommandInterpreter::ParseSwitches(const char* tail) {
    const char* p = tail;
    while (*p) {
        p = SkipSpaces(p);
        if (*p != '/') {
            if (*p) ++p;
            continue;
        }
        char s = Upper(p[1]);
        p += p[1] ? 2 : 1;
        if (s == 'P') {
            primary_ = true;
        } else if (s == 'D') {
            skip_autoexec_ = true;
        } else if (s == 'X') {
            exit_after_startup_ = true;
        } else if (s == 'L' && *p == ':') {
            startup_segment_ = ParseHex(p + 1, &p);
            startup_offset_ = 0;
        } else if (s == 'C') {
            CopyText(single_line_, sizeof single_line_, SkipSpaces(p));
            has_single_line_ = true;
            exit_after_startup_ = true;
            skip_autoexec_ = true;
            return;
        }
    }
}

bool CommandInterpreter::NextStartupLine(char* line, size_t room) {
    if (startup_segment_ == 0) return false;
    pc::FarPtr at(startup_segment_, startup_offset_);
    if (pc::Read8(at) == 0) {
        startup_segment_ = 0;
        return false;
    }
    size_t n = 0;
    uint16_t i = 0;
    for (;; ++i) {
        char c = char(pc::Read8(at + i));
        if (c == 0) break;
        if (n + 1 < room) line[n++] = c;
    }
    line[n] = 0;
    startup_offset_ = uint16_t(startup_offset_ + i + 1);
    return true;
}

bool CommandInterpreter::NextLine(char* line, size_t room) {
    for (;;) {
        if (exit_) return false;
        if (batch_depth_ > 0) {
            // A batch file that never touches the console still stops on Ctrl+C.
            CheckBreak();
            if (!break_ && ReadBatchLine(line, room) && !break_) return true;
            if (break_) AfterBreak();
            else EndBatch();
            continue;
        }
        if (has_single_line_) {
            // COMMAND /C runs its line without showing it.
            has_single_line_ = false;
            CopyText(line, room, single_line_);
            return true;
        }
        if (NextStartupLine(line, room)) {
            if (echo_on_) {
                BeginPrompt();
                WriteLine(line);
            }
            if (!break_) return true;
            AfterBreak();
            continue;
        }
        if (exit_after_startup_) return false;
        if (echo_on_) BeginPrompt();
        ReadInputLine(line, room);
        if (break_) {
            // "^C" ended the line; a blank line, then the prompt again.
            break_ = false;
            command_ran_ = true;
            continue;
        }
        // DOS echoed the Enter as a carriage return; the new line is the shell's.
        Write("\n");
        return true;
    }
}

void CommandInterpreter::BeginPrompt() {
    if (command_ran_) NewLine();
    command_ran_ = false;
    WritePrompt();
}

void CommandInterpreter::Execute(const char* text) {
    char line[LineRoom];
    CopyText(line, sizeof line, SkipSpaces(text));
    char* start = line;
    while (*start == '@' || IsSpace(*start)) ++start;
    if (*start == 0 || *start == ':') return;
    command_ran_ = true;
    critical_failed_ = false;
    critical_abort_ = false;

    // REM keeps its text as it is, redirection signs included.
    char word[PathRoom];
    const char* tail;
    SplitCommand(start, word, sizeof word, &tail);
    if (EqualNoCase(word, "REM")) return;
    if (HasPipe(start)) {
        RunPipe(start);
        if (break_) AfterBreak();
        return;
    }

    Redirections r;
    if (ExtractRedirections(start, r) == ParseStatus::SyntaxError) {
        WriteLine("Syntax error");
        return;
    }
    if (!ApplyRedirections(r)) return;
    RunCommand(start);
    UndoRedirections();
    if (break_) AfterBreak();
}

void CommandInterpreter::RunCommand(const char* line) {
    char word[PathRoom];
    const char* tail;
    SplitCommand(line, word, sizeof word, &tail);
    if (word[0] == 0) {
        // A line of only separators or a switch.
        if (*SkipSpaces(tail) != 0) WriteLine("Bad command or file name");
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
        (this->*command->Run)(tail);
        return;
    }
    RunProgram(word, tail);
}

bool CommandInterpreter::ApplyRedirections(const Redirections& r) {
    if (r.Input[0]) {
        Status in = dos::Open(r.Input, dos::OpenMode::Read);
        if (!in.ok) {
            WriteLine("File not found");
            return false;
        }
        Status saved = dos::Duplicate(0);
        saved_input_ = saved.ok ? saved.value : 0xFFFF;
        dos::ForceDuplicate(in.value, 0);
        dos::Close(in.value);
    }
    if (r.Output[0]) {
        Status out{false, 0};
        if (r.Append) {
            out = dos::Open(r.Output, dos::OpenMode::Write);
            if (out.ok) dos::Seek(out.value, dos::SeekFrom::End, 0);
        }
        if (!out.ok) out = dos::Create(r.Output, 0);
        if (!out.ok) {
            UndoRedirections();
            ErrorMessage(out.Error());
            return false;
        }
        Status saved = dos::Duplicate(1);
        saved_output_ = saved.ok ? saved.value : 0xFFFF;
        dos::ForceDuplicate(out.value, 1);
        dos::Close(out.value);
    }
    return true;
}

void CommandInterpreter::UndoRedirections() {
    if (saved_output_ != 0xFFFF) {
        dos::ForceDuplicate(saved_output_, 1);
        dos::Close(saved_output_);
        saved_output_ = 0xFFFF;
    }
    if (saved_input_ != 0xFFFF) {
        dos::ForceDuplicate(saved_input_, 0);
        dos::Close(saved_input_);
        saved_input_ = 0xFFFF;
    }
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
            if (dos::CurrentDirectory(uint8_t(drive + 1), cwd, sizeof cwd).ok) b.Add('\\').Add(cwd);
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
    Write(out);
}

void CommandInterpreter::Write(const char* text, size_t length) {
    if (break_) return;  // output stops at a Ctrl+C
    pc::FarPtr out = At(area::Output);
    size_t done = 0;
    while (done < length) {
        uint16_t chunk = uint16_t(length - done > area::OutputBytes ? area::OutputBytes : length - done);
        pc::WriteBlock(out, text + done, chunk);
        Status s = dos::Write(1, out, chunk);
        if (!s.ok || s.value < chunk) return;  // a full disk behind a redirection
        done += chunk;
    }
}

void CommandInterpreter::Write(const char* text) { Write(text, TextLength(text)); }

void CommandInterpreter::WriteLine(const char* text) {
    Write(text);
    NewLine();
}

void CommandInterpreter::NewLine() { Write("\r\n", 2); }

void CommandInterpreter::ErrorMessage(dos::DosError error) {
    // After a critical error the question was the message.
    if (critical_abort_ || critical_failed_) return;
    switch (error) {
    case dos::DosError::FileNotFound: WriteLine("File not found"); break;
    case dos::DosError::PathNotFound: WriteLine("Path not found"); break;
    case dos::DosError::AccessDenied: WriteLine("Access denied"); break;
    case dos::DosError::InsufficientMemory: WriteLine("Insufficient memory"); break;
    case dos::DosError::InvalidDrive: WriteLine("Invalid drive specification"); break;
    case dos::DosError::TooManyOpenFiles: WriteLine("Too many files open"); break;
    case dos::DosError::WriteProtect: WriteLine("Write protect error"); break;
    case dos::DosError::NotReady: WriteLine("Drive not ready"); break;
    case dos::DosError::SharingViolation: WriteLine("Sharing violation"); break;
    default: WriteLine("General failure"); break;
    }
}

}  // namespace ku::shell
