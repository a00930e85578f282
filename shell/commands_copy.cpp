// COPY: one file or a wildcard of files to a file, a folder, a drive or a name template, and
// files joined with '+' (or a wildcard onto one file) into one; a device (CON, NUL, PRN, AUX)
// as a source or a target, text from a device ending at Ctrl+Z. Data moves through the transfer
// buffer in 4 KB blocks; the copy keeps the source's date and time. A source is read up to the
// length it had when opened; Ctrl+C stops the copy between blocks. A copy that stops (a full
// disk, an error, Ctrl+C) leaves no partial file behind: a join onto its first source gives it
// back its old length.

#include "shell/interpreter.h"
#include "shell/name_batch.h"
#include "common/text.h"

namespace ku::shell {

namespace {
// Is `path` a place rather than a file: a drive, a folder, or ending in '\'?
bool IsPlace(const char* path) {
    size_t n = TextLength(path);
    if (n == 0) return true;
    if (path[n - 1] == '\\' || (n == 2 && path[1] == ':')) return true;
    return !HasWildcards(path) && IsDirectory(path);
}

// Is `path` a DOS device name (CON, NUL, PRN, AUX, LPTn, COMn, with or without ':')? Its name
// without the colon goes to `device`.
bool DeviceName(const char* path, char* device, size_t room) {
    static const char* const Devices[] = {"CON", "NUL", "PRN", "AUX", "LPT1", "LPT2", "LPT3",
                                          "COM1", "COM2", "COM3", "COM4"};
    char name[8];
    size_t n = CopyText(name, sizeof name, path);
    if (n > 0 && name[n - 1] == ':') name[--n] = 0;
    for (const char* d : Devices) {
        if (EqualNoCase(name, d)) {
            CopyText(device, room, d);
            return true;
        }
    }
    return false;
}

// Do the two paths name the same file?
bool SameFile(const char* a, const char* b) {
    char full_a[PathRoom], full_b[PathRoom];
    return dos::Canonical(a, full_a, sizeof full_a).Ok() && dos::Canonical(b, full_b, sizeof full_b).Ok() &&
           EqualNoCase(full_a, full_b);
}

// The COPY tail with the blanks around each '+' taken out: "A + B" is the one source "A+B".
void CloseUpJoins(const char* tail, char* out, size_t room) {
    size_t n = 0;
    for (const char* p = tail; *p && n + 1 < room;) {
        const char* after = SkipSpaces(p);
        if (after != p && (*after == '+' || (n > 0 && out[n - 1] == '+'))) {
            p = after;
            continue;
        }
        out[n++] = *p++;
    }
    out[n] = 0;
}

// The one file a join writes: one it made, or its first source with the rest appended.
class JoinTarget {
public:
    void Made(const char* path) { Set(path, true, 0); }
    void Kept(const char* path, uint32_t size) { Set(path, false, size); }
    // Takes back what the join wrote: the file it made goes, its first source gets its length
    // back (a write of no bytes sets it). A device keeps what it was sent.
    void Undo() const {
        char device[8];
        if (!path_[0] || DeviceName(path_, device, sizeof device)) return;
        if (made_) {
            dos::Delete(path_);
            return;
        }
        Status h = dos::Open(path_, dos::OpenMode::Write);
        if (!h.Ok()) return;
        if (dos::Seek(h.Value(), dos::SeekFrom::Start, size_).Ok()) dos::Write(h.Value(), At(area::Buffer), 0);
        dos::Close(h.Value());
    }

private:
    void Set(const char* path, bool made, uint32_t size) {
        CopyText(path_, sizeof path_, path);
        made_ = made;
        size_ = size;
    }
    char path_[PathRoom] = {};
    bool made_ = false;
    uint32_t size_ = 0;
};
enum class CopyResult : uint8_t { Copied, Failed, Stop };
enum class CopyMode : uint8_t { Create, Append };

// The target opened for a copy: created, or opened at its end for an append (`start` is its
// length then). When it cannot be, `in` is closed and the result says how the copy ends.
CopyResult OpenTarget(OutputWriter& output, uint16_t in, const char* to, bool append, uint16_t& target,
                      uint32_t& start) {
    Status out{dos::DosError::FileNotFound};  // no file opened yet
    if (append) {
        out = dos::Open(to, dos::OpenMode::Write);
        if (!out.Ok() && out.Error() == dos::DosError::SharingViolation) {
            // DOS keeps a file that is being read from being written under another name: if the
            // target opens once the source is closed, the source was the target itself.
            dos::Close(in);
            Status again = dos::Open(to, dos::OpenMode::Write);
            if (!again.Ok()) {
                output.ErrorMessage(again.Error());
                return CopyResult::Stop;
            }
            dos::Close(again.Value());
            output.WriteLine("Content of destination lost before copy");
            return CopyResult::Failed;
        }
        if (out.Ok()) {
            Status end = dos::Seek(out.Value(), dos::SeekFrom::End, 0, &start);
            if (!end.Ok()) {
                dos::Close(out.Value());
                out = end;
            }
        }
    } else {
        out = dos::Create(to, 0);
    }
    if (!out.Ok()) {
        dos::Close(in);
        output.ErrorMessage(out.Error());
        return CopyResult::Stop;
    }
    target = out.Value();
    return CopyResult::Copied;
}

// The data from `in` to `target` in blocks of the transfer buffer: `left` bytes when `bounded`,
// else to the end (a device's text to its Ctrl+Z).
CopyResult CopyBlocks(OutputWriter& output, const BreakState& breaks, uint16_t in, uint16_t target,
                      bool from_device, bool bounded, uint32_t left) {
    pc::FarPtr buffer = At(area::Buffer);
    for (;;) {
        if (bounded && left == 0) return CopyResult::Copied;
        // Ctrl+C stops the copy between blocks, with BREAK ON or OFF.
        BreakState::CheckBreak();
        if (breaks.Pending()) return CopyResult::Stop;
        uint16_t want = area::BufferBytes;
        if (bounded && left < want) want = uint16_t(left);
        Status r = dos::Read(in, buffer, want);
        if (!r.Ok()) {
            output.ErrorMessage(r.Error());
            return CopyResult::Stop;
        }
        if (r.Value() == 0) return CopyResult::Copied;
        if (bounded) left -= r.Value();
        // Text from a device ends at Ctrl+Z (F6 at the keyboard).
        uint16_t n = r.Value();
        bool text_end = false;
        if (from_device) {
            uint16_t i = 0;
            while (i < n && pc::Read8(buffer + i) != 0x1A) ++i;
            text_end = i < n;
            n = i;
        }
        Status w = dos::Write(target, buffer, n);
        if (!w.Ok() || w.Value() < n) {
            if (w.Ok()) output.WriteLine("Insufficient disk space");
            else output.ErrorMessage(w.Error());
            return CopyResult::Stop;
        }
        if (text_end) return CopyResult::Copied;
    }
}

CopyResult CopyOneFile(OutputWriter& output, const BreakState& breaks, const char* from, const char* to,
                       CopyMode mode) {
    bool append = mode == CopyMode::Append;
    char device[8];
    bool from_device = DeviceName(from, device, sizeof device);
    if (!append && !from_device && SameFile(from, to)) {
        output.WriteLine("File cannot be copied onto itself");
        return CopyResult::Failed;
    }
    Status in = dos::Open(from, dos::OpenMode::Read);
    if (!in.Ok()) {
        output.ErrorMessage(in.Error());
        return CopyResult::Failed;
    }
    // A file is read up to the length it had when it was opened, so a copy that reaches its own
    // source ends. A device (and a file that is empty) reads to its end as it comes.
    uint32_t left = 0;
    if (!from_device && dos::Seek(in.Value(), dos::SeekFrom::End, 0, &left).Ok()) {
        Status back = dos::Seek(in.Value(), dos::SeekFrom::Start, 0);
        if (!back.Ok()) {
            dos::Close(in.Value());
            output.ErrorMessage(back.Error());
            return CopyResult::Failed;
        }
    }
    bool bounded = left > 0;
    uint16_t time = 0, date = 0;
    bool dated = dos::GetFileTime(in.Value(), time, date).Ok();
    uint16_t out = 0;
    uint32_t start = 0;  // the target's length before an append
    CopyResult opened = OpenTarget(output, in.Value(), to, append, out, start);
    if (opened != CopyResult::Copied) return opened;
    CopyResult result = CopyBlocks(output, breaks, in.Value(), out, from_device, bounded, left);
    if (result == CopyResult::Copied && dated && !append) dos::SetFileTime(out, time, date);
    // An append that stopped gives the target its old length back (a write of no bytes sets it).
    if (result != CopyResult::Copied && append && dos::Seek(out, dos::SeekFrom::Start, start).Ok())
        dos::Write(out, At(area::Buffer), 0);
    dos::Close(out);
    dos::Close(in.Value());
    if (result != CopyResult::Copied && !append) dos::Delete(to);
    return result;
}

// One COPY command: its sources, split at '+', copied or joined into its target.
class CopyCommand {
public:
    CopyCommand(OutputWriter& out, const BreakState& breaks, const CriticalErrors& critical)
        : out_(out), breaks_(breaks), critical_(critical) {}

