// DIR, VOL, CD, MD, RD and the change of drive, with MS-DOS 5.0's texts and layout.

#include "shell/interpreter.h"
#include "common/text.h"

namespace ku::shell {

namespace {
// The directory part of a DIR listing's pattern, as "C:\KU" (a root keeps its '\').
void FolderOf(const char* full, char* folder, size_t room) {
    char name[PathRoom];
    SplitPath(full, folder, room, name, sizeof name);
    size_t n = TextLength(folder);
    if (n > 3 && folder[n - 1] == '\\') folder[n - 1] = 0;
}
}  // namespace

bool CommandInterpreter::WriteVolumeLines(uint8_t drive) {
    char pattern[8];
    TextBuilder p(pattern, sizeof pattern);
    p.Add(char('A' + drive)).Add(":\\*.*");
    char line[80];
    TextBuilder b(line, sizeof line);
    b.Add(" Volume in drive ").Add(char('A' + drive));
    dos::Found found;
    Status s = dos::FindFirst(pattern, dos::attr::Volume, found);
    while (s.Ok() && !(found.Attribute & dos::attr::Volume)) s = dos::FindNext(found);
    if (!s.Ok() && s.Error() != dos::DosError::FileNotFound && s.Error() != dos::DosError::NoMoreFiles) {
        out_.ErrorMessage(s.Error());
        return false;
    }
    if (s.Ok()) {
        b.Add(" is ");
        for (const char* c = found.Name; *c; ++c)
            if (*c != '.') b.Add(*c);
    } else {
        b.Add(" has no label");
    }
    out_.WriteLine(line);
    uint32_t serial = 0;
    if (dos::SerialNumber(uint8_t(drive + 1), serial)) {
        TextBuilder n(line, sizeof line);
        n.Add(" Volume Serial Number is ").Hex(serial >> 16, 4).Add('-').Hex(serial & 0xFFFF, 4);
        out_.WriteLine(line);
    }
    return true;
}

void CommandInterpreter::CmdVol(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    uint8_t drive = dos::CurrentDrive();
    if (args.Count > 0) {
        const char* a = args.Items[0];
        if (a[1] != ':' || a[2] != 0) {
            out_.WriteLine("Invalid drive specification");
            return;
        }
        drive = uint8_t(Upper(a[0]) - 'A');
    }
    char cwd[68];
    if (!dos::CurrentDirectory(uint8_t(drive + 1), cwd, sizeof cwd).Ok()) {
        out_.WriteLine("Invalid drive specification");
        return;
    }
    out_.NewLine();
    WriteVolumeLines(drive);
}

namespace {
constexpr uint8_t AttributeOf(char letter) {
    switch (letter) {
    case 'R': return dos::attr::ReadOnly;
    case 'H': return dos::attr::Hidden;
    case 'S': return dos::attr::System;
    case 'D': return dos::attr::Directory;
    case 'A': return dos::attr::Archive;
    default: return 0;
    }
}

// /A[[:]attributes]: each letter an attribute the entries must have, or with '-' must not have;
// /A alone lists every entry, hidden and system ones too.
bool ParseAttributes(const char* p, DirRequest& request) {
    if (*p == ':') ++p;
    request.AttrMust = request.AttrMustNot = 0;
    for (; *p; ++p) {
        bool without = *p == '-';
        if (without && !*++p) return false;
        uint8_t bit = AttributeOf(Upper(*p));
        if (bit == 0) return false;
        (without ? request.AttrMustNot : request.AttrMust) |= bit;
    }
    return true;
}

// /O[[:]order]: the keys N E D S G, each maybe after a '-'; /O alone is directories first, by name.
bool ParseOrder(const char* p, DirRequest& request) {
    if (*p == ':') ++p;
    if (*p == 0) p = "GN";
    size_t n = 0;
    for (; *p; ++p) {
        char c = Upper(*p);
        bool known = c == '-' || c == 'N' || c == 'E' || c == 'D' || c == 'S' || c == 'G';
        if (!known || n + 1 >= sizeof request.Order) return false;
        request.Order[n++] = c;
    }
    request.Order[n] = 0;
    return n > 0 && request.Order[n - 1] != '-';
}

// One switch; /-X turns X off again, so that a typed switch can undo one of DIRCMD.
bool ParseDirSwitch(const char* a, DirRequest& request) {
    bool off = a[1] == '-';
    const char* rest = a + (off ? 3 : 2);
    char s = Upper(rest[-1]);
    if (s == 'A' || s == 'O') {
        if (!off) return s == 'A' ? ParseAttributes(rest, request) : ParseOrder(rest, request);
        if (*rest) return false;
        if (s == 'A') {
            request.AttrMust = 0;
            request.AttrMustNot = dos::attr::Hidden | dos::attr::System;
        } else {
            request.Order[0] = 0;
        }
        return true;
    }
    if (*rest) return false;
    switch (s) {
    case 'W': request.Wide = !off; return true;
    case 'P': request.Pause = !off; return true;
    case 'B': request.Bare = !off; return true;
    case 'L': request.Lower = !off; return true;
    case 'S': request.Sub = !off; return true;
    default: return false;
    }
}

// DIR's switches and its one folder or pattern; `message` names what is wrong, else it is empty.
void ParseDirArguments(const Arguments& args, DirRequest& request, char* message, size_t room) {
    message[0] = 0;
    for (size_t i = 0; i < args.Count; ++i) {
        const char* a = args.Items[i];
        if (a[0] == '/') {
            if (a[1] == 0 || !ParseDirSwitch(a, request)) {
                char s = Upper(a[a[1] == '-' ? 2 : 1]);
                bool with_value = (s == 'A' || s == 'O') && a[1] != '-';
                TextBuilder(message, room).Add(with_value ? "Parameter format not correct - " : "Invalid switch - ").Add(a);
                return;
            }
        } else if (!request.Target) {
            request.Target = a;
        } else {
            CopyText(message, room, "Too many parameters");
            return;
        }
    }
}
}  // namespace

// What to list: a folder means all its files; a name without an extension means NAME.*.
bool CommandInterpreter::DirPattern(const char* target, char* pattern, char* folder) {
    char full[PathRoom];
    if (!FullPath(target ? target : ".", full, sizeof full)) return false;
    if (!target || IsDirectory(target)) {
        CopyText(folder, PathRoom, full);
        JoinPath(full, "*.*", pattern, PathRoom);
        return true;
    }
    FolderOf(full, folder, PathRoom);
    char dir_part[PathRoom], name[PathRoom];
    SplitPath(full, dir_part, sizeof dir_part, name, sizeof name);
    char mask[PathRoom];
    TextBuilder m(mask, sizeof mask);
    if (name[0] == '.') m.Add('*');
    m.Add(name);
    bool has_dot = false;
    for (const char* c = name; *c; ++c) has_dot = has_dot || *c == '.';
    if (!has_dot) m.Add(".*");
    JoinPath(dir_part, mask, pattern, PathRoom);
    return true;
}

void CommandInterpreter::CmdDir(const char* tail) {
    DirRequest request;
    char line[96];
    // DIRCMD's switches come first, so that the typed ones can change them.
    char preset_text[LineRoom];
    Arguments preset;
    if (environment_.Get("DIRCMD", preset_text, sizeof preset_text)) {
        SplitArguments(preset_text, preset);
        ParseDirArguments(preset, request, line, sizeof line);
        if (line[0] != 0) {
            out_.WriteLine(line);
            out_.WriteLine("(Error occurred in environment variable)");
            return;
        }
    }
    Arguments args;
    SplitArguments(tail, args);
    const char* preset_target = request.Target;
    request.Target = nullptr;
    ParseDirArguments(args, request, line, sizeof line);
    if (line[0] != 0) {
        out_.WriteLine(line);
        return;
    }
    if (!request.Target) request.Target = preset_target;
    char pattern[PathRoom];
    char folder[PathRoom];
    if (!DirPattern(request.Target, pattern, folder)) {
        out_.WriteLine("Invalid drive specification");
        return;
    }
    uint8_t drive = uint8_t(folder[0] - 'A');

    if (!request.Bare) {
        out_.NewLine();
        if (!WriteVolumeLines(drive)) return;
    }
    DirPage page;
    if (request.Bare) page.Lines = 0;
    DirTotals totals;
    if (request.Sub) {
        char dir_part[PathRoom], mask[PathRoom];
        SplitPath(pattern, dir_part, sizeof dir_part, mask, sizeof mask);
        if (!ListDirTree(folder, mask, request, page, totals)) return;
    } else {
        if (!request.Bare) {
            TextBuilder(line, sizeof line).Add(" Directory of ").Add(folder);
            out_.WriteLine(line);
            out_.NewLine();
        }
        page.Folder = folder;
        if (!ListDirEntries(pattern, request, page, totals)) return;
    }
    if (totals.Files == 0) {
        out_.WriteLine("File not found");
        return;
    }
    if (request.Bare) return;
    if (request.Sub) out_.WriteLine("Total files listed:");
    WriteDirTotals(totals);
    uint32_t free_bytes = 0;
    dos::FreeSpace(uint8_t(drive + 1), free_bytes);
    TextBuilder(line, sizeof line).Number(free_bytes, 29).Add(" bytes free");
    out_.WriteLine(line);
}

void CommandInterpreter::WriteDirTotals(const DirTotals& totals) {
    char line[48];
    TextBuilder(line, sizeof line).Number(totals.Files, 9).Add(" file(s)").Number(totals.Bytes, 12).Add(" bytes");
    out_.WriteLine(line);
}

bool CommandInterpreter::ChangeDrive(const char* word) {
    uint8_t drive = uint8_t(Upper(word[0]) - 'A');
    if (drive < 26) {
        dos::SelectDrive(drive);
        char cwd[68];
        if (dos::CurrentDrive() == drive && dos::CurrentDirectory(uint8_t(drive + 1), cwd, sizeof cwd).Ok()) return true;
    }
    out_.WriteLine("Invalid drive specification");
    return false;
}

void CommandInterpreter::CmdCd(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    if (args.Count > 1) {
        out_.WriteLine("Too many parameters");
        return;
    }
    const char* a = args.Count ? args.Items[0] : "";
    if (a[0] == 0 || (a[1] == ':' && a[2] == 0)) {
        // Shows the current directory of a drive.
        uint8_t drive = a[0] ? uint8_t(Upper(a[0]) - 'A') : dos::CurrentDrive();
        char cwd[68];
        if (!dos::CurrentDirectory(uint8_t(drive + 1), cwd, sizeof cwd).Ok()) {
            out_.WriteLine("Invalid drive specification");
            return;
        }
        char line[80];
        TextBuilder(line, sizeof line).Add(char('A' + drive)).Add(":\\").Add(cwd);
        out_.WriteLine(line);
        return;
    }
    Status s = dos::ChangeDir(a);
    if (!s.Ok())
        out_.WriteLine(s.Error() == dos::DosError::InvalidDrive ? "Invalid drive specification" : "Invalid directory");
}

void CommandInterpreter::CmdMd(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    if (args.Count == 0) {
        out_.WriteLine("Required parameter missing");
        return;
    }
    if (!dos::MakeDir(args.Items[0]).Ok()) out_.WriteLine("Unable to create directory");
}

void CommandInterpreter::CmdRd(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    if (args.Count == 0) {
        out_.WriteLine("Required parameter missing");
        return;
    }
    Status s = dos::RemoveDir(args.Items[0]);
    if (s.Ok()) return;
    if (s.Error() == dos::DosError::RemoveCurrentDirectory) {
        char line[PathRoom + 40];
        TextBuilder(line, sizeof line).Add("Attempt to remove current directory - ").Add(args.Items[0]);
        out_.WriteLine(line);
        return;
    }
    out_.WriteLine("Invalid path, not directory,");
    out_.WriteLine("or directory not empty");
}

}  // namespace ku::shell
