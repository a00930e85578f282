#pragma once
// Which calls the monitor records and what they mean: the table of watched INT 21h functions and
// the DOS-internal open of INT 2Fh, the access flags of each, and their interrupt code text.
// Pure: reads only the register block it is given.

#include <stdint.h>

#include "common/resident_layout.h"
#include "platform/program_api.h"

namespace ku::monitor {

enum class AccessRoute : uint8_t { Dos = 0x21, Multiplex = 0x2F };

// A watched call as it arrived: taken from the caller's registers at entry.
struct WatchedCall {
    AccessRoute Route;
    uint8_t Function;  // the DOS function; 3Dh for the multiplex route
    uint8_t Mode;      // AL (3Dh, 4Bh), BL (6Ch) or CL (multiplex); 0 otherwise
    pc::FarPtr Name;   // the caller's path or FCB
    bool Fcb;          // 0Fh or 16h: Name points to an FCB
};

// The functions that have watched forms, as a set of 256 bits.
constexpr uint32_t WatchedFunctionBit(uint8_t function, uint8_t word) {
    return (function >> 5) == word ? uint32_t(1) << (function & 31) : 0;
}
constexpr uint8_t WatchedFunctionList[] = {0x0F, 0x16, 0x3C, 0x3D, 0x4B, 0x5B, 0x6C};
constexpr uint32_t WatchedFunctionWord(uint8_t word) {
    uint32_t bits = 0;
    for (uint8_t f : WatchedFunctionList) bits |= WatchedFunctionBit(f, word);
    return bits;
}
constexpr uint32_t WatchedFunctions[8] = {WatchedFunctionWord(0), WatchedFunctionWord(1), WatchedFunctionWord(2),
                                          WatchedFunctionWord(3), WatchedFunctionWord(4), WatchedFunctionWord(5),
                                          WatchedFunctionWord(6), WatchedFunctionWord(7)};

// The quick first test of every DOS call: a function that has watched forms.
constexpr bool MayBeWatched(uint8_t function) { return (WatchedFunctions[function >> 5] >> (function & 31)) & 1; }

// Whether the INT 21h call in `regs` is watched; if so, fills `call`.
bool ClassifyDosCall(const pc::Regs& regs, WatchedCall& call);
// The multiplex call AX = 1226h in `regs` as a watched call.
WatchedCall ClassifyInternalOpen(const pc::Regs& regs);

// The DirEntry access flags of one access.
uint8_t AccessFlagsOf(const WatchedCall& call);
// The interrupt code text that DiagnosticMode stores for this call.
InterruptCodeText CodeTextOf(const WatchedCall& call);

// DOS functions 01h to 0Ch: the character functions, during which DOS may be re-entered for the
// functions above them (DOS raises INT 28h while it waits in them).
constexpr bool IsConsoleFunction(uint8_t function) { return function >= 0x01 && function <= 0x0C; }

}  // namespace ku::monitor
