// DOSKEY's macro table and the expansion of a typed line into the commands of its macro.

#include "shell/macros.h"

#include "common/text.h"

namespace ku::shell {

namespace {
// Word `n` (1 the first) of `tail`, split at blanks; false when there are fewer.
bool WordAt(const char* tail, int n, const char*& start, size_t& length) {
    const char* p = SkipSpaces(tail);
    for (int i = 1; *p; ++i) {
        const char* end = p;
        while (*end && !IsSpace(*end)) ++end;
        if (i == n) {
            start = p;
            length = size_t(end - p);
            return true;
        }
        p = SkipSpaces(end);
    }
    return false;
}

// The codes of a macro's text after a $; any other $ stays as it is.
bool IsCode(char c) {
    return c == 'T' || c == '*' || (c >= '1' && c <= '9') || c == 'G' || c == 'L' || c == 'B' || c == '$';
}

// What code `c` (not T) stands for, with `tail` the words typed after the macro's name.
void Substitute(char c, const char* tail, const char*& piece, size_t& count) {
    count = 1;
    switch (c) {
    case 'G': piece = ">"; break;
    case 'L': piece = "<"; break;
    case 'B': piece = "|"; break;
    case '$': piece = "$"; break;
    case '*':
        piece = SkipSpaces(tail);
        count = TextLength(piece);
        break;
    default:
        if (!WordAt(tail, c - '0', piece, count)) count = 0;
        break;
    }
}

size_t NameLength(const char* entry) {
    size_t n = 0;
    while (entry[n] && entry[n] != '=') ++n;
    return n;
}
}  // namespace

size_t MacroTable::Find(const char* name, size_t length) const {
    for (size_t at = 0; at < used_; at += TextLength(table_ + at) + 1)
        if (NameLength(table_ + at) == length && EqualNoCase(table_ + at, name, length)) return at;
    return Room;
}

void MacroTable::Remove(size_t at) {
    size_t size = TextLength(table_ + at) + 1;
    for (size_t i = at; i + size < used_; ++i) table_[i] = table_[i + size];
    used_ -= size;
}

MacroTable::Change MacroTable::Define(const char* name, size_t name_length, const char* text) {
    if (name_length == 0 || name_length >= NameRoom) return Change::BadName;
    for (size_t i = 0; i < name_length; ++i)
        if (IsSpace(name[i]) || name[i] == '=') return Change::BadName;
    size_t text_length = TextLength(text);
    size_t old = Find(name, name_length);
    size_t freed = old == Room ? 0 : TextLength(table_ + old) + 1;
    // A new definition that does not fit leaves the old one in place.
    if (text_length > 0 && used_ - freed + name_length + 1 + text_length + 1 > Room) return Change::NoRoom;
    if (old != Room) Remove(old);
    if (text_length == 0) return Change::Done;
    char* entry = table_ + used_;
    for (size_t i = 0; i < name_length; ++i) entry[i] = Upper(name[i]);
    entry[name_length] = '=';
    CopyText(entry + name_length + 1, text_length + 1, text);
    used_ += name_length + 1 + text_length + 1;
    return Change::Done;
}

const char* MacroTable::Next(size_t& at) const {
    if (at >= used_) return nullptr;
    const char* entry = table_ + at;
    at += TextLength(entry) + 1;
    return entry;
}

MacroTable::Expansion MacroTable::Expand(const char* line) {
    DropCommands();
    if (IsSpace(*line)) return Expansion::NotMacro;
    size_t length = 0;
    while (line[length] && !IsSpace(line[length])) ++length;
    size_t at = Find(line, length);
    if (at == Room) return Expansion::NotMacro;
    const char* text = table_ + at + length + 1;
    if (!ExpandText(text, line + length)) {
        DropCommands();
        return Expansion::TooLong;
    }
    return Expansion::Expanded;
}

bool MacroTable::ExpandText(const char* text, const char* tail) {
    size_t out = 0;
    size_t command_start = 0;
    // Invariant: pending_[out] is free and the command being built is shorter than a line.
    auto add = [&](const char* from, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (out + 2 >= sizeof pending_ || out - command_start + 1 >= LineRoom) return false;
            pending_[out++] = from[i];
        }
        return true;
    };
    for (const char* p = text; *p; ++p) {
        const char* piece = p;
        size_t count = 1;
        if (*p == '$' && IsCode(Upper(p[1]))) {
            char c = Upper(*++p);
            if (c == 'T') {
                if (out + 2 >= sizeof pending_) return false;
                pending_[out++] = 0;
                command_start = out;
                continue;
            }
            Substitute(c, tail, piece, count);
        }
        if (!add(piece, count)) return false;
    }
    pending_[out++] = 0;
    pending_end_ = out;
    return true;
}

bool MacroTable::NextCommand(char* out, size_t room) {
    if (pending_at_ >= pending_end_) return false;
    const char* command = pending_ + pending_at_;
    pending_at_ += TextLength(command) + 1;
    if (pending_at_ >= pending_end_) pending_at_ = pending_end_ = 0;
    CopyText(out, room, command);
    return true;
}

}  // namespace ku::shell
