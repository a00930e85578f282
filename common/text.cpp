#include "common/text.h"

namespace ku {

size_t CopyText(char* out, size_t room, const char* text, size_t length) {
    if (room == 0) return 0;
    size_t n = 0;
    while (n < length && text[n] != 0 && n + 1 < room) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

size_t CopyText(char* out, size_t room, const char* text) { return CopyText(out, room, text, size_t(-1)); }

bool EqualNoCase(const char* a, const char* b) {
    while (*a && *b) {
        if (Upper(*a) != Upper(*b)) return false;
        ++a;
        ++b;
    }
    return *a == *b;
}

bool EqualNoCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

bool StartsNoCase(const char* text, const char* prefix) {
    while (*prefix) {
        if (Upper(*text) != Upper(*prefix)) return false;
        ++text;
        ++prefix;
    }
    return true;
}

const char* SkipSpaces(const char* text) {
    while (IsSpace(*text)) ++text;
    return text;
}

void TrimRight(char* text) {
    size_t n = TextLength(text);
    while (n > 0 && IsSpace(text[n - 1])) text[--n] = 0;
}

bool ParseDecimal(const char* text, uint32_t& value) {
    if (!IsDigit(*text)) return false;
    uint32_t v = 0;
    for (; IsDigit(*text); ++text) {
        if (v > 429496728u) return false;
        v = v * 10 + uint32_t(*text - '0');
    }
    if (*text != 0) return false;
    value = v;
    return true;
}

void ShortenMiddle(char* text, size_t limit, size_t head, size_t tail) {
    size_t n = TextLength(text);
    if (n <= limit) return;
    const char* dots = " ... ";
    // The tail moves left to just after the head and the dots; it never overlaps wrongly since
    // it only moves towards the start.
    for (size_t i = 0; i < 5; ++i) text[head + i] = dots[i];
    for (size_t i = 0; i < tail; ++i) text[head + 5 + i] = text[n - tail + i];
    text[head + 5 + tail] = 0;
}

TextBuilder& TextBuilder::Add(char c) {
    if (size_ + 1 < room_) {
        buffer_[size_++] = c;
        buffer_[size_] = 0;
    }
    return *this;
}

TextBuilder& TextBuilder::Add(const char* text, size_t length) {
    for (size_t i = 0; i < length && text[i] != 0; ++i) Add(text[i]);
    return *this;
}

TextBuilder& TextBuilder::Add(const char* text) { return Add(text, size_t(-1)); }

TextBuilder& TextBuilder::Number(uint32_t value, size_t width, char fill) {
    char digits[12];
    size_t n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = n; i < width; ++i) Add(fill);
    while (n > 0) Add(digits[--n]);
    return *this;
}

TextBuilder& TextBuilder::Hex(uint32_t value, size_t digits) {
    for (size_t i = digits; i > 0; --i) Add("0123456789ABCDEF"[(value >> ((i - 1) * 4)) & 0xF]);
    return *this;
}

TextBuilder& TextBuilder::PadTo(size_t column) {
    while (size_ < column && size_ + 1 < room_) Add(' ');
    return *this;
}

void PutNumber(char* at, uint16_t width, uint16_t value) {
    for (uint16_t i = width; i-- > 0;) {
        at[i] = char('0' + value % 10);
        value = uint16_t(value / 10);
        if (value == 0) {
            while (i-- > 0) at[i] = ' ';
            return;
        }
    }
}

void PutTwoDigits(char* at, uint8_t value) {
    at[0] = char('0' + value / 10 % 10);
    at[1] = char('0' + value % 10);
}

}  // namespace ku
