#include "shell/paths.h"

#include "shell/shell_transfer_area.h"
#include "common/text.h"

namespace ku::shell {

bool HasWildcards(const char* text) {
    for (; *text; ++text)
        if (*text == '*' || *text == '?') return true;
    return false;
}

void ToFcbName(const char* name, char out[11]) {
    for (int i = 0; i < 11; ++i) out[i] = ' ';
    // "." and ".." keep their dots, as in a directory entry.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
        out[0] = '.';
        if (name[1] == '.') out[1] = '.';
        return;
    }
    int i = 0;
    const char* p = name;
    for (; *p && *p != '.'; ++p) {
        if (*p == '*') {
            while (i < 8) out[i++] = '?';
        } else if (i < 8) {
            out[i++] = Upper(*p);
        }
    }
    if (*p == '.') ++p;
    i = 8;
    for (; *p; ++p) {
        if (*p == '*') {
            while (i < 11) out[i++] = '?';
        } else if (*p == '.') {
            break;
        } else if (i < 11) {
            out[i++] = Upper(*p);
        }
    }
}

bool MatchName(const char* pattern, const char* name) {
    char p[11], n[11];
    ToFcbName(pattern, p);
    ToFcbName(name, n);
    for (int i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

void ApplyTemplate(const char* pattern, const char* name, char* out, size_t room) {
    char p[11], n[11], r[11];
    ToFcbName(pattern, p);
    ToFcbName(name, n);
    for (int i = 0; i < 11; ++i) r[i] = p[i] == '?' ? n[i] : p[i];
    TextBuilder b(out, room);
    for (int i = 0; i < 8 && r[i] != ' '; ++i) b.Add(r[i]);
    if (r[8] != ' ') {
        b.Add('.');
        for (int i = 8; i < 11 && r[i] != ' '; ++i) b.Add(r[i]);
    }
}

void SplitPath(const char* path, char* folder, size_t folder_room, char* name, size_t name_room) {
    size_t cut = 0;
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == '\\' || path[i] == ':') cut = i + 1;
    CopyText(folder, folder_room, path, cut);
    CopyText(name, name_room, path + cut);
}

void JoinPath(const char* folder, const char* name, char* out, size_t room) {
    TextBuilder b(out, room);
    b.Add(folder);
    size_t n = TextLength(folder);
    if (n > 0 && folder[n - 1] != '\\' && folder[n - 1] != ':') b.Add('\\');
    b.Add(name);
}

bool NormalizePath(uint8_t drive, const char* cwd, const char* given, char* out, size_t room) {
    if (given[0] != 0 && given[1] == ':') {
        drive = uint8_t(Upper(given[0]) - 'A');
        given += 2;
    }
    // What to resolve: the current directory unless `given` starts at the root, then `given`.
    char work[PathRoom * 2];
    TextBuilder w(work, sizeof work);
    if (given[0] != '\\') {
        w.Add(cwd);
        if (cwd[0] != 0) w.Add('\\');
    }
    w.Add(given);
    if (w.Size() + 1 >= sizeof work) return false;

    TextBuilder b(out, room);
    b.Add(char('A' + drive)).Add(":\\");
    // Invariant: before[k] is the length of `out` before component k was added.
    size_t before[64];
    size_t depth = 0;
    const char* p = work;
    while (*p) {
        while (*p == '\\') ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != '\\') ++end;
        size_t len = size_t(end - p);
        if (len == 2 && p[0] == '.' && p[1] == '.') {
            if (depth > 0) b.Truncate(before[--depth]);
        } else if (!(len == 1 && p[0] == '.')) {
            if (depth >= 64) return false;
            before[depth++] = b.Size();
            if (depth > 1) b.Add('\\');
            for (size_t i = 0; i < len; ++i) b.Add(Upper(p[i]));
        }
        p = end;
    }
    return b.Size() + 1 < room;
}

uint8_t DriveOf(const char* given) {
    if (given[0] != 0 && given[1] == ':') return uint8_t(Upper(given[0]) - 'A');
    return dos::CurrentDrive();
}

bool FullPath(const char* given, char* out, size_t room) {
    uint8_t drive = DriveOf(given);
    char cwd[68];
    if (!dos::CurrentDirectory(uint8_t(drive + 1), cwd, sizeof cwd).Ok()) return false;
    return NormalizePath(drive, cwd, given, out, room);
}

bool IsDirectory(const char* path) {
    char full[PathRoom];
    if (!FullPath(path, full, sizeof full)) return false;
    if (full[3] == 0) return true;  // a root
    if (HasWildcards(full)) return false;
    uint16_t attributes = 0;
    if (!dos::GetAttributes(full, attributes).Ok()) return false;
    return (attributes & dos::attr::Directory) != 0;
}

}  // namespace ku::shell
