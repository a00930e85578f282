#pragma once
// Thin typed wrappers over INT 21h for program code. Each one raises the interrupt, so resident
// programs in the chain see every call exactly as the program made it. Uses only the program
// interface; freestanding.

#include <stddef.h>
#include <stdint.h>

#include "platform/program_api.h"

namespace ku::dos_calls {

// Carry set means failure; the DOS error code is in `error`.
struct Result {
    bool ok;
    uint16_t value;  // AX on success, the DOS error code on failure
};

inline Result Call(pc::Regs& r) {
    pc::Interrupt(0x21, r);
    return Result{!r.CF(), r.AX};
}

// Function 40h: writes `size` bytes from the program's own memory to `handle`.
Result WriteHandle(uint16_t handle, const char* text, uint16_t size);
// Writes a NUL-terminated text to standard output.
void WriteStdout(const char* text);

// Function 30h: major version in the low byte, minor in the high byte.
uint16_t Version();
// Function 62h.
uint16_t CurrentPsp();

// Functions 48h, 49h, 4Ah.
Result Allocate(uint16_t paragraphs);
Result Free(uint16_t segment);
Result Resize(uint16_t segment, uint16_t paragraphs);

// The command tail of the running program (PSP 80h) copied into `out` with a NUL; at most
// `room` - 1 characters.
void CommandTail(char* out, uint16_t room);

}  // namespace ku::dos_calls
