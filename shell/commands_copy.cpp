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
    return dos::Canonical(a, full_a, sizeof full_a).ok && dos::Canonical(b, full_b, sizeof full_b).ok &&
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
        if (!h.ok) return;
        if (dos::Seek(h.value, dos::SeekFrom::Start, size_).ok) dos::Write(h.value, At(area::Buffer), 0);
        dos::Close(h.value);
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
}  // namespace

CommandInterpreter::CopyResult CommandInterpreter::CopyOneFile(const char* from, const char* to, CopyMode mode) {
    bool append = mode == CopyMode::Append;
    char device[8];
    bool from_device = DeviceName(from, device, sizeof device);
    if (!append && !from_device && SameFile(from, to)) {
        WriteLine("File cannot be copied onto itself");
        return CopyResult::Failed;
    }
    Status in = dos::Open(from, dos::OpenMode::Read);
    if (!in.ok) {
        ErrorMessage(in.Error());
        return CopyResult::Failed;
    }
    // A file is read up to the length it had when it was opened, so a copy that reaches its own
    // source ends. A device (and a file that is empty) reads to its end as it comes.
    uint32_t left = 0;
    if (!from_device && dos::Seek(in.value, dos::SeekFrom::End, 0, &left).ok) {
        Status back = dos::Seek(in.value, dos::SeekFrom::Start, 0);
        if (!back.ok) {
            dos::Close(in.value);
            ErrorMessage(back.Error());
            return CopyResult::Failed;
        }
    }
    bool bounded = left > 0;
    uint16_t time = 0, date = 0;
    bool dated = dos::GetFileTime(in.value, time, date).ok;
    Status out{false, 0};
    uint32_t start = 0;  // the target's length before an append
    if (append) {
        out = dos::Open(to, dos::OpenMode::Write);
        if (!out.ok && out.Error() == dos::DosError::SharingViolation) {
            // DOS keeps a file that is being read from being written under another name: if the
            // target opens once the source is closed, the source was the target itself.
            dos::Close(in.value);
            Status again = dos::Open(to, dos::OpenMode::Write);
            if (!again.ok) {
                ErrorMessage(again.Error());
                return CopyResult::Stop;
            }
            dos::Close(again.value);
            WriteLine("Content of destination lost before copy");
            return CopyResult::Failed;
        }
        if (out.ok) {
            Status end = dos::Seek(out.value, dos::SeekFrom::End, 0, &start);
            if (!end.ok) {
                dos::Close(out.value);
                out = end;
            }
        }
    } else {
        out = dos::Create(to, 0);
    }
    if (!out.ok) {
        dos::Close(in.value);
        ErrorMessage(out.Error());
        return CopyResult::Stop;
    }
    pc::FarPtr buffer = At(area::Buffer);
    CopyResult result = CopyResult::Copied;
    for (;;) {
        if (bounded && left == 0) break;
        // Ctrl+C stops the copy between blocks, with BREAK ON or OFF.
        CheckBreak();
        if (break_) {
            result = CopyResult::Stop;
            break;
        }
        uint16_t want = area::BufferBytes;
        if (bounded && left < want) want = uint16_t(left);
        Status r = dos::Read(in.value, buffer, want);
        if (!r.ok) {
            ErrorMessage(r.Error());
            result = CopyResult::Stop;
            break;
        }
        if (r.value == 0) break;
        if (bounded) left -= r.value;
        // Text from a device ends at Ctrl+Z (F6 at the keyboard).
        uint16_t n = r.value;
        bool text_end = false;
        if (from_device) {
            uint16_t i = 0;
            while (i < n && pc::Read8(buffer + i) != 0x1A) ++i;
            text_end = i < n;
            n = i;
        }
        Status w = dos::Write(out.value, buffer, n);
        if (!w.ok || w.value < n) {
            if (w.ok) WriteLine("Insufficient disk space");
            else ErrorMessage(w.Error());
            result = CopyResult::Stop;
            break;
        }
        if (text_end) break;
    }
    if (result == CopyResult::Copied && dated && !append) dos::SetFileTime(out.value, time, date);
    // An append that stopped gives the target its old length back (a write of no bytes sets it).
    if (result != CopyResult::Copied && append && dos::Seek(out.value, dos::SeekFrom::Start, start).ok)
        dos::Write(out.value, buffer, 0);
    dos::Close(out.value);
    dos::Close(in.value);
    if (result != CopyResult::Copied && !append) dos::Delete(to);
    return result;
}

