#pragma once
// The help of COMMAND.COM's internal commands and of the programs that come with it, shown for
// `command /?`: the first line says what the command does (HELP's list gives the same line), then
// the usage and the parameters. Lines end in LF; the writer adds the CR. Also the test for /? on
// a command line.

#include <stddef.h>

namespace ku::shell {

// Whether `tail` asks for help: one of its words is /? or ends in it; text in quotes does not
// count. With FirstOnly only the first word counts (ECHO and REM, whose text may hold anything).
enum class HelpWord : bool { Anywhere, FirstOnly };
bool AsksForHelp(const char* tail, HelpWord where = HelpWord::Anywhere);

// Calls `line(start, length)` for each line of a help text.
template <typename LineSink>
void ForEachHelpLine(const char* text, LineSink line) {
    while (*text) {
        const char* end = text;
        while (*end && *end != '\n') ++end;
        line(text, size_t(end - text));
        text = *end ? end + 1 : end;
    }
}

// A help text to standard output, CR LF at each line's end; for the programs on Z:.
void WriteHelp(const char* text);

namespace help {
extern const char Break[], Call[], Cd[], Cls[], Copy[], Date[], Del[], Dir[], Doskey[], Echo[], Exit[], For[], Goto[],
    If[], LoadHigh[], Md[], Path[], Pause[], Prompt[], Rd[], Rem[], Ren[], Set[], Shift[], Time[], TrueName[], Type[],
    Ver[], Verify[], Vol[];
// The programs.
extern const char Find[], Format[], Help[], Mem[], More[], Sort[];
}  // namespace help

}  // namespace ku::shell
