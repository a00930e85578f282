#pragma once
// Guest memory of the PC: 1 MiB + 64 KiB (the high memory area, A20 always on), addressed by
// FarPtr. Owns nothing else. Every access is inside the array by construction, so no guest
// address can reach host memory.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "program_interface/program_api.h"

namespace pc {

constexpr uint32_t MemorySize = 0x110000;

class Memory {
public:
    Memory() : bytes_(MemorySize, 0) {}

    uint8_t Read8(FarPtr at) const { return bytes_[at.Linear()]; }
    uint16_t Read16(FarPtr at) const { return uint16_t(Read8(at) | (Read8(at + 1) << 8)); }
    uint32_t Read32(FarPtr at) const { return uint32_t(Read16(at)) | (uint32_t(Read16(at + 2)) << 16); }
    FarPtr ReadFar(FarPtr at) const { return FarPtr(Read16(at + 2), Read16(at)); }
    void Write8(FarPtr at, uint8_t v) { bytes_[at.Linear()] = v; }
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
    // Writes `text` and a NUL.
    void WriteString(FarPtr to, const std::string& text);

    uint8_t* Raw() { return bytes_.data(); }
    const uint8_t* Raw() const { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace pc
