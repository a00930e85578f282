// The pieces the utilities on Z: share; see utility_support.h.

#include "utilities/utility_support.h"

#include "common/text.h"

namespace ku::utilities {

void Say(const char* text) { dos::WriteStdout(text); }

void SayLine(const char* text) {
    dos::WriteStdout(text);
    dos::WriteStdout("\r\n");
}

namespace {
// A '/' that begins a switch rather than standing inside a word such as a date.
bool StartsSwitch(const char* p) {
    char next = Upper(p[1]);
    return p[0] == '/' && ((next >= 'A' && next <= 'Z') || next == '?' || next == '-');
}

bool IsDateSwitch(const char* word, size_t length) {
    return length >= 3 && word[0] == '/' && Upper(word[1]) == 'D' && word[2] == ':';
}
}  // namespace

void ReadArguments(Arguments& args) {
    char tail[130];
    dos::CommandTail(tail, sizeof tail);
    args.Count = 0;
    args.Overflow = false;
    size_t n = 0;
    const char* p = tail;
    for (;;) {
        p = SkipSpaces(p);
        if (*p == 0) break;
        if (args.Count == Arguments::Most) {
            args.Overflow = true;
            break;
        }
        char* word = args.Text + n;
        args.Items[args.Count++] = word;
        size_t length = 0;
        while (*p && !IsSpace(*p) && n + 1 < sizeof args.Text) {
            if (length > 0 && StartsSwitch(p) && !IsDateSwitch(word, length)) break;
            args.Text[n++] = *p++;
            ++length;
        }
        args.Text[n++] = 0;
    }
}

char SwitchLetter(const char* word) { return word[0] == '/' && word[1] ? Upper(word[1]) : 0; }

bool AskedForHelp(const Arguments& args) {
    for (size_t i = 0; i < args.Count; ++i)
        if (args.Items[i][0] == '/' && args.Items[i][1] == '?') return true;
    return false;
}

void InvalidSwitch(const char* word) {
    Say("Invalid switch - ");
    SayLine(word);
}

void ShowHelp(const char* const* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) SayLine(lines[i]);
}

bool HasWildcards(const char* text) {
    for (; *text; ++text)
        if (*text == '*' || *text == '?') return true;
    return false;
}

void SplitPath(const char* path, char* folder, size_t folder_room, char* name, size_t name_room) {
    size_t cut = 0;
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == '\\' || path[i] == ':') cut = i + 1;
    CopyText(folder, folder_room, path, cut);
    CopyText(name, name_room, path + cut);
}

void DropSeparator(char* folder) {
    size_t n = TextLength(folder);
    bool root = n == 1 || (n == 3 && folder[1] == ':');
    if (n > 0 && folder[n - 1] == '\\' && !root) folder[n - 1] = 0;
}

void JoinPath(const char* folder, const char* name, char* out, size_t room) {
    TextBuilder b(out, room);
    b.Add(folder);
    size_t n = TextLength(folder);
    if (n > 0 && folder[n - 1] != '\\' && folder[n - 1] != ':') b.Add('\\');
    b.Add(name);
}

namespace {
// One part of a name (before or after the dot) under its part of a template.
void ApplyPart(const char* pattern, size_t pattern_length, const char* part, size_t part_length, TextBuilder& b) {
    for (size_t i = 0; i < pattern_length; ++i) {
        char c = pattern[i];
        if (c == '*') {
            if (i < part_length) b.Add(part + i, part_length - i);
            return;
        }
        if (c != '?') b.Add(c);
        else if (i < part_length) b.Add(part[i]);
    }
}

size_t BaseLength(const char* name) {
    size_t n = 0;
    while (name[n] && name[n] != '.') ++n;
    return n;
}
}  // namespace

