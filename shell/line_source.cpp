// The interpreter's switches, the line of /C and the start-up lines in memory.

#include "shell/line_source.h"

#include "common/text.h"
#include "program_interface/program_api.h"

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

void LineSource::ParseSwitches(const char* tail) {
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

bool LineSource::TakeSingleLine(char* line, size_t room) {
    if (!has_single_line_) return false;
    has_single_line_ = false;
    CopyText(line, room, single_line_);
    return true;
}

bool LineSource::NextStartupLine(char* line, size_t room) {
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

}  // namespace ku::shell
