// DIR, VOL, CD, MD, RD and the change of drive, with MS-DOS 5.0's texts and layout.

#include "shell/interpreter.h"
#include "common/text.h"

namespace ku::shell {

namespace {
void FormatDate(TextBuilder& b, uint16_t date) {
    b.Number((date >> 5) & 15, 2, '0').Add('-').Number(date & 31, 2, '0').Add('-').Number(((date >> 9) + 80) % 100, 2, '0');
}

void FormatTime(TextBuilder& b, uint16_t time) {
    uint8_t hour = uint8_t(time >> 11);
    uint8_t shown = hour % 12 == 0 ? 12 : hour % 12;
    b.Number(shown, 2).Add(':').Number((time >> 5) & 63, 2, '0').Add(hour < 12 ? 'a' : 'p');
}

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
// DIR's switches and its one folder or pattern; `message` names what is wrong, else it is empty.
struct DirRequest {
    bool Wide = false;
    bool Pause = false;
    const char* Target = nullptr;
};

void ParseDirArguments(const Arguments& args, DirRequest& request, char* message, size_t room) {
    message[0] = 0;
    for (size_t i = 0; i < args.Count; ++i) {
        const char* a = args.Items[i];
        if (a[0] == '/') {
            char s = Upper(a[1]);
            if (s == 'W' && a[2] == 0) request.Wide = true;
            else if (s == 'P' && a[2] == 0) request.Pause = true;
            else {
                TextBuilder(message, room).Add("Invalid switch - ").Add(a);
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

// One line of the long form: name, extension, size or <DIR>, date and time.
void FormatDirLine(TextBuilder& b, const dos::Found& found) {
    char base[9] = {}, ext[4] = {};
    const char* dot = found.Name;
    while (*dot && *dot != '.') ++dot;
    if (found.Name[0] == '.') {  // "." and ".."
        CopyText(base, sizeof base, found.Name);
    } else {
        CopyText(base, sizeof base, found.Name, size_t(dot - found.Name));
        if (*dot == '.') CopyText(ext, sizeof ext, dot + 1);
    }
    b.Add(base).PadTo(9).Add(ext).PadTo(12);
    if (found.Attribute & dos::attr::Directory) b.Add(" <DIR>    ");
    else b.Number(found.Size, 10);
    b.Add(' ');
    FormatDate(b, found.Date);
    b.Add("  ");
    FormatTime(b, found.Time);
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
    Arguments args;
    SplitArguments(tail, args);
    DirRequest request;
    char line[96];
    ParseDirArguments(args, request, line, sizeof line);
    if (line[0] != 0) {
        out_.WriteLine(line);
        return;
    }
    char pattern[PathRoom];
    char folder[PathRoom];
    if (!DirPattern(request.Target, pattern, folder)) {
        out_.WriteLine("Invalid drive specification");
        return;
    }
    uint8_t drive = uint8_t(folder[0] - 'A');

    out_.NewLine();
    if (!WriteVolumeLines(drive)) return;
    TextBuilder(line, sizeof line).Add(" Directory of ").Add(folder);
    out_.WriteLine(line);
    out_.NewLine();

    DirTotals totals;
    if (!ListDirEntries(pattern, request.Wide, request.Pause, totals)) return;
    if (totals.Files == 0) {
        out_.WriteLine("File not found");
        return;
    }
    uint32_t free_bytes = 0;
    dos::FreeSpace(uint8_t(drive + 1), free_bytes);
    TextBuilder(line, sizeof line).Number(totals.Files, 9).Add(" file(s)").Number(totals.Bytes, 12).Add(" bytes");
    out_.WriteLine(line);
    TextBuilder(line, sizeof line).Number(free_bytes, 29).Add(" bytes free");
    out_.WriteLine(line);
}

// The entries that match `pattern`, one line each or five names to a line; false when a break
// stopped the listing.
bool CommandInterpreter::ListDirEntries(const char* pattern, bool wide, bool pause, DirTotals& totals) {
    dos::Found found;
    Status s = dos::FindFirst(pattern, dos::attr::Directory, found);
    int lines = 4;
    // The wide form collects five names of 16 columns to a line.
    char wide_line[96];
    TextBuilder w(wide_line, sizeof wide_line);
    int column = 0;
    for (; s.Ok() && !breaks_.Pending(); s = dos::FindNext(found)) {
        if (found.Attribute & (dos::attr::Hidden | dos::attr::System | dos::attr::Volume)) continue;
        bool is_dir = (found.Attribute & dos::attr::Directory) != 0;
        ++totals.Files;
        // The total stops at the largest figure it can hold instead of wrapping.
        if (!is_dir) totals.Bytes = found.Size > 0xFFFFFFFFu - totals.Bytes ? 0xFFFFFFFFu : totals.Bytes + found.Size;
        if (wide) {
            w.PadTo(size_t(column) * 16);
            if (is_dir) w.Add('[').Add(found.Name).Add(']');
            else w.Add(found.Name);
            if (++column < 5) continue;
            out_.WriteLine(wide_line);
            w = TextBuilder(wide_line, sizeof wide_line);
            column = 0;
        } else {
            char line[96];
            TextBuilder b(line, sizeof line);
            FormatDirLine(b, found);
            out_.WriteLine(line);
        }
        if (pause && ++lines >= 23) {
            lines = 0;
            CmdPause("");
            out_.NewLine();
        }
    }
    if (breaks_.Pending()) return false;
    if (column != 0) out_.WriteLine(wide_line);
    return true;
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
