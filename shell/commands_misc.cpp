// ECHO, VER, SET, PATH, PROMPT, DATE, TIME, CLS, BREAK, VERIFY, LOADHIGH and EXIT.

#include "shell/interpreter.h"
#include "common/text.h"

namespace ku::shell {

namespace {
constexpr const char* Weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Reads up to three numbers separated by any of `separators`; returns how many.
int ReadNumbers(const char*& p, const char* separators, uint32_t out[], int max) {
    int count = 0;
    while (count < max) {
        if (!IsDigit(*p)) break;
        uint32_t v = 0;
        int digits = 0;
        while (IsDigit(*p) && digits < 5) {
            v = v * 10 + uint32_t(*p++ - '0');
            ++digits;
        }
        out[count++] = v;
        bool separated = false;
        for (const char* s = separators; *s; ++s) separated = separated || *p == *s;
        if (!separated) break;
        ++p;
    }
    return count;
}

enum class Switch : uint8_t { Show, On, Off, Invalid };

// The argument of BREAK and VERIFY: nothing, ON or OFF, and nothing after it.
Switch ReadSwitch(const char* tail) {
    const char* p = SkipSpaces(tail);
    if (*p == 0) return Switch::Show;
    char word[8];
    size_t n = 0;
    while (p[n] && !IsSpace(p[n]) && n + 1 < sizeof word) {
        word[n] = p[n];
        ++n;
    }
    word[n] = 0;
    if (*SkipSpaces(p + n) != 0) return Switch::Invalid;
    if (EqualNoCase(word, "ON")) return Switch::On;
    if (EqualNoCase(word, "OFF")) return Switch::Off;
    return Switch::Invalid;
}
}  // namespace

void CommandInterpreter::CmdEcho(const char* tail) {
    // "ECHO." and "ECHO:" print an empty line; otherwise the text after the first blank.
    if (*tail == '.' || *tail == ':' || *tail == '/') {
        out_.WriteLine(tail + 1);
        return;
    }
    const char* text = SkipSpaces(tail);
    char word[8];
    CopyText(word, sizeof word, text);
    TrimRight(word);
    if (*text == 0) {
        out_.WriteLine(batch_.EchoOn() ? "ECHO is on" : "ECHO is off");
    } else if (TextLength(text) < sizeof word - 1 && EqualNoCase(word, "ON")) {
        batch_.SetEcho(true);
    } else if (TextLength(text) < sizeof word - 1 && EqualNoCase(word, "OFF")) {
        batch_.SetEcho(false);
    } else {
        out_.WriteLine(text);
    }
}

void CommandInterpreter::CmdVer(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    bool revision = false;
    for (size_t i = 0; i < args.Count; ++i) {
        if (EqualNoCase(args.Items[i], "/R")) {
            revision = true;
        } else {
            if (args.Items[i][0] != '/') {
                out_.WriteLine("Too many parameters");
                return;
            }
            char line[LineRoom + 24];
            TextBuilder(line, sizeof line).Add("Invalid switch - ").Add(args.Items[i]);
            out_.WriteLine(line);
            return;
        }
    }
    uint16_t v = dos::Version();
    char line[40];
    TextBuilder(line, sizeof line).Add("MS-DOS Version ").Number(v & 0xFF).Add('.').Number(v >> 8, 2, '0');
    out_.NewLine();
    out_.WriteLine(line);
    if (!revision) return;
    // 3306h: the revision in DL's low bits (0 is A), DH bit 4 set when DOS runs in the HMA.
    pc::Regs r;
    r.AX = 0x3306;
    pc::Interrupt(0x21, r);
    TextBuilder(line, sizeof line).Add("Revision ").Add(char('A' + (r.DL() & 7)));
    out_.WriteLine(line);
    out_.WriteLine((r.DH() & 0x10) ? "DOS is in HMA" : "DOS is in low memory");
}

void CommandInterpreter::CmdSet(const char* tail) {
    const char* text = SkipSpaces(tail);
    if (*text == 0) {
        char entry[LineRoom];
        for (size_t i = 0; environment_.Entry(i, entry, sizeof entry); ++i) out_.WriteLine(entry);
        return;
    }
    const char* eq = text;
    while (*eq && *eq != '=') ++eq;
    if (*eq != '=' || eq == text) {
        out_.WriteLine("Syntax error");
        return;
    }
    char name[64];
    CopyText(name, sizeof name, text, size_t(eq - text));
    TrimRight(name);
    UpperCase(name);
    if (!environment_.Set(name, eq + 1)) out_.WriteLine("Out of environment space");
}

void CommandInterpreter::CmdPath(const char* tail) {
    const char* text = SkipSpaces(tail);
    if (*text == '=') text = SkipSpaces(text + 1);
    char value[LineRoom];
    if (*text == 0) {
        if (environment_.Get("PATH", value, sizeof value) && value[0]) {
            char line[LineRoom + 8];
            TextBuilder(line, sizeof line).Add("PATH=").Add(value);
            out_.WriteLine(line);
        } else {
            out_.WriteLine("No Path");
        }
        return;
    }
    CopyText(value, sizeof value, text);
    TrimRight(value);
    UpperCase(value);
    if (EqualNoCase(value, ";")) value[0] = 0;
    if (!environment_.Set("PATH", value)) out_.WriteLine("Out of environment space");
}

void CommandInterpreter::CmdPrompt(const char* tail) {
    const char* text = SkipSpaces(tail);
    if (*text == '=') text = SkipSpaces(text + 1);
    if (!environment_.Set("PROMPT", text)) out_.WriteLine("Out of environment space");
}

void CommandInterpreter::WriteDateText(char* out, size_t room) {
    dos::Date d = dos::GetDate();
    TextBuilder(out, room)
        .Add(Weekdays[d.Weekday % 7])
        .Add(' ')
        .Number(d.Month, 2, '0')
        .Add('-')
        .Number(d.Day, 2, '0')
        .Add('-')
        .Number(d.Year, 4, '0');
}

void CommandInterpreter::WriteTimeText(char* out, size_t room, TimeStyle style) {
    dos::Time t = dos::GetTime();
    TextBuilder b(out, room);
    if (style == TimeStyle::Prompt) {
        b.Number(t.Hour, 2).Add(':').Number(t.Minute, 2, '0').Add(':').Number(t.Second, 2, '0').Add('.').Number(
            t.Hundredths, 2, '0');
        return;
    }
    uint8_t shown = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
    b.Number(shown, 2).Add(':').Number(t.Minute, 2, '0').Add(':').Number(t.Second, 2, '0').Add('.');
    b.Number(t.Hundredths, 2, '0').Add(t.Hour < 12 ? 'a' : 'p');
}

bool CommandInterpreter::SetDateFrom(const char* text) {
    const char* p = SkipSpaces(text);
    uint32_t n[3] = {0, 0, 0};
    if (ReadNumbers(p, "-/.", n, 3) != 3 || *SkipSpaces(p) != 0) return false;
    uint32_t year = n[2];
    if (year < 80) year += 2000;
    else if (year < 100) year += 1900;
    if (year < 1980 || year > 2099) return false;
    return dos::SetDate(uint16_t(year), uint8_t(n[0]), uint8_t(n[1]));
}

bool CommandInterpreter::SetTimeFrom(const char* text) {
    const char* p = SkipSpaces(text);
    uint32_t n[3] = {0, 0, 0};
    int count = ReadNumbers(p, ":.", n, 3);
    if (count < 1) return false;
    uint32_t hundredths = 0;
    if (count == 3 && *p == '.') {
        uint32_t h[1] = {0};
        ++p;
        if (ReadNumbers(p, "", h, 1) == 1) hundredths = h[0];
    }
    p = SkipSpaces(p);
    char half = Upper(*p);
    if (half == 'A' || half == 'P') {
        if (n[0] < 1 || n[0] > 12) return false;
        if (half == 'A' && n[0] == 12) n[0] = 0;
        if (half == 'P' && n[0] != 12) n[0] += 12;
        ++p;
        if (Upper(*p) == 'M') ++p;
    }
    if (*SkipSpaces(p) != 0) return false;
    if (n[0] > 23 || n[1] > 59 || n[2] > 59 || hundredths > 99) return false;
    return dos::SetTime(uint8_t(n[0]), uint8_t(n[1]), uint8_t(n[2]), uint8_t(hundredths));
}

void CommandInterpreter::CmdDate(const char* tail) {
    const char* given = SkipSpaces(tail);
    if (*given == 0) {
        char text[24];
        WriteDateText(text, sizeof text);
        char line[48];
        TextBuilder(line, sizeof line).Add("Current date is ").Add(text);
        out_.WriteLine(line);
    } else if (SetDateFrom(given)) {
        return;
    } else {
        out_.WriteLine("Invalid date");
    }
    for (;;) {
        out_.Write("Enter new date (mm-dd-yy): ");
        char answer[32];
        breaks_.ReadInputLine(answer, sizeof answer);
        if (breaks_.Pending()) return;
        out_.Write("\n");
        if (*SkipSpaces(answer) == 0 || SetDateFrom(answer)) return;
        out_.WriteLine("Invalid date");
    }
}

void CommandInterpreter::CmdTime(const char* tail) {
    const char* given = SkipSpaces(tail);
    if (*given == 0) {
        char text[24];
        WriteTimeText(text, sizeof text, TimeStyle::Command);
        char line[48];
        TextBuilder(line, sizeof line).Add("Current time is ").Add(text);
        out_.WriteLine(line);
    } else if (SetTimeFrom(given)) {
        return;
    } else {
        out_.WriteLine("Invalid time");
    }
    for (;;) {
        out_.Write("Enter new time: ");
        char answer[32];
        breaks_.ReadInputLine(answer, sizeof answer);
        if (breaks_.Pending()) return;
        out_.Write("\n");
        if (*SkipSpaces(answer) == 0 || SetTimeFrom(answer)) return;
        out_.WriteLine("Invalid time");
    }
}

void CommandInterpreter::CmdCls(const char*) {
    // The BIOS clears the screen in the attribute of the cell under the cursor, as DOS does.
    pc::Regs mode;
    mode.AX = 0x0F00;
    pc::Interrupt(0x10, mode);
    uint8_t columns = mode.AH() ? mode.AH() : 80;
    pc::Regs cell;
    cell.AX = 0x0800;
    cell.SetBH(mode.BH());
    pc::Interrupt(0x10, cell);
    uint8_t attribute = cell.AH() ? cell.AH() : 0x07;
    pc::Regs scroll;
    scroll.AX = 0x0600;
    scroll.SetBH(attribute);
    scroll.CX = 0;
    scroll.DX = uint16_t((24 << 8) | uint8_t(columns - 1));
    pc::Interrupt(0x10, scroll);
    pc::Regs cursor;
    cursor.AX = 0x0200;
    cursor.SetBH(mode.BH());
    cursor.DX = 0;
    pc::Interrupt(0x10, cursor);
    out_.ForgetCommandRan();
}

void CommandInterpreter::CmdBreak(const char* tail) {
    Switch s = ReadSwitch(tail);
    pc::Regs r;
    if (s == Switch::Show) {
        r.AX = 0x3300;
        pc::Interrupt(0x21, r);
        out_.WriteLine(r.DL() ? "BREAK is on" : "BREAK is off");
        return;
    }
    if (s == Switch::Invalid) {
        out_.WriteLine("Must specify ON or OFF");
        return;
    }
    r.AX = 0x3301;
    r.SetDL(s == Switch::On ? 1 : 0);
    pc::Interrupt(0x21, r);
}

void CommandInterpreter::CmdVerify(const char* tail) {
    Switch s = ReadSwitch(tail);
    if (s == Switch::Show) out_.WriteLine(dos::Verify() ? "VERIFY is on" : "VERIFY is off");
    else if (s == Switch::Invalid) out_.WriteLine("Must specify ON or OFF");
    else dos::SetVerify(s == Switch::On);
}

// LOADHIGH runs the program in upper memory when there is any; this PC has none, so the program
// is loaded in conventional memory, without a word, as DOS does then.
void CommandInterpreter::CmdLoadHigh(const char* tail) {
    const char* line = SkipSpaces(tail);
    char word[PathRoom];
    const char* rest;
    SplitCommand(line, word, sizeof word, &rest);
    if (word[0] == 0) {
        out_.WriteLine("Required parameter missing");
        return;
    }
    programs_.RunProgram(word, rest);
}

void CommandInterpreter::CmdExit(const char*) { lines_.RequestExit(); }

}  // namespace ku::shell
