#pragma once
// DOSKEY's macros: each a name and the text it stands for, kept in the command interpreter's
// records, and the expansion of a line typed at the prompt into the commands of its macro, which
// wait here to be run one by one. Batch lines never come here. Owns the table and those commands.

#include <stddef.h>
#include <stdint.h>

#include "shell/line_parser.h"

namespace ku::shell {

class MacroTable {
public:
    // Room for the definitions, "NAME=text" each with a NUL.
    static constexpr size_t Room = 1024;
    static constexpr size_t NameRoom = 32;

    // True the first time only: DOSKEY reports once that it is there.
    bool Install() {
        bool first = !installed_;
        installed_ = true;
        return first;
    }

    enum class Change : uint8_t { Done, NoRoom, BadName };
    // Defines macro `name` (the first `name_length` characters), or deletes it when `text` is
    // empty; a name is kept in upper case and matched without regard to case.
    Change Define(const char* name, size_t name_length, const char* text);
    // The definitions in the order they were made, "NAME=text" each: pass 0 first, then the
    // offset it leaves in `at`; null after the last.
    const char* Next(size_t& at) const;

    enum class Expansion : uint8_t { NotMacro, Expanded, TooLong };
    // When `line` starts with a macro's name (a blank before the name keeps it from being
    // one), its commands: $1-$9 the words after the name, $* all of them, $T between commands,
    // $G $L $B $$ for > < | $.
    Expansion Expand(const char* line);
    // The next command of the expanded macro; false when none is waiting.
    bool NextCommand(char* out, size_t room);
    // A break ends the macro with the command it stopped.
    void DropCommands() { pending_at_ = pending_end_ = 0; }

private:
    // The offset of the definition of `name`, or Room.
    size_t Find(const char* name, size_t length) const;
    void Remove(size_t at);
    bool ExpandText(const char* text, const char* tail);

    bool installed_ = false;
    char table_[Room] = {};
    size_t used_ = 0;
    // The expanded commands, NUL-separated; the next one starts at pending_at_.
    char pending_[LineRoom * 4] = {};
    size_t pending_at_ = 0;
    size_t pending_end_ = 0;
};

}  // namespace ku::shell