void CommandInterpreter::CmdCopy(const char* tail) {
    char closed_up[LineRoom];
    CloseUpJoins(tail, closed_up, sizeof closed_up);
    Arguments args;
    SplitArguments(closed_up, args);
    const char* source = nullptr;
    const char* target = nullptr;
    for (size_t i = 0; i < args.Count; ++i) {
        const char* a = args.Items[i];
        if (a[0] == '/') continue;  // /A /B /V: text and binary copies are the same here
        if (!source) source = a;
        else if (!target) target = a;
        else {
            WriteLine("Too many parameters");
            return;
        }
    }
    if (!source) {
        WriteLine("Required parameter missing");
        return;
    }
    char line[PathRoom + 24];
    // The sources, split at '+'. Each takes at least one character and a '+', so the line holds
    // no more than the array.
    char sources[LineRoom];
    CopyText(sources, sizeof sources, source);
    const char* parts[(sizeof sources + 1) / 2];
    size_t part_count = 0;
    for (char* p = sources; *p;) {
        char* start = p;
        while (*p && *p != '+') ++p;
        if (*p == '+') *p++ = 0;
        if (*start == 0) continue;
        if (part_count == sizeof parts / sizeof parts[0]) {
            WriteLine("Too many parameters");
            return;
        }
        parts[part_count++] = start;
    }
    if (part_count == 0) {
        WriteLine("Required parameter missing");
        return;
    }
    const char* to = target ? target : "";
    bool to_place = IsPlace(to);
    bool to_template = !to_place && HasWildcards(to);
    bool joining = part_count > 1 || (!to_place && !to_template && HasWildcards(parts[0]));

    uint32_t copied = 0;
    bool first_write = true;
    JoinTarget join;
    // A join into a drive or folder (or into the current folder, without a target) makes one
    // file there with the first source's name.
    char join_dest[PathRoom];
    join_dest[0] = 0;
    bool stop = false;
    for (size_t k = 0; k < part_count && !stop; ++k) {
        const char* part = parts[k];
        char device[8];
        if (DeviceName(part, device, sizeof device)) {
            // A device is one source with no name of its own to give a copy.
            if (!target) {
                WriteLine("File cannot be copied onto itself");
                break;
            }
            char dest[PathRoom];
            if (joining && join_dest[0]) CopyText(dest, sizeof dest, join_dest);
            else if (to_place) JoinPath(to, device, dest, sizeof dest);
            else CopyText(dest, sizeof dest, to);
            if (joining && join_dest[0] == 0) CopyText(join_dest, sizeof join_dest, dest);
            bool making = joining && first_write;
            CopyResult r = CopyOneFile(device, dest, joining && !first_write ? CopyMode::Append : CopyMode::Create);
            if (r == CopyResult::Stop || critical_abort_ || break_) stop = true;
            if (r == CopyResult::Copied) {
                if (making) join.Made(dest);
                first_write = false;
                if (!joining) ++copied;
            }
            continue;
        }
        char folder[PathRoom], name[PathRoom];
        SplitPath(part, folder, sizeof folder, name, sizeof name);
        if (!HasWildcards(part) && IsDirectory(part)) {
            CopyText(folder, sizeof folder, part);
            CopyText(name, sizeof name, "*.*");
        }
        char pattern[PathRoom];
        JoinPath(folder, name, pattern, sizeof pattern);
        bool show_names = joining || HasWildcards(pattern);
        NameBatch batch;
        Status s = CollectNames(pattern, 0, batch);
        if (!s.ok || batch.Count == 0) {
            char shown[PathRoom];
            CopyText(shown, sizeof shown, part);
            UpperCase(shown);
            TextBuilder(line, sizeof line).Add("File not found - ").Add(shown);
            WriteLine(line);
            continue;
        }
        // Copies land after the names already in the folder, so a batch that starts after the
        // names done so far finds the rest of the sources.
        for (size_t done = 0; !stop;) {
            for (size_t i = 0; i < batch.Count && !stop; ++i) {
                char from[PathRoom], dest[PathRoom];
                JoinPath(folder, batch.Names[i], from, sizeof from);
                if (to_place && joining) {
                    if (join_dest[0] == 0) JoinPath(to, batch.Names[i], join_dest, sizeof join_dest);
                    CopyText(dest, sizeof dest, join_dest);
                } else if (to_place) {
                    JoinPath(to, batch.Names[i], dest, sizeof dest);
                } else if (to_template) {
                    char dest_folder[PathRoom], dest_name[PathRoom], made[16];
                    SplitPath(to, dest_folder, sizeof dest_folder, dest_name, sizeof dest_name);
                    ApplyTemplate(dest_name, batch.Names[i], made, sizeof made);
                    JoinPath(dest_folder, made, dest, sizeof dest);
                } else {
                    CopyText(dest, sizeof dest, to);
                }
                if (show_names) {
                    CopyText(line, sizeof line, from);
                    UpperCase(line);
                    WriteLine(line);
                }
                if (joining && SameFile(from, dest)) {
                    // The target as the join's first source keeps its bytes and the rest is
                    // appended; as a later one its bytes were already replaced.
                    if (first_write) {
                        // Nothing is read or written, but the target must take the appended rest.
                        Status check = dos::Open(dest, dos::OpenMode::Write);
                        if (!check.ok) {
                            ErrorMessage(check.Error());
                            stop = true;
                            continue;
                        }
                        uint32_t size = 0;
                        // Without its length the join could not be undone; it is not started.
                        Status end = dos::Seek(check.value, dos::SeekFrom::End, 0, &size);
                        dos::Close(check.value);
                        if (!end.ok) {
                            ErrorMessage(end.Error());
                            stop = true;
                            continue;
                        }
                        join.Kept(dest, size);
                        first_write = false;
                    } else {
                        WriteLine("Content of destination lost before copy");
                    }
                    continue;
                }
                bool making = joining && first_write;
                CopyMode mode = joining && !first_write ? CopyMode::Append : CopyMode::Create;
                CopyResult r = CopyOneFile(from, dest, mode);
                if (r == CopyResult::Stop || critical_abort_ || break_) stop = true;
                if (r == CopyResult::Copied) {
                    if (making) join.Made(dest);
                    first_write = false;
                    if (!joining) ++copied;
                }
            }
            if (!batch.More) break;
            done += batch.Count;
            CollectNames(pattern, done, batch);
        }
    }
    // A join that stopped is undone, unless the user aborted a failing disk.
    if (joining && stop && !critical_abort_) join.Undo();
    if (joining && !first_write && !stop) copied = 1;
    TextBuilder(line, sizeof line).Number(copied, 9).Add(" file(s) copied");
    WriteLine(line);
}

}  // namespace ku::shell
