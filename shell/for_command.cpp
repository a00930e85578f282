// FOR %v IN (set) DO command (%%v in a batch file, which the batch expansion makes %v): the
// command once for each item of the set, with %v replaced by the item; an item with wildcards
// stands for the files it matches, with the path it was written with.

#include "common/text.h"
#include "shell/interpreter.h"
#include "shell/name_batch.h"

namespace ku::shell {

namespace {
bool IsSetGap(char c) { return IsSpace(c) || c == ',' || c == ';' || c == '='; }

// `word` at `p`, without regard to case and followed by a blank.
bool TakeWord(const char*& p, const char* word) {
    p = SkipSpaces(p);
    if (!StartsNoCase(p, word)) return false;
    size_t n = TextLength(word);
    if (!IsSpace(p[n]) && p[n] != '(') return false;
    p = SkipSpaces(p + n);
    return true;
}
}  // namespace

void CommandInterpreter::RunForItem(char variable, const char* command, const char* item) {
    char line[LineRoom];
    TextBuilder b(line, sizeof line);
    for (const char* p = command; *p; ++p) {
        if (p[0] == '%' && p[1] == variable) {
            b.Add(item);
            ++p;
        } else {
            b.Add(*p);
        }
    }
    if (batch_.EchoOn()) {
        BeginPrompt();
        out_.WriteLine(line);
    }
    out_.MarkCommandRan();
    RunCommand(line);
}

void CommandInterpreter::CmdFor(const char* tail) {
    const char* p = SkipSpaces(tail);
    if (p[0] != '%' || p[1] == 0 || IsSpace(p[1]) || p[1] == '%') {
        out_.WriteLine("Syntax error");
        return;
    }
    char variable = p[1];
    p += 2;
    if (!IsSpace(*p) || !TakeWord(p, "IN") || *p != '(') {
        out_.WriteLine("Syntax error");
        return;
    }
    const char* set = p + 1;
    const char* close = set;
    while (*close && *close != ')') ++close;
    if (*close != ')') {
        out_.WriteLine("Syntax error");
        return;
    }
    const char* command = close + 1;
    if (!TakeWord(command, "DO") || *command == 0) {
        out_.WriteLine("Syntax error");
        return;
    }
    if (!batch_.EnterFor()) {
        out_.WriteLine("FOR cannot be nested");
        return;
    }
    uint32_t starts = batch_.Starts();
    // A batch file started by the command takes the place of the running one, FOR included.
    auto stopped = [&] { return breaks_.Pending() || lines_.ExitRequested() || batch_.Starts() != starts; };
    for (const char* q = set; q < close && !stopped();) {
        while (q < close && IsSetGap(*q)) ++q;
        const char* start = q;
        while (q < close && !IsSetGap(*q)) ++q;
        if (q == start) break;
        char item[PathRoom];
        CopyText(item, sizeof item, start, size_t(q - start));
        if (!HasWildcards(item)) {
            RunForItem(variable, command, item);
            continue;
        }
        // The folder part as written goes before each name found.
        size_t folder_end = 0;
        for (size_t i = 0; item[i]; ++i)
            if (item[i] == '\\' || item[i] == ':') folder_end = i + 1;
        NameBatch batch;
        for (size_t done = 0; !stopped();) {
            CollectNames(item, done, batch);
            for (size_t i = 0; i < batch.Count && !stopped(); ++i) {
                char path[PathRoom];
                TextBuilder(path, sizeof path).Add(item, folder_end).Add(batch.Names[i]);
                RunForItem(variable, command, path);
            }
            if (!batch.More) break;
            done += batch.Count;
        }
    }
    batch_.LeaveFor();
}

}  // namespace ku::shell