void ApplyTemplate(const char* pattern, const char* name, char* out, size_t room) {
    TextBuilder b(out, room);
    size_t pattern_base = BaseLength(pattern), name_base = BaseLength(name);
    ApplyPart(pattern, pattern_base, name, name_base, b);
    const char* pattern_ext = pattern[pattern_base] ? pattern + pattern_base + 1 : "";
    const char* name_ext = name[name_base] ? name + name_base + 1 : "";
    char ext[8];
    TextBuilder e(ext, sizeof ext);
    ApplyPart(pattern_ext, TextLength(pattern_ext), name_ext, TextLength(name_ext), e);
    if (ext[0]) b.Add('.').Add(ext);
}

bool FullName(const char* path, char* out, size_t room) {
    if (!dos::Canonical(path[0] ? path : ".", out, room).Ok()) return false;
    UpperCase(out);
    return true;
}

namespace {
bool IsRoot(const char* full) { return full[0] && full[1] == ':' && full[2] == '\\' && full[3] == 0; }

// The attributes of what `path` names; false when nothing is there. A root is a directory.
bool AttributesOf(const char* path, uint16_t& attributes) {
    char full[PathRoom];
    if (!FullName(path, full, sizeof full)) return false;
    if (IsRoot(full)) {
        DiskFigures figures;
        attributes = attr::Directory;
        return ReadDiskFigures(uint8_t(full[0] - 'A'), figures);
    }
    size_t n = TextLength(full);
    if (n > 3 && full[n - 1] == '\\') full[n - 1] = 0;
    return dos::GetAttributes(full, attributes).Ok();
}
}  // namespace

bool IsDirectory(const char* path) {
    uint16_t attributes = 0;
    return AttributesOf(path, attributes) && (attributes & attr::Directory);
}

bool Exists(const char* path) {
    uint16_t attributes = 0;
    return AttributesOf(path, attributes);
}

bool IsWithin(const char* inner, const char* outer) {
    size_t n = TextLength(outer);
    if (!EqualNoCase(inner, outer, n) || TextLength(inner) < n) return false;
    return inner[n] == 0 || inner[n] == '\\' || (n > 0 && outer[n - 1] == '\\');
}

uint8_t DriveOf(const char* path) {
    if (path[0] && path[1] == ':') return uint8_t(Upper(path[0]) - 'A');
    return dos::CurrentDrive();
}

bool Search::First(const char* pattern, uint8_t attributes, dos::Found& found) {
    if (!dos::FindFirst(pattern, attributes, found).Ok()) return false;
    pc::ReadBlock(dos::At(dos::area::Dta), record_, sizeof record_);
    return true;
}

bool Search::Next(dos::Found& found) {
    pc::WriteBlock(dos::At(dos::area::Dta), record_, sizeof record_);
    if (!dos::FindNext(found).Ok()) return false;
    pc::ReadBlock(dos::At(dos::area::Dta), record_, sizeof record_);
    return true;
}

bool IsSubFolder(const dos::Found& found) {
    return (found.Attribute & attr::Directory) && !(found.Attribute & attr::Volume) && found.Name[0] != '.';
}

Status SetAttributes(const char* path, uint16_t attributes) {
    char text[PathRoom];
    size_t n = CopyText(text, sizeof text, path);
    pc::FarPtr at = dos::At(dos::area::Path1);
    pc::WriteBlock(at, text, uint16_t(n + 1));
    pc::Regs r;
    r.AX = 0x4301;
    r.CX = attributes;
    r.DS = at.Segment;
    r.DX = at.Offset;
    return dos::Call(r);
}

bool ReadDiskFigures(uint8_t drive, DiskFigures& figures) {
    pc::Regs r;
    r.AX = 0x3600;
    r.SetDL(uint8_t(drive + 1));
    pc::Interrupt(0x21, r);
    if (r.AX == 0xFFFF) return false;
    figures.ClusterBytes = uint32_t(r.AX) * r.CX;
    figures.TotalClusters = r.DX;
    figures.FreeClusters = r.BX;
    return true;
}

