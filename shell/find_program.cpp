// FIND [/V] [/C] [/N] [/I] "text" [file...]: the lines of the files (or of standard input) that
// hold the text; /V those that do not, /C only their number, /N with line numbers, /I without
// regard to case. Exit code 0 when a line was found, 1 when none, 2 on an error.

#include "common/text.h"
#include "shell/command_help.h"
#include "shell/filters.h"

namespace ku::shell {

namespace {

struct FindOptions {
    bool invert = false;
    bool count = false;
    bool numbers = false;
    bool ignore_case = false;
    char text[LineInput::Room] = {};
    size_t text_length = 0;
};

bool Holds(const char* line, size_t length, const FindOptions& o) {
    if (o.text_length > length) return false;
    for (size_t start = 0; start + o.text_length <= length; ++start) {
        size_t i = 0;
        while (i < o.text_length && (o.ignore_case ? Upper(line[start + i]) == Upper(o.text[i]) : line[start + i] == o.text[i]))
            ++i;
        if (i == o.text_length) return true;
    }
    return false;
}

void WriteText(const char* text) { dos::WriteHandle(1, text, uint16_t(TextLength(text))); }

// Searches one file; `name` is shown in the heading, or nothing for standard input.
uint32_t Search(uint16_t handle, const char* name, const FindOptions& o) {
    if (name && !o.count) {
        char heading[LineInput::Room + 16];
        TextBuilder(heading, sizeof heading).Add("\r\n---------- ").Add(name);
        UpperCase(heading);
        WriteOutLine(heading, TextLength(heading));
    }
    LineInput input(handle);
    char line[LineInput::Room];
    size_t length = 0;
    uint32_t number = 0, found = 0;
    while (input.Next(line, length)) {
        ++number;
        if (Holds(line, length, o) == o.invert) continue;
        ++found;
        if (o.count) continue;
        if (o.numbers) {
            char prefix[16];
            TextBuilder(prefix, sizeof prefix).Add('[').Number(number).Add(']');
            WriteText(prefix);
        }
        WriteOutLine(line, length);
    }
    if (o.count) {
        char total[LineInput::Room + 32];
        TextBuilder b(total, sizeof total);
        if (name) {
            b.Add("\r\n---------- ").Add(name);
            UpperCase(total);
            b.Add(": ");
        }
        b.Number(found);
        WriteOutLine(total, TextLength(total));
    }
    return found;
}

// The quoted text at `p` ("" stands for one quote); false when there is none.
bool TakeText(const char*& p, FindOptions& o) {
    if (*p != '"') return false;
    ++p;
    for (;;) {
        if (*p == 0) return false;
        if (*p == '"') {
            if (p[1] != '"') break;
            ++p;
        }
        if (o.text_length + 1 < sizeof o.text) o.text[o.text_length++] = *p;
        ++p;
    }
    ++p;
    o.text[o.text_length] = 0;
    return true;
}

}  // namespace

uint8_t FindProgram::Main() {
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    if (AsksForHelp(tail)) {
        WriteHelp(help::Find);
        return 0;
    }
    FindOptions o;
    const char* p = SkipSpaces(tail);
    bool have_text = false;
    const char* files[16];
    size_t file_count = 0;
    char names[128];
    size_t used = 0;
    while (*p) {
        if (*p == '/') {
            char s = Upper(p[1]);
            if (s == 'V') o.invert = true;
            else if (s == 'C') o.count = true;
            else if (s == 'N') o.numbers = true;
            else if (s == 'I') o.ignore_case = true;
            else {
                dos::WriteHandle(2, "FIND: Invalid switch\r\n", 22);
                return 2;
            }
            p = SkipSpaces(p + 2);
            continue;
        }
        if (!have_text) {
            if (!TakeText(p, o)) break;
            have_text = true;
            p = SkipSpaces(p);
            continue;
        }
        const char* start = p;
        while (*p && !IsSpace(*p)) ++p;
        if (file_count < 16 && used + size_t(p - start) + 1 <= sizeof names) {
            files[file_count++] = names + used;
            used += CopyText(names + used, size_t(p - start) + 1, start, size_t(p - start)) + 1;
        }
        p = SkipSpaces(p);
    }
    if (!have_text) {
        dos::WriteHandle(2, "FIND: Parameter format not correct\r\n", 36);
        return 2;
    }
    if (file_count == 0) return Search(0, nullptr, o) > 0 ? 0 : 1;
    uint32_t found = 0;
    bool failed = false;
    for (size_t i = 0; i < file_count; ++i) {
        dos::Status h = dos::Open(files[i], dos::OpenMode::Read);
        if (!h.Ok()) {
            char name[128];
            CopyText(name, sizeof name, files[i]);
            UpperCase(name);
            char message[160];
            TextBuilder(message, sizeof message).Add("File not found - ").Add(name).Add("\r\n");
            dos::WriteHandle(2, message, uint16_t(TextLength(message)));
            failed = true;
            continue;
        }
        found += Search(h.Value(), files[i], o);
        dos::Close(h.Value());
    }
    if (failed) return 2;
    return found > 0 ? 0 : 1;
}

}  // namespace ku::shell
