#pragma once
// Taking a command line apart the way COMMAND.COM does: redirections (< > >>) out of the line,
// the command word and the raw tail after it, the arguments of an internal command (switches
// split off even when written together, "DIR/W"), and the %-expansion of batch lines.
// Pure functions over the line's text; no DOS calls.

#include <stddef.h>
#include <stdint.h>

namespace ku::shell {

constexpr size_t LineRoom = 160;

struct Redirections {
    char Input[128] = {};
    char Output[128] = {};
    bool Append = false;
};

enum class ParseStatus : uint8_t { Ok, SyntaxError };

// Removes "< name", "> name" and ">> name" from `line` (in place) into `r`; text in double
// quotes is left alone. A redirection without a name, or a pipe, is a syntax error.
ParseStatus ExtractRedirections(char* line, Redirections& r);

// Cuts `line` in place at each '|' outside double quotes into the commands of a pipe. False when
// one of them is empty or there are more than `max`.
bool SplitPipe(char* line, char* commands[], size_t max, size_t& count);

// The command word: from the first non-blank up to a blank, '/', '=', ',', ';', '+', '<', '>',
// '|' or the end. `tail` points just after it (its leading blank included), as DOS passes it.
void SplitCommand(const char* line, char* word, size_t room, const char** tail);

// The arguments of an internal command, split at blanks, ',', ';' and '='; a '/' starts a new
// switch argument. `storage` holds the texts.
struct Arguments {
    static constexpr size_t Max = 16;
    const char* Items[Max] = {};
    size_t Count = 0;
    char Storage[LineRoom * 2] = {};
};
void SplitArguments(const char* tail, Arguments& args);

// Looks up an environment variable: copies its value into `out` and returns true, or false.
using LookupFn = bool (*)(void* context, const char* name, char* out, size_t room);

// Batch line expansion: %0-%9 the batch parameters (null when missing), %% a '%', %NAME% the
// variable. A lone '%' without a closing one is dropped, as DOS does.
void ExpandBatchLine(const char* line, const char* const params[10], LookupFn lookup, void* context, char* out,
                     size_t room);

}  // namespace ku::shell
