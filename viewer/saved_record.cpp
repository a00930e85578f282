#include "viewer/saved_record.h"

#include "common/bytes.h"
#include "common/text.h"

namespace ku::viewer {

namespace {

constexpr uint16_t DirectoryColumn = 46;
constexpr uint16_t LineBytes = SavedRecordLongest + 1;

// The text of a fixed field up to its first NUL or blank, or "+" when that is empty (or, for
// the directory, when its first byte is NUL); then `after` when it is not 0.
uint16_t PutWord(char* out, uint16_t at, const char* field, uint16_t width, bool plus_when_empty) {
    uint16_t n = 0;
    while (n < width && field[n] != 0 && field[n] != ' ') out[at + n] = field[n], ++n;
    if (n == 0 && plus_when_empty) out[at + n++] = '+';
    return uint16_t(at + n);
}

// A column of the line; beyond the line's room it is an end of line.
uint8_t Column(const char* line, uint16_t column) { return column < LineBytes ? uint8_t(line[column]) : 0; }

uint8_t TwoDigits(const char* line, uint16_t column) {
    return uint8_t((Column(line, column) - '0') * 10 + (Column(line, uint16_t(column + 1)) - '0'));
}

bool IsDigitAt(const char* line, uint16_t column) { return line[column] >= '0' && line[column] <= '9'; }

// Two digits at `column` whose value lies in [low, high].
bool TwoDigitsIn(const char* line, uint16_t column, uint8_t low, uint8_t high) {
    if (!IsDigitAt(line, column) || !IsDigitAt(line, uint16_t(column + 1))) return false;
    uint8_t value = TwoDigits(line, column);
    return value >= low && value <= high;
}

// A text byte of a record: no control character, no DEL.
bool IsTextByte(char c) { return uint8_t(c) >= 0x20 && uint8_t(c) != 0x7F; }

// The field from `at` to the next blank or the end: "+" or 1 to `longest` text bytes. `at` moves
// to the byte after it.
bool WordAt(const char* line, uint16_t length, uint16_t& at, uint16_t longest) {
    uint16_t start = at;
    while (at < length && line[at] != ' ') ++at;
    uint16_t n = uint16_t(at - start);
    return n >= 1 && n <= longest;
}

}  // namespace

uint16_t FormatSavedRecord(const DirEntry& entry, uint16_t number, const char* version, char* out) {
    FillBytes(out, ' ', DirectoryColumn);
    CopyBytes(out, version, 5);
    PutNumber(out + 6, 3, number);
    constexpr char Kinds[4] = {'R', 'W', 'E', 'O'};
    for (uint8_t bit = 0; bit < 4; ++bit) out[10 + 2 * bit] = (entry.AccessFlags & (1 << bit)) ? Kinds[bit] : '+';
    uint16_t uses = entry.UsageCount;
    PutNumber(out + 18, 4, uses > 9999 ? 9999 : uses);
    out[23] = entry.ProgramName[0] == 0 ? '+' : entry.ProgramName[0];
    for (uint16_t i = 1; i < 8; ++i) out[23 + i] = entry.ProgramName[i] == 0 ? ' ' : entry.ProgramName[i];
    PutTwoDigits(out + 32, entry.AccessMonth);
    PutTwoDigits(out + 35, entry.AccessDay);
    PutTwoDigits(out + 38, entry.AccessHour);
    PutTwoDigits(out + 41, entry.AccessMinute);
    out[44] = entry.Drive == 0 ? '+' : entry.Drive;

    uint16_t n = DirectoryColumn;
    if (entry.Directory[0] == 0) out[n++] = '+';
    else n = PutWord(out, n, entry.Directory, sizeof entry.Directory, false);
    out[n++] = ' ';
    n = PutWord(out, n, entry.FileName, sizeof entry.FileName, true);
    out[n++] = ' ';
    n = PutWord(out, n, entry.Extension, sizeof entry.Extension, true);
    out[n++] = '\r';
    out[n++] = '\n';
    out[n] = 0;
    return n;
}

bool IsSavedRecord(const char* line, uint16_t length) {
    // The fixed columns, then "+ + +" at the least.
    if (length < DirectoryColumn + 5 || length > SavedRecordLongest) return false;
    for (uint16_t i = 0; i < length; ++i)
        if (!IsTextByte(line[i])) return false;
    constexpr uint8_t Blanks[] = {5, 9, 11, 13, 15, 17, 22, 31, 34, 37, 40, 43, 45};
    for (uint8_t column : Blanks)
        if (line[column] != ' ') return false;
    constexpr char Kinds[4] = {'R', 'W', 'E', 'O'};
    for (uint8_t bit = 0; bit < 4; ++bit) {
        char c = line[10 + 2 * bit];
        if (c != Kinds[bit] && c != '+') return false;
    }
    // The count: blanks, then digits to column 21.
    if (!IsDigitAt(line, 21)) return false;
    for (uint16_t column = 18, digits = 0; column < 21; ++column) {
        if (IsDigitAt(line, column)) digits = 1;
        else if (line[column] != ' ' || digits) return false;
    }
    if (!TwoDigitsIn(line, 32, 1, 12) || !TwoDigitsIn(line, 35, 1, 31) || !TwoDigitsIn(line, 38, 0, 23) ||
        !TwoDigitsIn(line, 41, 0, 59))
        return false;
    char drive = line[44];
    if (drive != '+' && !(drive >= 'A' && drive <= 'Z')) return false;

    // Directory, name and extension, one blank between them.
    uint16_t at = DirectoryColumn;
    constexpr uint16_t Longest[3] = {sizeof DirEntry::Directory, sizeof DirEntry::FileName, sizeof DirEntry::Extension};
    for (uint16_t field = 0; field < 3; ++field) {
        if (field > 0) {
            if (at >= length || line[at] != ' ') return false;
            ++at;
        }
        if (!WordAt(line, length, at, Longest[field])) return false;
    }
    return at == length;
}

void ParseSavedRecord(const char* line, DirEntry& entry) {
    FillBytes(&entry, 0, sizeof entry);
    constexpr char Kinds[4] = {'R', 'W', 'E', 'O'};
    for (uint8_t bit = 0; bit < 4; ++bit)
        if (Column(line, uint16_t(10 + 2 * bit)) == Kinds[bit]) entry.AccessFlags = uint8_t(entry.AccessFlags | (1 << bit));

    uint16_t uses = 0;
    constexpr uint16_t Weights[3] = {1000, 100, 10};
    for (uint16_t i = 0; i < 3; ++i) {
        uint8_t c = Column(line, uint16_t(18 + i));
        if (c >= '0' && c <= '9') uses = uint16_t(uses + (c - '0') * Weights[i]);
    }
    uses = uint16_t(uses + uint8_t(Column(line, 21) - '0'));
    entry.UsageCount = uses;

    entry.ProgramName[0] = Column(line, 23) == '+' ? char(0) : char(Column(line, 23));
    for (uint16_t i = 1; i < 8; ++i) {
        uint8_t c = Column(line, uint16_t(23 + i));
        entry.ProgramName[i] = c == ' ' ? char(0) : char(c);
    }
    entry.AccessMonth = TwoDigits(line, 32);
    entry.AccessDay = TwoDigits(line, 35);
    entry.AccessHour = TwoDigits(line, 38);
    entry.AccessMinute = TwoDigits(line, 41);
    entry.Drive = char(Column(line, 44));

    // The directory: up to the next blank, at most one character more than the field holds; a
    // text too long loses its leading, then its trailing backslash, then its end.
    uint16_t at = DirectoryColumn;
    uint16_t name_at;
    if (Column(line, at) == '+') {
        name_at = uint16_t(at + 2);
    } else {
        char text[sizeof entry.Directory + 1];
        uint16_t n = 0;
        for (uint8_t c; n < sizeof text && (c = Column(line, uint16_t(at + n))) != ' ' && c != 0; ++n) text[n] = char(c);
        name_at = uint16_t(at + n + 1);
        uint16_t first = 0;
        if (n > sizeof entry.Directory && text[0] == '\\') first = 1;
        if (uint16_t(n - first) > sizeof entry.Directory && text[n - 1] == '\\') --n;
        uint16_t keep = uint16_t(n - first);
        if (keep > sizeof entry.Directory) keep = sizeof entry.Directory;
        CopyBytes(entry.Directory, text + first, keep);
    }

    uint16_t extension_at;
    if (Column(line, name_at) == '+') {
        extension_at = uint16_t(name_at + 2);
    } else {
        uint16_t n = 0;
        for (uint8_t c; n < sizeof entry.FileName && (c = Column(line, uint16_t(name_at + n))) != ' ' && c != 0; ++n)
            entry.FileName[n] = char(c);
        extension_at = uint16_t(name_at + n + 1);
    }

    if (Column(line, extension_at) != '+') {
        for (uint16_t n = 0; n < sizeof entry.Extension; ++n) {
            uint8_t c = Column(line, uint16_t(extension_at + n));
            if (c == 0) break;
            entry.Extension[n] = char(c);
        }
    }
}

}  // namespace ku::viewer
