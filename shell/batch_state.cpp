// Batch files as DOS runs them: one line at a time from the position after the last one, read
// from the file again whenever something may have changed it; %0-%9 and %NAME% expanded; ECHO
// state saved and given back when the outermost batch ends; GOTO and SHIFT.

#include "shell/batch_state.h"

#include "common/text.h"
#include "program_interface/layouts.h"
#include "shell/shell_transfer_area.h"

namespace ku::shell {

namespace {
// The label of a line ":NAME", its first eight characters as DOS compares them.
bool LabelIs(const char* line, const char* label) {
    const char* p = SkipSpaces(line);
    if (*p != ':') return false;
    ++p;
    size_t i = 0;
    for (; i < 8; ++i) {
        char a = Upper(p[i]);
        char b = Upper(label[i]);
        bool a_end = a == 0 || IsSpace(a);
        bool b_end = b == 0 || IsSpace(b);
        if (a_end || b_end) return a_end && b_end;
        if (a != b) return false;
    }
    return true;
}

// The BIOS tick count, which the timer interrupt advances.
uint32_t TickCount() {
    pc::FarPtr at(pc::bda::Segment, pc::bda::TickCount);
    return uint32_t(pc::Read16(at)) | uint32_t(pc::Read16(at + 2)) << 16;
}

// Whether the disk `path` is on takes removable media; an unknown drive counts as one.
bool OnRemovableDisk(const char* path) {
    uint8_t drive = path[0] != 0 && path[1] == ':' ? uint8_t(Upper(path[0]) - 'A' + 1) : 0;
    bool removable = true;
    if (!dos::IsRemovable(drive, removable).Ok()) return true;
    return removable;
}
}  // namespace

bool BatchState::FillReadAhead(uint32_t offset, bool& missing) {
    ahead_.Valid = false;
    missing = false;
    Status h = dos::Open(frame_.Path, dos::OpenMode::Read);
    if (!h.Ok()) {
        missing = true;
        return false;
    }
    bool read = false;
    if (dos::Seek(h.Value(), dos::SeekFrom::Start, offset).Ok()) {
        pc::FarPtr buffer = At(area::Buffer);
        Status r = dos::Read(h.Value(), buffer, ReadAheadBytes);
        if (r.Ok()) {
            read = true;
            uint16_t n = r.Value() > ReadAheadBytes ? ReadAheadBytes : r.Value();
            pc::ReadBlock(buffer, ahead_.Bytes, n);
            ahead_.Start = offset;
            ahead_.Length = n;
            ahead_.AtEnd = n < ReadAheadBytes;
        }
    }
    dos::Close(h.Value());
    if (!read) return false;
    ahead_.Removable = OnRemovableDisk(frame_.Path);
    ahead_.Tick = TickCount();
    ahead_.Valid = true;
    return true;
}

void BatchState::CheckReadAhead() {
    if (ahead_.Valid && (ahead_.Removable || ahead_.Tick != TickCount())) ahead_.Valid = false;
}

BatchState::LineRead BatchState::LineAt(uint32_t offset, char* line, size_t room, uint32_t& next) {
    line[0] = 0;
    next = offset;
    bool missing = false;
    bool held = ahead_.Valid && offset >= ahead_.Start && offset - ahead_.Start <= ahead_.Length;
    if (!held && !FillReadAhead(offset, missing)) return missing ? LineRead::Missing : LineRead::End;
    size_t n = 0;
    bool got = false;
    uint32_t position = offset;
    bool whole = ahead_.Start == offset;  // the line was read from its start
    for (;;) {
        if (position - ahead_.Start == ahead_.Length) {
            if (ahead_.AtEnd) break;
            if (!whole) {
                whole = true;
                // The line goes on past the block: read it from its start, in one piece as far
                // as a block holds it.
                if (!FillReadAhead(offset, missing)) return missing ? LineRead::Missing : LineRead::End;
                n = 0;
                got = false;
                position = offset;
                continue;
            }
            // A line longer than a block: its rest comes from the next one.
            if (!FillReadAhead(position, missing)) {
                if (missing) return LineRead::Missing;
                break;
            }
            continue;
        }
        char c = ahead_.Bytes[position - ahead_.Start];
        if (c == 0x1A) break;
        got = true;
        ++position;
        if (c == '\n') break;
        if (c == '\r') continue;
        if (n + 1 < room) line[n++] = c;
    }
    line[n] = 0;
    next = position;
    return got ? LineRead::Line : LineRead::End;
}

void BatchState::StartBatch(const char* path, const char* tail, BatchStart how) {
    // A batch file started from a batch file without CALL takes its place, as in DOS.
    if (depth_ == 0) {
        frame_ = BatchFrame{};
        frame_.EchoBefore = echo_on_;
        frame_.Outer = 0;
    } else if (how == BatchStart::Nested) {
        // The caller's frame goes into a block of its own until the called file ends.
        Status block = dos::Allocate(uint16_t((sizeof(BatchFrame) + 15) / 16));
        if (!block.Ok()) {
            out_.WriteLine("Insufficient memory");
            return;
        }
        pc::WriteBlock(pc::FarPtr(block.Value(), 0), &frame_, sizeof frame_);
        frame_.Outer = block.Value();
    }
    if (depth_ == 0 || how == BatchStart::Nested) ++depth_;
    ++starts_;
    ahead_.Valid = false;
    CopyText(frame_.Path, sizeof frame_.Path, path);
    CopyText(frame_.Parameters, sizeof frame_.Parameters, tail);
    frame_.Offset = 0;
    frame_.Shift = 0;
}

void BatchState::EndBatch() {
    if (depth_ == 0) return;
    --depth_;
    ahead_.Valid = false;
    if (frame_.Outer != 0) {
        uint16_t block = frame_.Outer;
        pc::ReadBlock(pc::FarPtr(block, 0), &frame_, sizeof frame_);
        dos::Free(block);
        return;
    }
    echo_on_ = frame_.EchoBefore;
}

void BatchState::BatchParameters(const char* params[10], char* storage, size_t room) const {
    const BatchFrame& frame = frame_;
    for (int i = 0; i < 10; ++i) params[i] = nullptr;
    // %0 is the name the batch was started by; SHIFT moves the window along.
    const char* items[32];
    size_t count = 0;
    size_t used = 0;
    auto add = [&](const char* text, size_t len) {
        if (count == 32 || used + len + 1 > room) return;
        CopyText(storage + used, len + 1, text, len);
        items[count++] = storage + used;
        used += len + 1;
    };
    char folder[PathRoom], name[PathRoom];
    SplitPath(frame.Path, folder, sizeof folder, name, sizeof name);
    size_t dot = 0;
    while (name[dot] && name[dot] != '.') ++dot;
    add(name, dot);
    const char* p = frame.Parameters;
    for (;;) {
        while (IsSpace(*p) || *p == ',' || *p == ';' || *p == '=') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !IsSpace(*p) && *p != ',' && *p != ';' && *p != '=') ++p;
        add(start, size_t(p - start));
    }
    for (int i = 0; i < 10; ++i)
        if (size_t(i + frame.Shift) < count) params[i] = items[i + frame.Shift];
}

