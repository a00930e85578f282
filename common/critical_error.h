#pragma once
// The interactive programs' critical-error handler on INT 24h. It never talks to the user: it
// records the error, chooses the question the program asks afterwards, and tells DOS to fail
// the call. Runs inside DOS, so it calls neither DOS nor the BIOS and touches only its own
// fields.

#include <stdint.h>

#include "program_interface/program_api.h"

namespace ku {

class CriticalErrorHandler {
public:
    // Hooks INT 24h for the rest of the run; DOS puts the previous handler back when the
    // program ends.
    void Install();

    // The question for a DOS critical-error code (0 to 15), as the handler chooses it.
    void Choose(uint8_t code);

    uint16_t CritErrorFlag = 0;
    uint16_t CritErrorCode = 0;
    const char* CritErrorMessage = nullptr;

private:
    static pc::HandlerResult OnCriticalError(void* self, pc::Regs& regs);

    pc::HookRecord hook_;
    char message_[80] = {};
};

}  // namespace ku
