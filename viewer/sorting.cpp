// Sorting the local copy in place by one key, and inverting its order. The records stay in their
// far block; the marks travel with their entries.
#include "common/bytes.h"
#include "viewer/directory_list.h"

namespace ku::viewer {

namespace {

// Each key compares the record from the first byte of its field to the record's end, so the
// fields after it break ties in record order.
struct SortRange {
    char Key;
    uint8_t Start;
};
constexpr SortRange SortRanges[] = {
    {'I', offsetof(DirEntry, Drive)},      {'D', offsetof(DirEntry, Directory)},
    {'N', offsetof(DirEntry, FileName)},   {'E', offsetof(DirEntry, Extension)},
    {'A', offsetof(DirEntry, AccessMonth)}, {'U', offsetof(DirEntry, UsageCount)},
    {'P', offsetof(DirEntry, ProgramName)},
};

}  // namespace

// Byte by byte as unsigned values over [start, 93): negative, 0 or positive.
int DirectoryList::CompareEntries(int16_t a, int16_t b, uint8_t start) const {
    uint8_t x[resident::EntryBytes], y[resident::EntryBytes];
    uint16_t length = uint16_t(resident::EntryBytes - start);
    pc::ReadBlock(monitor_.LocalEntry(a) + start, x, length);
    pc::ReadBlock(monitor_.LocalEntry(b) + start, y, length);
    for (uint16_t i = 0; i < length; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

void DirectoryList::ExchangeEntries(int16_t a, int16_t b) {
    DirEntry first, second;
    ReadEntry(a, first);
    ReadEntry(b, second);
    WriteEntry(a, second);
    WriteEntry(b, first);
    char mark = MarkTable[a];
    MarkTable[a] = MarkTable[b];
    MarkTable[b] = mark;
}

// The count is stored low byte first; with its bytes the other way round, the byte comparison
// orders counts as numbers.
void DirectoryList::SwapUsageCountBytes() {
    for (int16_t i = 0; i <= LastIndex; ++i) {
        pc::FarPtr count = monitor_.LocalEntry(i) + uint16_t(offsetof(DirEntry, UsageCount));
        uint16_t v = pc::Read16(count);
        pc::Write16(count, uint16_t(v << 8 | v >> 8));
    }
}

void DirectoryList::SortDirectory(char key) {
    if (LastIndex < 1) {
        menus_.ClosePullDown(MenuId::Format);
        return;
    }
    ui_.ShowMessage("Working....");
    uint8_t start = 0;
    for (const SortRange& range : SortRanges)
        if (range.Key == key) start = range.Start;
    SortKey = key;
    if (key == 'U') SwapUsageCountBytes();

    // Passes over shrinking gaps, each exchange across the gap followed by a walk back by single
    // steps; the last pass, with gap 1, is a whole insertion sort. Equal records are never
    // exchanged with each other, but a jump across the gap can carry one past its equals.
    int16_t n = LastIndex;
    int16_t gap = int16_t((n + 2) / 2 - 1);
    if (gap == 0) gap = 1;
    for (;;) {
        for (int16_t i = 0; i + gap <= n; ++i) {
            if (CompareEntries(i, int16_t(i + gap), start) <= 0) continue;
            ExchangeEntries(i, int16_t(i + gap));
            for (int16_t j = i; j > 0 && CompareEntries(j, int16_t(j - 1), start) < 0; --j)
                ExchangeEntries(j, int16_t(j - 1));
        }
        if (gap == 1) break;
        gap = int16_t((gap + 1) / 2 - 1);
        if (gap == 0) gap = 1;
    }

    if (key == 'U') SwapUsageCountBytes();
    menus_.ClosePullDown(MenuId::Format);
    DrawListPage(0);
}

void DirectoryList::InvertDirectory() {
    if (LastIndex < 1) {
        menus_.ClosePullDown(MenuId::Format);
        return;
    }
    ui_.ShowMessage("Working....");
    for (int16_t i = 0, j = LastIndex; i < j; ++i, --j) ExchangeEntries(i, j);
    menus_.ClosePullDown(MenuId::Format);
    DrawListPage(0);
}

}  // namespace ku::viewer