bool BatchState::LookupVariable(void* self, const char* name, char* out, size_t room) {
    return static_cast<const BatchState*>(self)->environment_.Get(name, out, room);
}

bool BatchState::ReadBatchLine(char* line, size_t room) {
    for (;;) {
        BatchFrame& frame = frame_;
        char raw[LineRoom];
        uint32_t next = 0;
        CheckReadAhead();
        LineRead read = LineAt(frame.Offset, raw, sizeof raw, next);
        if (read == LineRead::Missing) {
            // The file went away while it ran: DOS says so and ends every batch file.
            out_.WriteLine("Batch file missing");
            while (depth_ > 1) EndBatch();
            return false;
        }
        if (read == LineRead::End) return false;
        frame.Offset = next;
        const char* p = SkipSpaces(raw);
        if (*p == 0 || *p == ':') continue;
        // The parameters are worked out only for a line that names one.
        const char* params[10] = {};
        char storage[LineRoom * 2];
        const char* q = p;
        while (*q && *q != '%') ++q;
        if (*q == '%') BatchParameters(params, storage, sizeof storage);
        ExpandBatchLine(p, params, &BatchState::LookupVariable, this, line, room);
        return true;
    }
}

void BatchState::Goto(const char* tail) {
    if (depth_ == 0) return;
    const char* label = SkipSpaces(tail);
    if (*label == ':') ++label;
    if (*label == 0) {
        out_.WriteLine("Label not found");
        EndBatch();
        return;
    }
    BatchFrame& frame = frame_;
    uint32_t offset = 0;
    char raw[LineRoom];
    uint32_t next = 0;
    CheckReadAhead();
    while (LineAt(offset, raw, sizeof raw, next) == LineRead::Line) {
        offset = next;
        if (LabelIs(raw, label)) {
            frame.Offset = offset;
            return;
        }
    }
    out_.WriteLine("Label not found");
    EndBatch();
}

void BatchState::Shift() {
    if (depth_ > 0 && frame_.Shift < 200) ++frame_.Shift;
}

}  // namespace ku::shell
