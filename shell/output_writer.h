#pragma once
// The command interpreter's standard output: text written through DOS in blocks of the transfer
// area, nothing after a Ctrl+C, DOS's messages for its error codes, and the blank line DOS leaves
// between a command's output and the next prompt.

#include <stddef.h>
#include <stdint.h>

#include "common/dos_api.h"
#include "shell/break_state.h"
#include "shell/critical_state.h"

namespace ku::shell {

class OutputWriter {
public:
    OutputWriter(const BreakState& breaks, const CriticalErrors& critical) : breaks_(breaks), critical_(critical) {}

    void Write(const char* text);
    void Write(const char* text, size_t length);
    void WriteLine(const char* text);
    void NewLine();
    // DOS's message for `error`, none after a critical error, whose question was the message.
    void ErrorMessage(dos::DosError error);

    // A command ran since the last prompt: DOS leaves a blank line before the next one.
    void MarkCommandRan() { command_ran_ = true; }
    void ForgetCommandRan() { command_ran_ = false; }
    // Before a prompt: the blank line, if one is due.
    void StartPrompt();
    // After a Ctrl+C that came as a write of the shell began, DOS's "^C" line is followed by
    // that write's text: ends the line it left open, so that what follows starts a line.
    void EndCutLine();

private:
    const BreakState& breaks_;
    const CriticalErrors& critical_;
    bool command_ran_ = false;
    bool cut_line_ = false;
};

}  // namespace ku::shell
