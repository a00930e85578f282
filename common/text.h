#pragma once
// Small text routines of the programs over NUL-terminated char buffers: length, upper case,
// copying with a limit, comparing without case, numbers to text, a bounded text builder.
// Freestanding; no DOS calls here. Raw bytes have their helpers in common/bytes.h.

#include <stddef.h>
#include <stdint.h>

namespace ku {

// Letters a to z become A to Z; no other character changes.
constexpr char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline bool IsSpace(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a NUL-terminated text, looking at no more than `limit` characters.
inline size_t TextLength(const char* text, size_t limit = size_t(-1)) {
    size_t n = 0;
    while (n < limit && text[n] != 0) ++n;
    return n;
}
// Upper-cases a text up to its NUL, and no further than `limit` characters.
inline void UpperCase(char* text, size_t limit = size_t(-1)) {
    for (size_t i = 0; i < limit && text[i] != 0; ++i) text[i] = Upper(text[i]);
}
// Lower-cases the ASCII letters of a text up to its NUL.
inline void LowerCase(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = char(*text - 'A' + 'a');
}

// Copies at most `room` - 1 characters and a NUL; returns the length copied.
size_t CopyText(char* out, size_t room, const char* text);
size_t CopyText(char* out, size_t room, const char* text, size_t length);
bool EqualNoCase(const char* a, const char* b);
bool EqualNoCase(const char* a, const char* b, size_t length);
// True when `text` starts with `prefix`, without regard to case.
bool StartsNoCase(const char* text, const char* prefix);
const char* SkipSpaces(const char* text);
// Drops blanks at the end.
void TrimRight(char* text);
// Parses a whole text as a decimal number; false when it is not one.
bool ParseDecimal(const char* text, uint32_t& value);

// A text longer than `limit` becomes its first `head` characters, " ... " and its last `tail`
// (callers choose head + 5 + tail = limit). Works in place.
void ShortenMiddle(char* text, size_t limit, size_t head, size_t tail);

// Fixed columns of a line: `value` right-aligned in `width` columns with blanks before it (its
// lowest digits when it is wider), and `value` as two digits with a leading zero.
void PutNumber(char* at, uint16_t width, uint16_t value);
void PutTwoDigits(char* at, uint8_t value);

// Builds a text in a fixed buffer; what does not fit is dropped.
class TextBuilder {
public:
    TextBuilder(char* buffer, size_t room) : buffer_(buffer), room_(room) { buffer_[0] = 0; }

    TextBuilder& Add(const char* text);
    TextBuilder& Add(const char* text, size_t length);
    TextBuilder& Add(char c);
    // `value` in decimal, right-aligned in `width` columns with `fill`.
    TextBuilder& Number(uint32_t value, size_t width = 0, char fill = ' ');
    TextBuilder& Hex(uint32_t value, size_t digits);
    // Pads with blanks to `column` characters.
    TextBuilder& PadTo(size_t column);
    void Truncate(size_t size) {
        if (size < size_) buffer_[size_ = size] = 0;
    }

    const char* Text() const { return buffer_; }
    size_t Size() const { return size_; }

private:
    char* buffer_;
    size_t room_;
    size_t size_ = 0;
};

}  // namespace ku
