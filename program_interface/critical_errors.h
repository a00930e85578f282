#pragma once
// DOS's own words for the critical-error codes (the low byte of DI when INT 24h is raised), as
// MS-DOS 5 prints them before "reading/writing drive X". Freestanding: the kernel's default
// handler and a command interpreter's handler both use it.

#include <stdint.h>

namespace pc {

constexpr const char* CriticalErrorText(uint8_t code) {
    switch (code) {
    case 0x00: return "Write protect error";
    case 0x01: return "Invalid unit";
    case 0x02: return "Not ready";
    case 0x03: return "Invalid device request";
    case 0x04: return "Data error";
    case 0x05: return "Invalid device request parameters";
    case 0x06: return "Seek error";
    case 0x07: return "Invalid media type";
    case 0x08: return "Sector not found";
    case 0x09: return "Printer out of paper error";
    case 0x0A: return "Write fault error";
    case 0x0B: return "Read fault error";
    case 0x0F: return "Invalid disk change";
    default: return "General failure";
    }
}

}  // namespace pc
