#include "platform/memory.h"

#include <algorithm>

namespace pc {

void Memory::ReadBlock(FarPtr from, void* to, uint32_t size) const {
    auto* out = static_cast<uint8_t*>(to);
    while (size > 0) {
        uint32_t run = std::min<uint32_t>(size, 0x10000u - from.Offset);
        std::memcpy(out, &bytes_[from.Linear()], run);
        out += run;
        size -= run;
        from = FarPtr(from.Segment, uint16_t(from.Offset + run));
    }
}

void Memory::WriteBlock(FarPtr to, const void* from, uint32_t size) {
    auto* in = static_cast<const uint8_t*>(from);
    while (size > 0) {
        uint32_t run = std::min<uint32_t>(size, 0x10000u - to.Offset);
        NoteBlockWrite(to.Linear(), run);
        std::memcpy(&bytes_[to.Linear()], in, run);
        in += run;
        size -= run;
        to = FarPtr(to.Segment, uint16_t(to.Offset + run));
    }
}

void Memory::Fill(FarPtr to, uint8_t value, uint32_t size) {
    while (size > 0) {
        uint32_t run = std::min<uint32_t>(size, 0x10000u - to.Offset);
        NoteBlockWrite(to.Linear(), run);
        std::memset(&bytes_[to.Linear()], value, run);
        size -= run;
        to = FarPtr(to.Segment, uint16_t(to.Offset + run));
    }
}

bool Memory::Watch(const FieldPattern& pattern) {
    StopWatching();
    if (foreign_depth_ > 0 || pattern.Count == 0 || pattern.Size == 0 || pattern.Stride < pattern.Size) return false;
    uint64_t end = uint64_t(pattern.First) + uint64_t(pattern.Count - 1) * pattern.Stride + pattern.Size;
    if (end > VideoMemoryStart) return false;
    watched_ = pattern;
    watch_begin_ = pattern.First;
    watch_span_ = uint32_t(end - pattern.First);
    watch_intact_ = true;
    return true;
}

bool Memory::ExtendWatch(uint32_t count) {
    if (!watch_intact_ || count < watched_.Count) return false;
    uint64_t end = uint64_t(watched_.First) + uint64_t(count - 1) * watched_.Stride + watched_.Size;
    if (end > VideoMemoryStart) return false;
    watched_.Count = count;
    watch_span_ = uint32_t(end - watched_.First);
    return true;
}

void Memory::NoteWatchedWrite(uint32_t linear, uint32_t size) {
    // The written bytes inside the pattern's span, relative to its first field.
    uint32_t begin = std::max(linear, watch_begin_);
    uint32_t end = std::min(linear + size, watch_begin_ + watch_span_);
    if (begin >= end) return;
    uint32_t at = (begin - watch_begin_) % watched_.Stride;
    uint32_t run = end - begin;
    // A field starts each stride: the run touches one when it starts inside one or reaches the next.
    if (at < watched_.Size || at + run > watched_.Stride) StopWatching();
}

void Memory::NoteBlockWrite(uint32_t linear, uint32_t size) {
    if (watch_span_ != 0 && linear < watch_begin_ + watch_span_ && linear + size > watch_begin_)
        NoteWatchedWrite(linear, size);
    Span add{linear, linear + size};
    for (size_t i = 0; i < written_count_; ++i) {
        Span& s = written_[i];
        if (add.Begin <= s.End && s.Begin <= add.End) {
            s.Begin = std::min(s.Begin, add.Begin);
            s.End = std::max(s.End, add.End);
            return;
        }
    }
    if (written_count_ < WrittenSpans) {
        written_[written_count_++] = add;
        return;
    }
    // Full: the new span joins the one nearest to it.
    size_t nearest = 0;
    uint32_t gap = UINT32_MAX;
    for (size_t i = 0; i < written_count_; ++i) {
        const Span& s = written_[i];
        uint32_t g = add.Begin > s.End ? add.Begin - s.End : s.Begin - add.End;
        if (g < gap) {
            gap = g;
            nearest = i;
        }
    }
    written_[nearest].Begin = std::min(written_[nearest].Begin, add.Begin);
    written_[nearest].End = std::max(written_[nearest].End, add.End);
}

size_t Memory::ReadText(FarPtr from, char* out, size_t limit) const {
    // A run at a time up to the segment's end, where the text goes on at the segment's start.
    size_t size = 0;
    while (size < limit) {
        size_t run = std::min<size_t>(limit - size, 0x10000u - from.Offset);
        const auto* at = reinterpret_cast<const char*>(&bytes_[from.Linear()]);
        const void* end = std::memchr(at, 0, run);
        size_t text = end != nullptr ? size_t(static_cast<const char*>(end) - at) : run;
        std::memcpy(out + size, at, text);
        size += text;
        if (end != nullptr) break;
        from = FarPtr(from.Segment, uint16_t(from.Offset + run));
    }
    return size;
}

std::string Memory::ReadString(FarPtr from, size_t limit) const {
    std::string text;
    char chunk[256];
    while (limit > 0) {
        size_t want = std::min(limit, sizeof chunk);
        size_t got = ReadText(from, chunk, want);
        text.append(chunk, got);
        if (got < want) break;  // its NUL
        limit -= got;
        from = FarPtr(from.Segment, uint16_t(from.Offset + got));
    }
    return text;
}

void Memory::WriteString(FarPtr to, const std::string& text) {
    WriteBlock(to, text.data(), uint32_t(text.size()));
    Write8(to + uint16_t(text.size()), 0);
}

}  // namespace pc
