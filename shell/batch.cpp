// Batch files as DOS runs them: one line at a time, the file opened again for each line at the
// position after the last one; %0-%9 and %NAME% expanded; ECHO state saved and given back when
// the outermost batch ends; GOTO, IF, CALL, SHIFT, PAUSE.

#include "shell/interpreter.h"
#include "common/text.h"

namespace ku::shell {

namespace {
enum class BatchRead : uint8_t { Line, End, Missing };

// Reads the line at `offset` into `line` (without CR LF); `next` is where the next line starts.
// End at the end of the file (or a Ctrl+Z); Missing when the file cannot be opened.
BatchRead ReadLineAt(const char* path, uint32_t offset, char* line, size_t room, uint32_t& next) {
    Status h = dos::Open(path, dos::OpenMode::Read);
    if (!h.ok) {
        line[0] = 0;
        return BatchRead::Missing;
    }
    bool got = false;
    size_t n = 0;
    uint32_t position = offset;
    if (dos::Seek(h.value, dos::SeekFrom::Start, offset).ok) {
        pc::FarPtr buffer = At(area::Buffer);
        bool done = false;
        while (!done) {
            Status r = dos::Read(h.value, buffer, 256);
            if (!r.ok || r.value == 0) break;
            for (uint16_t i = 0; i < r.value; ++i) {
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
    dos::Close(h.value);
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

void CommandInterpreter::StartBatch(const char* path, const char* tail, BatchStart how) {
    // A batch file started from a batch file without CALL takes its place, as in DOS.
    if (batch_depth_ == 0) {
        batch_ = BatchFrame{};
        batch_.EchoBefore = echo_on_;
        batch_.Outer = 0;
    } else if (how == BatchStart::Nested) {
        // The caller's frame goes into a block of its own until the called file ends.
        Status block = dos::Allocate(uint16_t((sizeof(BatchFrame) + 15) / 16));
        if (!block.ok) {
            WriteLine("Insufficient memory");
            return;
        }
        pc::WriteBlock(pc::FarPtr(block.value, 0), &batch_, sizeof batch_);
        batch_.Outer = block.value;
    }
    if (batch_depth_ == 0 || how == BatchStart::Nested) ++batch_depth_;
    ++batch_starts_;
    CopyText(batch_.Path, sizeof batch_.Path, path);
    CopyText(batch_.Parameters, sizeof batch_.Parameters, tail);
    batch_.Offset = 0;
    batch_.Shift = 0;
}

void CommandInterpreter::EndBatch() {
    if (batch_depth_ == 0) return;
    --batch_depth_;
    if (batch_.Outer != 0) {
        uint16_t block = batch_.Outer;
        pc::ReadBlock(pc::FarPtr(block, 0), &batch_, sizeof batch_);
        dos::Free(block);
        return;
    }
    echo_on_ = batch_.EchoBefore;
}

void CommandInterpreter::BatchParameters(const char* params[10], char* storage, size_t room) const {
    const BatchFrame& frame = batch_;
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

bool CommandInterpreter::LookupVariable(void* self, const char* name, char* out, size_t room) {
    return static_cast<CommandInterpreter*>(self)->environment_.Get(name, out, room);
}

bool CommandInterpreter::ReadBatchLine(char* line, size_t room) {
    for (;;) {
        BatchFrame& frame = batch_;
        char raw[LineRoom];
        uint32_t next = 0;
        BatchRead read = ReadLineAt(frame.Path, frame.Offset, raw, sizeof raw, next);
        if (read == BatchRead::Missing) {
            // The file went away while it ran: DOS says so and ends every batch file.
            WriteLine("Batch file missing");
            while (batch_depth_ > 1) EndBatch();
            return false;
        }
        if (read == BatchRead::End) return false;
        frame.Offset = next;
        const char* p = SkipSpaces(raw);
        if (*p == 0 || *p == ':') continue;
        const char* params[10];
        char storage[LineRoom * 2];
        BatchParameters(params, storage, sizeof storage);
        ExpandBatchLine(p, params, &CommandInterpreter::LookupVariable, this, line, room);
        if (echo_on_ && line[0] != '@') {
            BeginPrompt();
            WriteLine(line);
        }
        return true;
    }
}

void CommandInterpreter::CmdGoto(const char* tail) {
    if (batch_depth_ == 0) return;
    const char* label = SkipSpaces(tail);
    if (*label == ':') ++label;
    if (*label == 0) {
        WriteLine("Label not found");
        EndBatch();
        return;
    }
    BatchFrame& frame = batch_;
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
    WriteLine("Label not found");
    EndBatch();
}

void CommandInterpreter::CmdIf(const char* tail) {
    const char* p = SkipSpaces(tail);
    bool negate = false;
    if (StartsNoCase(p, "NOT") && IsSpace(p[3])) {
        negate = true;
        p = SkipSpaces(p + 3);
    }
    bool condition = false;
    if (StartsNoCase(p, "ERRORLEVEL") && IsSpace(p[10])) {
        p = SkipSpaces(p + 10);
        uint32_t level = 0;
        char number[12];
        size_t n = 0;
        while (IsDigit(*p) && n + 1 < sizeof number) number[n++] = *p++;
        number[n] = 0;
        if (!ParseDecimal(number, level)) {
            WriteLine("Syntax error");
            return;
        }
        condition = errorlevel_ >= level;
    } else if (StartsNoCase(p, "EXIST") && IsSpace(p[5])) {
        p = SkipSpaces(p + 5);
        char name[PathRoom];
        size_t n = 0;
        while (*p && !IsSpace(*p)) {
            if (n + 1 < sizeof name) name[n++] = *p;
            ++p;
        }
        name[n] = 0;
        dos::Found found;
        condition = n > 0 && dos::FindFirst(name, dos::attr::ReadOnly, found).ok;
    } else {
        // string1==string2, compared as written.
        const char* a = p;
        const char* eq = p;
        while (*eq && !(eq[0] == '=' && eq[1] == '=')) ++eq;
        if (*eq == 0) {
            WriteLine("Syntax error");
            return;
        }
        const char* a_end = eq;
        while (a_end > a && IsSpace(a_end[-1])) --a_end;
        const char* b = SkipSpaces(eq + 2);
        const char* b_end = b;
        while (*b_end && !IsSpace(*b_end)) ++b_end;
        condition = (a_end - a) == (b_end - b);
        for (const char *x = a, *y = b; condition && x < a_end; ++x, ++y) condition = *x == *y;
        p = b_end;
    }
    p = SkipSpaces(p);
    if (*p == 0) {
        WriteLine("Syntax error");
        return;
    }
    if (condition != negate) RunCommand(p);
}

void CommandInterpreter::CmdCall(const char* tail) {
    char word[PathRoom];
    const char* rest;
    SplitCommand(tail, word, sizeof word, &rest);
    if (word[0] == 0) return;
    char path[PathRoom];
    if (!FindCommand(word) && FindProgram(word, path, sizeof path) == ProgramKind::Batch) {
        StartBatch(path, rest, BatchStart::Nested);
        return;
    }
    char line[LineRoom];
    CopyText(line, sizeof line, tail);
    RunCommand(line);
}

void CommandInterpreter::CmdShift(const char*) {
    if (batch_depth_ > 0 && batch_.Shift < 200) ++batch_.Shift;
}

void CommandInterpreter::CmdPause(const char*) {
    Write("Press any key to continue . . .");
    ReadInputKey();
    NewLine();
}

void CommandInterpreter::CmdRem(const char*) {}

}  // namespace ku::shell
