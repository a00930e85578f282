// DOSKEY: macros defined, deleted and listed, and the history of typed lines listed. The history
// is the line editor's in DOS, which Up and Down recall; the shell reads it, and adds to it the
// start-up lines it runs as typed ones, through the editor's INT 2Fh functions (AH 48h). The
// macros live in the shell's own records (macros.h): only the prompt of this shell expands them.

#include "common/text.h"
#include "shell/interpreter.h"

namespace ku::shell {

namespace {
constexpr uint16_t GetHistoryLine = 0x4811;
constexpr uint16_t AddHistoryLine = 0x4812;

// History line `index` (0 the oldest) into `out`; false past the newest. A DOS without the
// function leaves the carry as it was, set.
bool HistoryLine(uint16_t index, char* out, size_t room) {
    pc::Regs r;
    r.AX = GetHistoryLine;
    r.BX = index;
    r.CX = 128;
    r.DS = At(area::Path1).Segment;
    r.DX = At(area::Path1).Offset;
    r.SetCF(true);
    pc::Interrupt(0x2F, r);
    if (r.CF()) return false;
    char text[128];
    pc::ReadBlock(At(area::Path1), text, sizeof text);
    text[sizeof text - 1] = 0;
    CopyText(out, room, text);
    return true;
}

bool IsSwitch(const char* word, size_t length, const char* name) {
    return TextLength(name) == length && EqualNoCase(word, name, length);
}
}  // namespace

void CommandInterpreter::RememberLine(const char* line) {
    char text[128];
    size_t length = CopyText(text, sizeof text, line);
    pc::WriteBlock(At(area::Path1), text, uint16_t(length + 1));
    pc::Regs r;
    r.AX = AddHistoryLine;
    r.DS = At(area::Path1).Segment;
    r.DX = At(area::Path1).Offset;
    pc::Interrupt(0x2F, r);
}

void CommandInterpreter::CmdDoskey(const char* tail) {
    if (macros_.Install()) out_.WriteLine("DOSKey installed.");
    bool list_macros = false;
    bool list_history = false;
    const char* p = SkipSpaces(tail);
    while (*p == '/') {
        size_t n = 0;
        while (p[n] && !IsSpace(p[n])) ++n;
        if (IsSwitch(p, n, "/MACROS") || IsSwitch(p, n, "/M")) {
            list_macros = true;
        } else if (IsSwitch(p, n, "/HISTORY") || IsSwitch(p, n, "/H")) {
            list_history = true;
        } else if (!IsSwitch(p, n, "/REINSTALL") && !IsSwitch(p, n, "/INSERT") && !IsSwitch(p, n, "/OVERSTRIKE") &&
                   !StartsNoCase(p, "/BUFSIZE")) {
            char word[24];
            CopyText(word, sizeof word, p, n);
            out_.Write("Invalid switch - ");
            out_.WriteLine(word);
            return;
        }
        p = SkipSpaces(p + n);
    }
    if (*p) DefineMacro(p);
    if (list_macros) ListMacros();
    if (list_history) ListHistory();
}

void CommandInterpreter::DefineMacro(const char* definition) {
    const char* equals = definition;
    while (*equals && *equals != '=') ++equals;
    size_t name_length = size_t(equals - definition);
    while (name_length > 0 && IsSpace(definition[name_length - 1])) --name_length;
    MacroTable::Change change = MacroTable::Change::BadName;
    if (*equals == '=') change = macros_.Define(definition, name_length, SkipSpaces(equals + 1));
    if (change == MacroTable::Change::BadName) out_.WriteLine("Invalid macro definition");
    if (change == MacroTable::Change::NoRoom) out_.WriteLine("Insufficient memory to store macro");
}

void CommandInterpreter::ListMacros() {
    size_t at = 0;
    while (const char* entry = macros_.Next(at)) out_.WriteLine(entry);
}

void CommandInterpreter::ListHistory() {
    char line[128];
    for (uint16_t i = 0; HistoryLine(i, line, sizeof line); ++i) out_.WriteLine(line);
}

void CommandInterpreter::ExpandMacro(char* line, size_t room) {
    switch (macros_.Expand(line)) {
    case MacroTable::Expansion::NotMacro: return;
    case MacroTable::Expansion::TooLong:
        out_.WriteLine("Line too long");
        out_.MarkCommandRan();
        line[0] = 0;
        return;
    case MacroTable::Expansion::Expanded: macros_.NextCommand(line, room); return;
    }
}

bool CommandInterpreter::TakeMacroCommand(char* line, size_t room) {
    if (!macros_.NextCommand(line, room)) return false;
    // The commands after the first come as if typed at the prompt.
    if (batch_.EchoOn()) {
        BeginPrompt();
        out_.WriteLine(line);
    }
    return true;
}

}  // namespace ku::shell
