#pragma once
// Guest memory of the PC: 1 MiB + 64 KiB (the high memory area, A20 always on), addressed by
// FarPtr. Owns nothing else. Every access is inside the array by construction, so no guest
// address can reach host memory. The bytes start on a page and fill whole pages, so the x86 CPU
// can map them in place.

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "program_interface/program_api.h"

namespace pc {

constexpr uint32_t MemorySize = 0x110000;
// Where the video memory starts: the BIOS writes it through Raw().
constexpr uint32_t VideoMemoryStart = 0xA0000;
constexpr uint32_t MemoryPageSize = 0x1000;
// What the CPU maps: the memory rounded up to whole pages.
constexpr uint32_t MemoryMappedSize = (MemorySize + MemoryPageSize - 1) / MemoryPageSize * MemoryPageSize;

// Allocates page-aligned storage, with the padding up to MemoryMappedSize.
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) {}
    T* allocate(size_t n) {
        size_t bytes = (n * sizeof(T) + MemoryPageSize - 1) / MemoryPageSize * MemoryPageSize;
        return static_cast<T*>(::operator new(bytes, std::align_val_t(MemoryPageSize)));
    }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(MemoryPageSize)); }
    template <class U>
    bool operator==(const PageAllocator<U>&) const { return true; }
};

class Memory {
public:
    Memory() : bytes_(MemoryMappedSize, 0) {}

    uint8_t Read8(FarPtr at) const { return bytes_[at.Linear()]; }
    uint16_t Read16(FarPtr at) const { return uint16_t(Read8(at) | (Read8(at + 1) << 8)); }
    uint32_t Read32(FarPtr at) const { return uint32_t(Read16(at)) | (uint32_t(Read16(at + 2)) << 16); }
    FarPtr ReadFar(FarPtr at) const { return FarPtr(Read16(at + 2), Read16(at)); }
    void Write8(FarPtr at, uint8_t v) {
        uint32_t linear = at.Linear();
        bytes_[linear] = v;
        if (linear - watch_begin_ < watch_span_) NoteWatchedWrite(linear, 1);
    }
    void Write16(FarPtr at, uint16_t v) {
        Write8(at, uint8_t(v));
        Write8(at + 1, uint8_t(v >> 8));
    }
    void Write32(FarPtr at, uint32_t v) {
        Write16(at, uint16_t(v));
        Write16(at + 2, uint16_t(v >> 16));
    }
    void WriteFar(FarPtr at, FarPtr v) {
        Write16(at, v.Offset);
        Write16(at + 2, v.Segment);
    }

    // Block copies wrap at the end of the segment like a real-mode string move.
    void ReadBlock(FarPtr from, void* to, uint32_t size) const;
    void WriteBlock(FarPtr to, const void* from, uint32_t size);
    void Fill(FarPtr to, uint8_t value, uint32_t size);

    template <class T>
    T ReadStruct(FarPtr from) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        ReadBlock(from, &value, sizeof(T));
        return value;
    }
    template <class T>
    void WriteStruct(FarPtr to, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        WriteBlock(to, &value, sizeof(T));
    }

    // A NUL-terminated string of at most `limit` bytes (without the NUL).
    std::string ReadString(FarPtr from, size_t limit = 255) const;
    // The same into `out`, which has room for `limit` bytes: the length of the text.
    size_t ReadText(FarPtr from, char* out, size_t limit) const;
    // Writes `text` and a NUL.
    void WriteString(FarPtr to, const std::string& text);

    // The spans [begin, end) of linear addresses that block writes and fills have touched since
    // the last call, which forgets them; `span` is called for each. Real code may have been
    // translated from those bytes: a load or a DOS read puts new code there. The spans are
    // kept apart (a buffer written beside a program's code does not cover the code), up to a
    // few; beyond, the nearest two are joined.
    template <class F>
    void TakeBlockWrites(F&& span) {
        for (size_t i = 0; i < written_count_; ++i) span(written_[i].Begin, written_[i].End);
        written_count_ = 0;
    }

    // A pattern of fields that a lookup index stands for: `Count` fields of `Size` bytes, `Stride`
    // bytes apart from the linear address `First` on, below the video memory at A0000h (which the
    // BIOS writes through Raw()). Watch starts watching one (the one before is forgotten; false
    // when refused); it stays intact until a write here touches one of its fields or real code
    // runs, which writes memory unseen. Extending it to more fields keeps what it knows.
    struct FieldPattern {
        uint32_t First = 0, Stride = 0, Size = 0, Count = 0;
    };
    bool Watch(const FieldPattern& pattern);
    bool ExtendWatch(uint32_t count);
    bool WatchIntact() const { return watch_intact_; }
    const FieldPattern& Watched() const { return watched_; }
    // Real code runs on the CPU from Begin to End (nested when its handlers run native code that
    // starts real code again): while it does, no watch can be trusted.
    void BeginForeignWrites() {
        ++foreign_depth_;
        StopWatching();
    }
    void EndForeignWrites() {
        --foreign_depth_;
        StopWatching();
    }
    bool ForeignWritesUnderway() const { return foreign_depth_ > 0; }

    // The MemoryMappedSize bytes the CPU maps; those past MemorySize belong to no address.
    uint8_t* Raw() { return bytes_.data(); }
    const uint8_t* Raw() const { return bytes_.data(); }

private:
    struct Span {
        uint32_t Begin, End;
    };
    static constexpr size_t WrittenSpans = 8;
    void NoteBlockWrite(uint32_t linear, uint32_t size);
    void NoteWatchedWrite(uint32_t linear, uint32_t size);
    void StopWatching() {
        watch_intact_ = false;
        watch_span_ = 0;
    }

    std::vector<uint8_t, PageAllocator<uint8_t>> bytes_;
    Span written_[WrittenSpans] = {};
    size_t written_count_ = 0;
    // The watched pattern; [watch_begin_, watch_begin_ + watch_span_) its bytes, empty when none
    // is watched.
    FieldPattern watched_;
    uint32_t watch_begin_ = 0;
    uint32_t watch_span_ = 0;
    bool watch_intact_ = false;
    int foreign_depth_ = 0;
};

}  // namespace pc
