#pragma once
// The command interpreter's critical-error state: its INT 24h handler, which asks DOS's "Abort,
// Retry, Fail?" on the console, and what the user answered during the current command. Owns
// nothing but the INT 24h hook and these flags.

#include <stdint.h>

#include "program_interface/program_api.h"

namespace ku::shell {

class CriticalErrors {
public:
    void Install(uint16_t shell_psp);

    // A new command starts with neither answer given.
    void BeginCommand() { failed_ = aborted_ = false; }
    // The user failed a call during the current command (its question was the message), or
    // aborted, which ends the command.
    bool Failed() const { return failed_; }
    bool Aborted() const { return aborted_; }

private:
    static pc::HandlerResult OnCriticalError(void* self, pc::Regs& regs);

    pc::HookRecord hook_;
    uint16_t shell_psp_ = 0;
    bool failed_ = false;
    bool aborted_ = false;
};

}  // namespace ku::shell
