// TYPE, DEL/ERASE, REN/RENAME and TRUENAME.

#include "shell/interpreter.h"
#include "shell/name_batch.h"
#include "common/text.h"

namespace ku::shell {

namespace {
// `arg` as a pattern: a folder means every file in it.
void PatternOf(const char* arg, char* pattern, size_t room) {
    if (!HasWildcards(arg) && IsDirectory(arg)) JoinPath(arg, "*.*", pattern, room);
    else CopyText(pattern, room, arg);
}
}  // namespace

void CommandInterpreter::CmdType(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    if (args.Count == 0) {
        out_.WriteLine("Required parameter missing");
        return;
    }
    if (HasWildcards(args.Items[0])) {
        out_.WriteLine("Invalid filename or file not found");
        return;
    }
    Status h = dos::Open(args.Items[0], dos::OpenMode::Read);
    if (!h.Ok()) {
        out_.ErrorMessage(h.Error());
        return;
    }
    pc::FarPtr buffer = At(area::Buffer);
    for (;;) {
        // Ctrl+C stops it between blocks, also when the output goes to a file.
        BreakState::CheckBreak();
        if (breaks_.Pending()) break;
        Status r = dos::Read(h.Value(), buffer, area::BufferBytes);
        if (!r.Ok() || r.Value() == 0) break;
        // Text ends at a Ctrl+Z; the block is looked through a piece at a time.
        uint16_t n = 0;
        constexpr uint16_t PieceBytes = 64;
        uint8_t piece[PieceBytes];
        bool end = false;
        while (n < r.Value() && !end) {
            uint16_t left = uint16_t(r.Value() - n);
            uint16_t size = left < PieceBytes ? left : PieceBytes;
            pc::ReadBlock(buffer + n, piece, size);
            uint16_t i = 0;
            while (i < size && piece[i] != 0x1A) ++i;
            end = i < size;
            n = uint16_t(n + i);
        }
        if (n > 0) dos::Write(1, buffer, n);
        if (n < r.Value()) break;
    }
    dos::Close(h.Value());
}

void CommandInterpreter::CmdDel(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    const char* target = nullptr;
    for (size_t i = 0; i < args.Count; ++i)
        if (args.Items[i][0] != '/' && !target) target = args.Items[i];
    if (!target) {
        out_.WriteLine("Required parameter missing");
        return;
    }
    char pattern[PathRoom];
    PatternOf(target, pattern, sizeof pattern);
    char folder[PathRoom], name[PathRoom];
    SplitPath(pattern, folder, sizeof folder, name, sizeof name);
    char fcb[11];
    ToFcbName(name, fcb);
    bool every_name = true;
    for (char c : fcb) every_name = every_name && c == '?';
    if (every_name) {
        // Every name matches: DOS asks first.
        out_.WriteLine("All files in directory will be deleted!");
        for (;;) {
            out_.Write("Are you sure (Y/N)?");
            char answer[8];
            breaks_.ReadInputLine(answer, sizeof answer);
            if (breaks_.Pending()) return;
            out_.Write("\n");
            char c = Upper(*SkipSpaces(answer));
            if (c == 'N') return;
            if (c == 'Y') break;
        }
    }
    NameBatch batch;
    size_t skip = 0;  // names that could not be deleted stay, and are passed over
    bool any = false;
    for (;;) {
        Status s = CollectNames(pattern, skip, batch);
        if (!s.Ok() && s.Error() == dos::DosError::PathNotFound) {
            out_.WriteLine("Path not found");
            return;
        }
        if (batch.Count == 0) break;
        any = true;
        for (size_t i = 0; i < batch.Count; ++i) {
            char path[PathRoom];
            JoinPath(folder, batch.Names[i], path, sizeof path);
            Status d = dos::Delete(path);
            if (!d.Ok()) {
                ++skip;
                out_.ErrorMessage(d.Error());
            }
            if (critical_.Aborted()) return;
        }
        if (!batch.More) break;
    }
    if (!any) out_.WriteLine("File not found");
}

void CommandInterpreter::CmdRen(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    if (args.Count < 2) {
        out_.WriteLine("Required parameter missing");
        return;
    }
    const char* to = args.Items[1];
    for (const char* c = to; *c; ++c) {
        if (*c == '\\' || *c == ':') {
            out_.WriteLine("Invalid parameter");
            return;
        }
    }
    char folder[PathRoom], name[PathRoom];
    SplitPath(args.Items[0], folder, sizeof folder, name, sizeof name);
    // Renamed files may match the pattern again: only as many names as matched at the start.
    size_t total = CountNames(args.Items[0]);
    if (total == 0) {
        out_.WriteLine("Duplicate file name or file not found");
        return;
    }
    NameBatch batch;
    bool failed = false, denied = false;
    size_t kept = 0;  // names that could not be renamed: they stay first in the folder
    for (size_t done = 0; done < total;) {
        CollectNames(args.Items[0], kept, batch);
        if (batch.Count == 0) break;
        for (size_t i = 0; i < batch.Count && done < total; ++i, ++done) {
            char new_name[16];
            ApplyTemplate(to, batch.Names[i], new_name, sizeof new_name);
            char from_path[PathRoom], to_path[PathRoom];
            JoinPath(folder, batch.Names[i], from_path, sizeof from_path);
            JoinPath(folder, new_name, to_path, sizeof to_path);
            Status renamed = dos::Rename(from_path, to_path);
            if (!renamed.Ok()) {
                // DOS refuses a taken name and a drive that cannot be changed alike (error 5):
                // only the first is a duplicate.
                uint16_t ignored = 0;
                if (renamed.Error() == dos::DosError::AccessDenied && !dos::GetAttributes(to_path, ignored).Ok()) denied = true;
                else failed = true;
                ++kept;
            }
        }
    }
    if (denied) out_.WriteLine("Access denied");
    if (failed) out_.WriteLine("Duplicate file name or file not found");
}

// The name DOS itself uses for a file (60h): full path, upper case, "." and ".." resolved, and a
// drive on a folder that another drive reaches named through that drive. Without an argument,
// the current directory.
void CommandInterpreter::CmdTrueName(const char* tail) {
    Arguments args;
    SplitArguments(tail, args);
    char name[PathRoom];
    Status s = dos::Canonical(args.Count == 0 ? "." : args.Items[0], name, sizeof name);
    if (!s.Ok()) {
        out_.ErrorMessage(s.Error());
        return;
    }
    out_.WriteLine(name);
}

}  // namespace ku::shell
