#pragma once
// Redirection of a command's standard input and output to files (<, >, >>): the standard handles
// saved while it is in force and given back afterwards. Owns only the saved handles.

#include <stdint.h>

#include "shell/line_parser.h"
#include "shell/output_writer.h"

namespace ku::shell {

class Redirection {
public:
    explicit Redirection(OutputWriter& out) : out_(out) {}

    // False, with DOS's message, when a file cannot be opened; nothing stays redirected then.
    bool Apply(const Redirections& r);
    void Undo();

private:
    OutputWriter& out_;
    // Standard handles saved while a redirection is in force (FFFFh = none).
    uint16_t saved_input_ = 0xFFFF;
    uint16_t saved_output_ = 0xFFFF;
};

}  // namespace ku::shell