bool VolumeLabel(uint8_t drive, char* label, size_t room, uint16_t& date, uint16_t& time) {
    char pattern[8] = {char('A' + drive), ':', '\\', '*', '.', '*', 0};
    Search search;
    dos::Found found;
    for (bool more = search.First(pattern, attr::Volume, found); more; more = search.Next(found)) {
        if (!(found.Attribute & attr::Volume)) continue;
        // The label is eleven characters; a find gives it in the 8.3 form with a dot.
        size_t n = 0;
        for (const char* p = found.Name; *p && n + 1 < room; ++p)
            if (*p != '.') label[n++] = *p;
        label[n] = 0;
        date = found.Date;
        time = found.Time;
        return true;
    }
    return false;
}

void SaySerialNumber(uint8_t drive) {
    uint32_t serial = 0;
    if (!dos::SerialNumber(uint8_t(drive + 1), serial)) return;
    char line[48];
    TextBuilder b(line, sizeof line);
    b.Add("Volume Serial Number is ").Hex(serial >> 16, 4).Add('-').Hex(serial & 0xFFFF, 4);
    SayLine(line);
}

char AskKey(const char* answers) {
    for (;;) {
        uint8_t key = dos::ReadKey();
        if (key == 0) {
            dos::ReadKey();  // an extended key: not an answer
            continue;
        }
        char c = Upper(char(key));
        for (const char* a = answers; *a; ++a) {
            if (*a != c) continue;
            char echo[4] = {char(key), '\r', '\n', 0};
            Say(echo);
            return c;
        }
    }
}

const char* ErrorText(DosError error) {
    switch (error) {
    case DosError::FailOnInt24: return "";
    case DosError::FileNotFound: return "File not found";
    case DosError::PathNotFound: return "Path not found";
    case DosError::AccessDenied: return "Access denied";
    case DosError::InsufficientMemory: return "Insufficient memory";
    case DosError::InvalidDrive: return "Invalid drive specification";
    case DosError::TooManyOpenFiles: return "Too many files open";
    case DosError::WriteProtect: return "Write protect error";
    case DosError::NotReady: return "Drive not ready";
    case DosError::SharingViolation: return "Sharing violation";
    case DosError::NotSameDevice: return "Not same device";
    case DosError::RemoveCurrentDirectory: return "Attempt to remove current directory";
    default: return "General failure";
    }
}

namespace {
bool ParsePart(const char*& p, uint32_t& value) {
    if (!IsDigit(*p)) return false;
    value = 0;
    for (int digits = 0; IsDigit(*p); ++p)
        if (++digits > 4) return false;
        else value = value * 10 + uint32_t(*p - '0');
    return true;
}

bool IsDateSeparator(char c) { return c == '-' || c == '/' || c == '.'; }

uint32_t DaysInMonth(uint32_t month, uint32_t year) {
    static const uint8_t Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && (year % 4 != 0 || (year % 100 == 0 && year % 400 != 0))) return 28;
    return Days[month - 1];
}
}  // namespace

bool ParseDate(const char* text, uint16_t& packed) {
    uint32_t month = 0, day = 0, year = 0;
    const char* p = text;
    if (!ParsePart(p, month) || !IsDateSeparator(*p++) || !ParsePart(p, day) || !IsDateSeparator(*p++) ||
        !ParsePart(p, year) || *p != 0)
        return false;
    // Two digits are 1980 to 2079, as DOS reads them.
    if (year < 100) year += year >= 80 ? 1900 : 2000;
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year))
        return false;
    packed = uint16_t(((year - 1980) << 9) | (month << 5) | day);
    return true;
}

namespace {
CopyReport Failed(CopyOutcome outcome, DosError error) { return CopyReport{outcome, error}; }

// INT 23h for the length of one copy: a Ctrl+C is noted and DOS goes on with the call.
class BreakWatch {
public:
    BreakWatch() { pc::HookVector(0x23, hook_, &BreakWatch::OnBreak, this); }
    ~BreakWatch() { pc::UnhookVector(0x23, hook_); }
    BreakWatch(const BreakWatch&) = delete;
    BreakWatch& operator=(const BreakWatch&) = delete;

