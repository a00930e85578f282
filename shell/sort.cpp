// SORT [/R] [/+n]: the lines of standard input in order, without regard to case, from column n
// on (1 by default), /R in reverse; lines that compare equal keep their order. The text (at most
// 64 KB, as DOS's SORT takes) and the table of its lines live in DOS memory blocks.

#include "common/text.h"
#include "shell/command_help.h"
#include "shell/filters.h"

namespace ku::shell {

namespace {

constexpr uint16_t TextParagraphs = 0x1000;  // 64 KB
constexpr uint16_t MaxLines = 0x4000;        // offsets of 2 bytes: 32 KB

struct SortOptions {
    bool reverse = false;
    uint16_t column = 0;  // characters skipped before comparing
};

class SortTable {
public:
    SortTable(uint16_t text, uint16_t table, const SortOptions& o) : text_(text), table_(table), o_(o) {}

    uint16_t Line(uint16_t i) const { return pc::Read16(pc::FarPtr(table_, uint16_t(i * 2))); }
    void SetLine(uint16_t i, uint16_t offset) const { pc::Write16(pc::FarPtr(table_, uint16_t(i * 2)), offset); }

    // Is line a before line b in the order asked for? The earlier line first when they compare equal.
    bool Before(uint16_t a, uint16_t b) const {
        int c = Compare(a, b);
        if (c == 0) return a < b;
        return o_.reverse ? c > 0 : c < 0;
    }

    // Heap sort: no memory beyond the table, and n log n compares of lines in far memory.
    void Sort(uint16_t count) const {
        for (uint16_t start = uint16_t(count / 2); start > 0; --start) SiftDown(uint16_t(start - 1), count);
        for (uint16_t end = count; end > 1; --end) {
            Swap(0, uint16_t(end - 1));
            SiftDown(0, uint16_t(end - 1));
        }
    }

private:
    int Compare(uint16_t a, uint16_t b) const {
        pc::FarPtr x(text_, a), y(text_, b);
        // Skip to the column; a shorter line compares as empty.
        for (uint16_t i = 0; i < o_.column && pc::Read8(x) != 0; ++i) x = x + 1;
        for (uint16_t i = 0; i < o_.column && pc::Read8(y) != 0; ++i) y = y + 1;
        for (;;) {
            char p = Upper(char(pc::Read8(x)));
            char q = Upper(char(pc::Read8(y)));
            if (p != q) return uint8_t(p) < uint8_t(q) ? -1 : 1;
            if (p == 0) return 0;
            x = x + 1;
            y = y + 1;
        }
    }
    void Swap(uint16_t i, uint16_t j) const {
        uint16_t t = Line(i);
        SetLine(i, Line(j));
        SetLine(j, t);
    }
    // Invariant: the children of `root` below `count` are heaps ordered by Before.
    void SiftDown(uint16_t root, uint16_t count) const {
        for (;;) {
            uint32_t child = uint32_t(root) * 2 + 1;
            if (child >= count) return;
            if (child + 1 < count && Before(Line(uint16_t(child)), Line(uint16_t(child + 1)))) ++child;
            if (!Before(Line(root), Line(uint16_t(child)))) return;
            Swap(root, uint16_t(child));
            root = uint16_t(child);
        }
    }

    uint16_t text_;
    uint16_t table_;
    const SortOptions& o_;
};

bool ParseSwitches(const char* p, SortOptions& o) {
    for (p = SkipSpaces(p); *p; p = SkipSpaces(p)) {
        if (p[0] != '/') return false;
        if (Upper(p[1]) == 'R') {
            o.reverse = true;
            p += 2;
        } else if (p[1] == '+' && IsDigit(p[2])) {
            uint32_t n = 0;
            p += 2;
            for (; IsDigit(*p); ++p)
                if (n < 1000) n = n * 10 + uint32_t(*p - '0');
            o.column = uint16_t(n > 0 ? n - 1 : 0);
        } else {
            return false;
        }
    }
    return true;
}

void Fail(const char* message) { dos::WriteHandle(2, message, uint16_t(TextLength(message))); }

}  // namespace

uint8_t SortProgram::Main() {
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    if (AsksForHelp(tail)) {
        WriteHelp(help::Sort);
        return 0;
    }
    SortOptions o;
    if (!ParseSwitches(tail, o)) {
        Fail("SORT: Invalid parameter\r\n");
        return 1;
    }
    // DOS gave the program all free memory; keep what its image needs and take the blocks.
    uint32_t top = uint32_t(pc::StackPosition().Offset) + 2;
    dos::Resize(dos::CurrentPsp(), uint16_t((top + 15) / 16));
    dos::Status text = dos::Allocate(TextParagraphs);
    dos::Status table = dos::Allocate(MaxLines * 2 / 16);
    if (!text.Ok() || !table.Ok()) {
        Fail("SORT: Insufficient memory\r\n");
        return 1;
    }
    // The lines one after the other, each ending in a NUL.
    LineInput input(0);
    char line[LineInput::Room];
    size_t length = 0;
    uint32_t used = 0;
    uint16_t count = 0;
    SortTable lines(text.Value(), table.Value(), o);
    while (input.Next(line, length)) {
        if (used + length + 1 > 0xFFFF || count == MaxLines) {
            Fail("SORT: Insufficient memory\r\n");
            return 1;
        }
        lines.SetLine(count++, uint16_t(used));
        pc::WriteBlock(pc::FarPtr(text.Value(), uint16_t(used)), line, uint16_t(length + 1));
        used += length + 1;
    }
    lines.Sort(count);
    for (uint16_t i = 0; i < count; ++i) {
        pc::FarPtr at(text.Value(), lines.Line(i));
        size_t n = 0;
        while (n + 1 < sizeof line && (line[n] = char(pc::Read8(at + uint16_t(n)))) != 0) ++n;
        WriteOutLine(line, n);
    }
    dos::Free(table.Value());
    dos::Free(text.Value());
    return 0;
}

}  // namespace ku::shell