    void Run(const char* tail);

private:
    bool ReadArguments(const char* tail);
    bool CopyDevice(const char* device);
    void CopyPart(const char* part);
    void CopyFound(const char* folder, const char* name, bool show_names);
    void Destination(const char* name, char* dest, size_t room);
    void JoinOntoItself(const char* dest);
    void CopyTo(const char* from, const char* dest);

    OutputWriter& out_;
    const BreakState& breaks_;
    const CriticalErrors& critical_;

    char closed_up_[LineRoom] = {};
    Arguments args_;
    const char* target_ = nullptr;
    // The sources, split at '+'. Each takes at least one character and a '+', so the line holds
    // no more than the array.
    char sources_[LineRoom] = {};
    const char* parts_[(LineRoom + 1) / 2] = {};
    size_t part_count_ = 0;

    const char* to_ = "";
    bool to_place_ = false;
    bool to_template_ = false;
    bool joining_ = false;
    uint32_t copied_ = 0;
    bool first_write_ = true;
    JoinTarget join_;
    // A join into a drive or folder (or into the current folder, without a target) makes one
    // file there with the first source's name.
    char join_dest_[PathRoom] = {};
    bool stop_ = false;
    char line_[PathRoom + 24] = {};
};

void CopyCommand::Run(const char* tail) {
    if (!ReadArguments(tail)) return;
    to_ = target_ ? target_ : "";
    to_place_ = IsPlace(to_);
    to_template_ = !to_place_ && HasWildcards(to_);
    joining_ = part_count_ > 1 || (!to_place_ && !to_template_ && HasWildcards(parts_[0]));
    for (size_t k = 0; k < part_count_ && !stop_; ++k) {
        char device[8];
        if (!DeviceName(parts_[k], device, sizeof device)) {
            CopyPart(parts_[k]);
        } else if (!CopyDevice(device)) {
            break;
        }
    }
    // A join that stopped is undone, unless the user aborted a failing disk.
    if (joining_ && stop_ && !critical_.Aborted()) join_.Undo();
    if (joining_ && !first_write_ && !stop_) copied_ = 1;
    TextBuilder(line_, sizeof line_).Number(copied_, 9).Add(" file(s) copied");
    out_.WriteLine(line_);
}

// The source and the target; false when the command ends with a message.
bool CopyCommand::ReadArguments(const char* tail) {
    CloseUpJoins(tail, closed_up_, sizeof closed_up_);
    SplitArguments(closed_up_, args_);
    const char* source = nullptr;
    for (size_t i = 0; i < args_.Count; ++i) {
        const char* a = args_.Items[i];
        if (a[0] == '/') continue;  // /A /B /V: text and binary copies are the same here
        if (!source) source = a;
        else if (!target_) target_ = a;
        else {
            out_.WriteLine("Too many parameters");
            return false;
        }
    }
    if (!source) {
        out_.WriteLine("Required parameter missing");
        return false;
    }
    CopyText(sources_, sizeof sources_, source);
    for (char* p = sources_; *p;) {
        char* start = p;
        while (*p && *p != '+') ++p;
        if (*p == '+') *p++ = 0;
        if (*start == 0) continue;
        if (part_count_ == sizeof parts_ / sizeof parts_[0]) {
            out_.WriteLine("Too many parameters");
            return false;
        }
        parts_[part_count_++] = start;
    }
    if (part_count_ == 0) {
        out_.WriteLine("Required parameter missing");
        return false;
    }
    return true;
}

// A device is one source with no name of its own to give a copy; false when the command ends.
bool CopyCommand::CopyDevice(const char* device) {
    if (!target_) {
        out_.WriteLine("File cannot be copied onto itself");
        return false;
    }
    char dest[PathRoom];
    if (joining_ && join_dest_[0]) CopyText(dest, sizeof dest, join_dest_);
    else if (to_place_) JoinPath(to_, device, dest, sizeof dest);
    else CopyText(dest, sizeof dest, to_);
    if (joining_ && join_dest_[0] == 0) CopyText(join_dest_, sizeof join_dest_, dest);
    CopyTo(device, dest);
    return true;
}

void CopyCommand::CopyPart(const char* part) {
    char folder[PathRoom], name[PathRoom];
    SplitPath(part, folder, sizeof folder, name, sizeof name);
    if (!HasWildcards(part) && IsDirectory(part)) {
        CopyText(folder, sizeof folder, part);
        CopyText(name, sizeof name, "*.*");
    }
    char pattern[PathRoom];
    JoinPath(folder, name, pattern, sizeof pattern);
    bool show_names = joining_ || HasWildcards(pattern);
    NameBatch batch;
    Status s = CollectNames(pattern, 0, batch);
    if (!s.Ok() || batch.Count == 0) {
        char shown[PathRoom];
        CopyText(shown, sizeof shown, part);
        UpperCase(shown);
        TextBuilder(line_, sizeof line_).Add("File not found - ").Add(shown);
        out_.WriteLine(line_);
        return;
    }
    // Copies land after the names already in the folder, so a batch that starts after the
    // names done so far finds the rest of the sources.
    for (size_t done = 0; !stop_;) {
        for (size_t i = 0; i < batch.Count && !stop_; ++i) CopyFound(folder, batch.Names[i], show_names);
        if (!batch.More) break;
        done += batch.Count;
        CollectNames(pattern, done, batch);
    }
}

void CopyCommand::CopyFound(const char* folder, const char* name, bool show_names) {
    char from[PathRoom], dest[PathRoom];
    JoinPath(folder, name, from, sizeof from);
    Destination(name, dest, sizeof dest);
    if (show_names) {
        CopyText(line_, sizeof line_, from);
        UpperCase(line_);
        out_.WriteLine(line_);
    }
    if (joining_ && SameFile(from, dest)) {
        JoinOntoItself(dest);
        return;
    }
    CopyTo(from, dest);
}

// Where the file `name` found goes.
void CopyCommand::Destination(const char* name, char* dest, size_t room) {
    if (to_place_ && joining_) {
        if (join_dest_[0] == 0) JoinPath(to_, name, join_dest_, sizeof join_dest_);
        CopyText(dest, room, join_dest_);
    } else if (to_place_) {
        JoinPath(to_, name, dest, room);
    } else if (to_template_) {
        char dest_folder[PathRoom], dest_name[PathRoom], made[16];
        SplitPath(to_, dest_folder, sizeof dest_folder, dest_name, sizeof dest_name);
        ApplyTemplate(dest_name, name, made, sizeof made);
        JoinPath(dest_folder, made, dest, room);
    } else {
        CopyText(dest, room, to_);
    }
}

// The target as the join's first source keeps its bytes and the rest is appended; as a later one
// its bytes were already replaced.
void CopyCommand::JoinOntoItself(const char* dest) {
    if (!first_write_) {
        out_.WriteLine("Content of destination lost before copy");
        return;
    }
    // Nothing is read or written, but the target must take the appended rest.
    Status check = dos::Open(dest, dos::OpenMode::Write);
    if (!check.Ok()) {
        out_.ErrorMessage(check.Error());
        stop_ = true;
        return;
    }
    uint32_t size = 0;
    // Without its length the join could not be undone; it is not started.
    Status end = dos::Seek(check.Value(), dos::SeekFrom::End, 0, &size);
    dos::Close(check.Value());
    if (!end.Ok()) {
        out_.ErrorMessage(end.Error());
        stop_ = true;
        return;
    }
    join_.Kept(dest, size);
    first_write_ = false;
}

// One copy into `dest`: the join's first file, or one more appended to it.
void CopyCommand::CopyTo(const char* from, const char* dest) {
    bool making = joining_ && first_write_;
    CopyMode mode = joining_ && !first_write_ ? CopyMode::Append : CopyMode::Create;
    CopyResult r = CopyOneFile(out_, breaks_, from, dest, mode);
    if (r == CopyResult::Stop || critical_.Aborted() || breaks_.Pending()) stop_ = true;
    if (r == CopyResult::Copied) {
        if (making) join_.Made(dest);
        first_write_ = false;
        if (!joining_) ++copied_;
    }
}

}  // namespace

void CommandInterpreter::CmdCopy(const char* tail) {
    CopyCommand command(out_, breaks_, critical_);
    command.Run(tail);
}

}  // namespace ku::shell
