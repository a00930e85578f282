#pragma once
// Which calls the monitor records and what they mean: the table of watched INT 21h functions and
// the DOS-internal open of INT 2Fh, the access flags of each, and their interrupt code text.
// Pure: reads only the register block it is given.

#include <stdint.h>

#include "common/resident_layout.h"
#include "program_interface/program_api.h"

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

// What the DOS handler needs to know of a function at once, one byte per function.
namespace call_kind {
constexpr uint8_t Watchable = 0x01;  // the function has watched forms
constexpr uint8_t Console = 0x02;    // 01h to 0Ch: the character functions
}  // namespace call_kind

constexpr uint8_t WatchableFunctions[] = {0x0F, 0x16, 0x3C, 0x3D, 0x4B, 0x5B, 0x6C};

struct CallKindTable {
    uint8_t Kind[256];
};
constexpr CallKindTable MakeCallKinds() {
    CallKindTable table{};
    for (uint8_t f : WatchableFunctions) table.Kind[f] |= call_kind::Watchable;
    // DOS may be re-entered for the functions above these while it waits in them (DOS raises
    // INT 28h meanwhile).
    for (unsigned f = 0x01; f <= 0x0C; ++f) table.Kind[f] |= call_kind::Console;
    return table;
}
inline constexpr CallKindTable CallKinds = MakeCallKinds();

// The quick first test of every DOS call: a function that has watched forms.
constexpr bool MayBeWatched(uint8_t function) { return (CallKinds.Kind[function] & call_kind::Watchable) != 0; }

// Whether the INT 21h call in `regs` is watched; if so, fills `call`.
bool ClassifyDosCall(const pc::Regs& regs, WatchedCall& call);
// The multiplex call AX = 1226h in `regs` as a watched call.
WatchedCall ClassifyInternalOpen(const pc::Regs& regs);

// The DirEntry access flags of one access.
uint8_t AccessFlagsOf(const WatchedCall& call);
// The interrupt code text that DiagnosticMode stores for this call.
InterruptCodeText CodeTextOf(const WatchedCall& call);

}  // namespace ku::monitor
