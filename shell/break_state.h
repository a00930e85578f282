#pragma once
// The command interpreter's Ctrl+C and Ctrl+Break state: its INT 23h handler, the break it has
// acted on and not yet dealt with, and the key reads that a break can end. Owns nothing but the
// INT 23h hook and these flags.

#include <stddef.h>
#include <stdint.h>

#include "program_interface/program_api.h"

namespace ku::shell {

// Is the program running now the interpreter with PSP `shell_psp`, rather than one it started?
// Uses only a call that DOS allows inside INT 23h and INT 24h.
bool CallerIsShell(uint16_t shell_psp);

class BreakState {
public:
    void Install(uint16_t shell_psp);

    // A Ctrl+C was acted on and the shell has not dealt with it yet; its output is dropped.
    bool Pending() const { return pending_; }
    void Clear() { pending_ = false; }

    // The shell's key reads: after a break they give an empty line and key 0.
    void ReadInputLine(char* out, size_t room);
    uint8_t ReadInputKey();
    // Lets DOS look for a break, as it does on every console call.
    static void CheckBreak();

private:
    static pc::HandlerResult OnBreak(void* self, pc::Regs& regs);

    pc::HookRecord hook_;
    uint16_t shell_psp_ = 0;
    bool pending_ = false;
    bool waiting_for_key_ = false;
};

}  // namespace ku::shell
