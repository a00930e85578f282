// The commands of batch files: GOTO, IF, CALL, SHIFT, PAUSE and REM.

#include "common/text.h"
#include "shell/interpreter.h"

namespace ku::shell {

void CommandInterpreter::CmdIf(const char* tail) {
    const char* p = SkipSpaces(tail);
    bool negate = false;
    if (StartsNoCase(p, "NOT") && IsSpace(p[3])) {
        negate = true;
        p = SkipSpaces(p + 3);
    }
    bool condition = false;
    if (StartsNoCase(p, "ERRORLEVEL") && IsSpace(p[10])) {
        p = SkipSpaces(p + 10);
        uint32_t level = 0;
        char number[12];
        size_t n = 0;
        while (IsDigit(*p) && n + 1 < sizeof number) number[n++] = *p++;
        number[n] = 0;
        if (!ParseDecimal(number, level)) {
            out_.WriteLine("Syntax error");
            return;
        }
        condition = programs_.ErrorLevel() >= level;
    } else if (StartsNoCase(p, "EXIST") && IsSpace(p[5])) {
        p = SkipSpaces(p + 5);
        char name[PathRoom];
        size_t n = 0;
        while (*p && !IsSpace(*p)) {
            if (n + 1 < sizeof name) name[n++] = *p;
            ++p;
        }
        name[n] = 0;
        dos::Found found;
        condition = n > 0 && dos::FindFirst(name, dos::attr::ReadOnly, found).Ok();
    } else {
        // string1==string2, compared as written.
        const char* a = p;
        const char* eq = p;
        while (*eq && !(eq[0] == '=' && eq[1] == '=')) ++eq;
        if (*eq == 0) {
            out_.WriteLine("Syntax error");
            return;
        }
        const char* a_end = eq;
        while (a_end > a && IsSpace(a_end[-1])) --a_end;
        const char* b = SkipSpaces(eq + 2);
        const char* b_end = b;
        while (*b_end && !IsSpace(*b_end)) ++b_end;
        condition = (a_end - a) == (b_end - b);
        for (const char *x = a, *y = b; condition && x < a_end; ++x, ++y) condition = *x == *y;
        p = b_end;
    }
    p = SkipSpaces(p);
    if (*p == 0) {
        out_.WriteLine("Syntax error");
        return;
    }
    if (condition != negate) RunCommand(p);
}

void CommandInterpreter::CmdCall(const char* tail) {
    char word[PathRoom];
    const char* rest;
    SplitCommand(tail, word, sizeof word, &rest);
    if (word[0] == 0) return;
    char path[PathRoom];
    if (!FindCommand(word) && programs_.FindProgram(word, path, sizeof path) == ProgramKind::Batch) {
        batch_.StartBatch(path, rest, BatchStart::Nested);
        return;
    }
    char line[LineRoom];
    CopyText(line, sizeof line, tail);
    RunCommand(line);
}

void CommandInterpreter::CmdGoto(const char* tail) { batch_.Goto(tail); }

void CommandInterpreter::CmdShift(const char*) { batch_.Shift(); }

void CommandInterpreter::CmdPause(const char*) {
    out_.Write("Press any key to continue . . .");
    breaks_.ReadInputKey();
    out_.NewLine();
}

void CommandInterpreter::CmdRem(const char*) {}

}  // namespace ku::shell
