// Sorting the local copy in place by one key, and inverting its order. The records stay in their
// far block; the marks travel with their entries.
#include "common/bytes.h"
#include "viewer/viewer.h"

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

pc::FarPtr Record(uint16_t segment, int16_t index) {
    return pc::FarPtr(segment, uint16_t(uint16_t(index) * resident::EntryBytes));
}

// Byte by byte as unsigned values over [start, 93): negative, 0 or positive.
int CompareRecords(uint16_t segment, int16_t a, int16_t b, uint8_t start) {
    uint8_t x[resident::EntryBytes], y[resident::EntryBytes];
    uint16_t length = uint16_t(resident::EntryBytes - start);
    pc::ReadBlock(Record(segment, a) + start, x, length);
    pc::ReadBlock(Record(segment, b) + start, y, length);
    for (uint16_t i = 0; i < length; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

}  // namespace

void Viewer::ExchangeEntries(int16_t a, int16_t b) {
    DirEntry first, second;
    pc::ReadBlock(Record(local_segment_, a), &first, sizeof first);
    pc::ReadBlock(Record(local_segment_, b), &second, sizeof second);
    pc::WriteBlock(Record(local_segment_, a), &second, sizeof second);
    pc::WriteBlock(Record(local_segment_, b), &first, sizeof first);
    char mark = MarkTable[a];
    MarkTable[a] = MarkTable[b];
    MarkTable[b] = mark;
}

// The count is stored low byte first; with its bytes the other way round, the byte comparison
// orders counts as numbers.
void Viewer::SwapUsageCountBytes() {
    for (int16_t i = 0; i <= LastIndex; ++i) {
        pc::FarPtr count = Record(local_segment_, i) + uint16_t(offsetof(DirEntry, UsageCount));
        uint16_t v = pc::Read16(count);
        pc::Write16(count, uint16_t(v << 8 | v >> 8));
    }
}

void Viewer::SortDirectory(char key) {
    if (LastIndex < 1) {
        ClosePullDown(MenuId::Format);
        PullDownClosed = 1;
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
            if (CompareRecords(local_segment_, i, int16_t(i + gap), start) <= 0) continue;
            ExchangeEntries(i, int16_t(i + gap));
            for (int16_t j = i; j > 0 && CompareRecords(local_segment_, j, int16_t(j - 1), start) < 0; --j)
                ExchangeEntries(j, int16_t(j - 1));
        }
        if (gap == 1) break;
        gap = int16_t((gap + 1) / 2 - 1);
        if (gap == 0) gap = 1;
    }

    if (key == 'U') SwapUsageCountBytes();
    ClosePullDown(MenuId::Format);
    PullDownClosed = 1;
    DrawListPage(0);
}

void Viewer::InvertDirectory() {
    if (LastIndex < 1) {
        ClosePullDown(MenuId::Format);
        PullDownClosed = 1;
        return;
    }
    ui_.ShowMessage("Working....");
    for (int16_t i = 0, j = LastIndex; i < j; ++i, --j) ExchangeEntries(i, j);
    ClosePullDown(MenuId::Format);
    PullDownClosed = 1;
    DrawListPage(0);
}

}  // namespace ku::viewer
