#pragma once
// HELP, a DOS program on Z:: the commands of the system with one line each, and `HELP command`,
// which has COMMAND.COM run `command /?`, so that internal commands and programs answer alike.
// Freestanding; sees the PC through the program interface and the DOS calls of common/.

#include <stdint.h>

#include "common/dos_api.h"
#include "program_interface/program_api.h"

namespace ku::shell {

constexpr pc::ProgramLayout HelpLayout{0x1000, ku::dos::area::CallBytes, 0x0100, 0x0800};

class HelpProgram : public pc::Program {
public:
    uint8_t Main() override;
};

}  // namespace ku::shell
