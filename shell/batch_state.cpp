// Batch files as DOS runs them: one line at a time, the file opened again for each line at the
// position after the last one; %0-%9 and %NAME% expanded; ECHO state saved and given back when
// the outermost batch ends; GOTO and SHIFT.

#include "shell/batch_state.h"

#include "common/text.h"
#include "shell/shell_transfer_area.h"

namespace ku::shell {

namespace {
enum class BatchRead : uint8_t { Line, End, Missing };

// Reads the line at `offset` into `line` (without CR LF); `next` is where the next line starts.
// End at the end of the file (or a Ctrl+Z); Missing when the file cannot be opened.
BatchRead ReadLineAt(const char* path, uint32_t offset, char* line, size_t room, uint32_t& next) {
    Status h = dos::Open(path, dos::OpenMode::Read);
    if (!h.Ok()) {
        line[0] = 0;
        return BatchRead::Missing;
    }
    bool got = false;
    size_t n = 0;
    uint32_t position = offset;
    if (dos::Seek(h.Value(), dos::SeekFrom::Start, offset).Ok()) {
        pc::FarPtr buffer = At(area::Buffer);
        bool done = false;
        while (!done) {
            Status r = dos::Read(h.Value(), buffer, 256);
            if (!r.Ok() || r.Value() == 0) break;
            for (uint16_t i = 0; i < r.Value(); ++i) {
                char c = char(pc::Read8(buffer + i));
                if (c == 0x1A) {
                    done = true;
                    break;
                }
                got = true;
                ++position;
                if (c == '\n') {
                    done = true;
                    break;
                }
                if (c == '\r') continue;
                if (n + 1 < room) line[n++] = c;
            }
        }
    }
    dos::Close(h.Value());
    line[n] = 0;
    next = position;
    return got ? BatchRead::Line : BatchRead::End;
}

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
}  // namespace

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
    CopyText(frame_.Path, sizeof frame_.Path, path);
    CopyText(frame_.Parameters, sizeof frame_.Parameters, tail);
    frame_.Offset = 0;
    frame_.Shift = 0;
}

void BatchState::EndBatch() {
    if (depth_ == 0) return;
    --depth_;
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
        BatchRead read = ReadLineAt(frame.Path, frame.Offset, raw, sizeof raw, next);
        if (read == BatchRead::Missing) {
            // The file went away while it ran: DOS says so and ends every batch file.
            out_.WriteLine("Batch file missing");
            while (depth_ > 1) EndBatch();
            return false;
        }
        if (read == BatchRead::End) return false;
        frame.Offset = next;
        const char* p = SkipSpaces(raw);
        if (*p == 0 || *p == ':') continue;
        const char* params[10];
        char storage[LineRoom * 2];
        BatchParameters(params, storage, sizeof storage);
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
    while (ReadLineAt(frame.Path, offset, raw, sizeof raw, next) == BatchRead::Line) {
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