    // Lets DOS look for a Ctrl+C (check input status), then says whether one came.
    bool Seen() {
        pc::Regs r;
        r.AX = 0x0B00;
        pc::Interrupt(0x21, r);
        return seen_;
    }

private:
    static pc::HandlerResult OnBreak(void* self, pc::Regs& regs) {
        static_cast<BreakWatch*>(self)->seen_ = true;
        regs.SetCF(false);
        return pc::HandlerResult::Answered;
    }

    pc::HookRecord hook_;
    bool seen_ = false;
};

// `length` bytes from `in` to `out` through the transfer buffer.
CopyReport CopyData(uint16_t in, uint16_t out, uint32_t length) {
    pc::FarPtr buffer = dos::At(utility_area::Buffer);
    BreakWatch breaks;
    while (length > 0) {
        if (breaks.Seen()) return Failed(CopyOutcome::Interrupted, DosError::None);
        uint16_t want = length < utility_area::BufferBytes ? uint16_t(length) : utility_area::BufferBytes;
        Status r = dos::Read(in, buffer, want);
        if (!r.Ok()) return Failed(CopyOutcome::SourceFailed, r.Error());
        if (r.Value() == 0) break;  // the source became shorter while it was read
        Status w = dos::Write(out, buffer, r.Value());
        if (!w.Ok()) return Failed(CopyOutcome::TargetFailed, w.Error());
        if (w.Value() < r.Value()) return Failed(CopyOutcome::DiskFull, DosError::None);
        length -= r.Value();
    }
    return CopyReport{};
}

// The length of an open file, with its pointer back at the start.
Status LengthOf(uint16_t handle, uint32_t& length) {
    Status end = dos::Seek(handle, dos::SeekFrom::End, 0, &length);
    if (!end.Ok()) return end;
    return dos::Seek(handle, dos::SeekFrom::Start, 0);
}
}  // namespace

CopyReport CopyFile(const char* from, const char* to) {
    char a[PathRoom], b[PathRoom];
    if (FullName(from, a, sizeof a) && FullName(to, b, sizeof b) && EqualNoCase(a, b))
        return Failed(CopyOutcome::OntoItself, DosError::None);
    Status in = dos::Open(from, dos::OpenMode::Read);
    if (!in.Ok()) return Failed(CopyOutcome::SourceFailed, in.Error());
    uint32_t length = 0;
    uint16_t time = 0, date = 0;
    Status sized = LengthOf(in.Value(), length);
    if (sized.Ok()) sized = dos::GetFileTime(in.Value(), time, date);
    if (!sized.Ok()) {
        dos::Close(in.Value());
        return Failed(CopyOutcome::SourceFailed, sized.Error());
    }
    Status out = dos::Create(to, 0);
    if (!out.Ok()) {
        dos::Close(in.Value());
        return Failed(CopyOutcome::TargetFailed, out.Error());
    }
    CopyReport report = CopyData(in.Value(), out.Value(), length);
    if (report.Outcome == CopyOutcome::Copied) dos::SetFileTime(out.Value(), time, date);
    // A file is written out when it is closed; a failure there is a failed copy too.
    Status closed = dos::Close(out.Value());
    if (report.Outcome == CopyOutcome::Copied && !closed.Ok()) report = Failed(CopyOutcome::TargetFailed, closed.Error());
    dos::Close(in.Value());
    if (report.Outcome != CopyOutcome::Copied) dos::Delete(to);
    return report;
}

const char* CopyFailureText(const CopyReport& report) {
    switch (report.Outcome) {
    case CopyOutcome::Copied: return "";
    case CopyOutcome::OntoItself: return "File cannot be copied onto itself";
    case CopyOutcome::DiskFull: return "Insufficient disk space";
    case CopyOutcome::Interrupted: return "";
    default: return ErrorText(report.Error);
    }
}

}  // namespace ku::utilities
