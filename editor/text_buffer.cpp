#include "editor/text_buffer.h"

#include "common/dos_api.h"

namespace ku::editor {

namespace {
constexpr uint16_t ChunkBytes = 128;
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t EndOfFile = 0x1A;  // Ctrl+Z

uint16_t Smaller(uint16_t a, uint16_t b) { return a < b ? a : b; }
}  // namespace

bool TextBuffer::Allocate(uint16_t capacity) {
    dos::Status block = dos::Allocate(uint16_t((uint32_t(capacity) + 15) / 16));
    if (!block.Ok()) return false;
    segment_ = block.Value();
    capacity_ = capacity;
    Clear();
    return true;
}

void TextBuffer::Release() {
    if (segment_ != 0) dos::Free(segment_);
    segment_ = 0;
    capacity_ = gap_start_ = gap_end_ = 0;
}

void TextBuffer::Clear() {
    gap_start_ = 0;
    gap_end_ = capacity_;
}

pc::FarPtr TextBuffer::Physical(uint16_t pos) const {
    return pc::FarPtr(segment_, pos < gap_start_ ? pos : uint16_t(pos + (gap_end_ - gap_start_)));
}

uint8_t TextBuffer::At(uint16_t pos) const { return pc::Read8(Physical(pos)); }

void TextBuffer::CopyOut(uint16_t pos, uint8_t* out, uint16_t count) const {
    if (pos < gap_start_) {
        uint16_t before = Smaller(count, uint16_t(gap_start_ - pos));
        pc::ReadBlock(pc::FarPtr(segment_, pos), out, before);
        out += before;
        pos = uint16_t(pos + before);
        count = uint16_t(count - before);
    }
    if (count > 0) pc::ReadBlock(Physical(pos), out, count);
}

// The bytes between the gap and `pos` change sides, a chunk at a time; each chunk is read whole
// before it is written, so the two places may overlap.
void TextBuffer::MoveGap(uint16_t pos) {
    uint8_t chunk[ChunkBytes];
    while (pos < gap_start_) {
        uint16_t n = Smaller(ChunkBytes, uint16_t(gap_start_ - pos));
        gap_start_ = uint16_t(gap_start_ - n);
        gap_end_ = uint16_t(gap_end_ - n);
        pc::ReadBlock(pc::FarPtr(segment_, gap_start_), chunk, n);
        pc::WriteBlock(pc::FarPtr(segment_, gap_end_), chunk, n);
    }
    while (pos > gap_start_) {
        uint16_t n = Smaller(ChunkBytes, uint16_t(pos - gap_start_));
        pc::ReadBlock(pc::FarPtr(segment_, gap_end_), chunk, n);
        pc::WriteBlock(pc::FarPtr(segment_, gap_start_), chunk, n);
        gap_start_ = uint16_t(gap_start_ + n);
        gap_end_ = uint16_t(gap_end_ + n);
    }
}

bool TextBuffer::Insert(uint16_t pos, const uint8_t* bytes, uint16_t count) {
    if (count > Room() || pos > Length()) return false;
    MoveGap(pos);
    pc::WriteBlock(pc::FarPtr(segment_, gap_start_), bytes, count);
    gap_start_ = uint16_t(gap_start_ + count);
    return true;
}

void TextBuffer::Erase(uint16_t pos, uint16_t count) {
    if (pos >= Length()) return;
    count = Smaller(count, uint16_t(Length() - pos));
    MoveGap(pos);
    gap_end_ = uint16_t(gap_end_ + count);
}

uint16_t TextBuffer::LineStart(uint16_t pos) const {
    while (pos > 0 && At(uint16_t(pos - 1)) != LineFeed) --pos;
    return pos;
}

uint16_t TextBuffer::LineEnd(uint16_t pos) const {
    uint16_t length = Length();
    while (pos < length && At(pos) != LineFeed) ++pos;
    return pos;
}

uint16_t TextBuffer::NextLineStart(uint16_t start) const {
    uint16_t end = LineEnd(start);
    return end < Length() ? uint16_t(end + 1) : Length();
}

uint16_t TextBuffer::PreviousLineStart(uint16_t start) const {
    return start == 0 ? 0 : LineStart(uint16_t(start - 1));
}

uint16_t TextBuffer::LineNumberOf(uint16_t pos) const {
    uint16_t lines = 0;
    for (uint16_t i = 0; i < pos; ++i)
        if (At(i) == LineFeed) ++lines;
    return lines;
}

void TextBuffer::Appended(uint16_t count) {
    count = Smaller(count, Room());
    gap_start_ = uint16_t(gap_start_ + count);
}

void TextBuffer::UnmakeDosLineEnds() {
    MoveGap(Length());
    uint16_t length = gap_start_;
    if (length > 0 && pc::Read8(pc::FarPtr(segment_, uint16_t(length - 1))) == EndOfFile) --length;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < length; ++i) {
        uint8_t c = pc::Read8(pc::FarPtr(segment_, i));
        bool before_lf = i + 1 < length && pc::Read8(pc::FarPtr(segment_, uint16_t(i + 1))) == LineFeed;
        if (c == CarriageReturn && before_lf) continue;
        if (kept != i) pc::Write8(pc::FarPtr(segment_, kept), c);
        ++kept;
    }
    gap_start_ = kept;
}

}  // namespace ku::editor
