#pragma once
// Byte helpers of the programs' code: freestanding stand-ins for memcpy, memset and memcmp over
// fixed buffers. Touch nothing but their arguments. Texts have their helpers in common/text.h.

#include <stddef.h>
#include <stdint.h>

namespace ku {

inline void CopyBytes(void* to, const void* from, uint16_t size) {
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    for (uint16_t i = 0; i < size; ++i) out[i] = in[i];
}

inline void FillBytes(void* to, uint8_t value, uint16_t size) {
    auto* out = static_cast<uint8_t*>(to);
    for (uint16_t i = 0; i < size; ++i) out[i] = value;
}

inline bool EqualBytes(const void* a, const void* b, uint16_t size) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (uint16_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

}  // namespace ku
