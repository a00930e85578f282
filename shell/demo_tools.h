#pragma once
// A DOS utility of the demo disk (C:\DOS): FORMAT, which reports on a diskette without erasing it
// and names the commands that do, and refuses a fixed disk. A DOS program like the others;
// freestanding.

#include <stdint.h>

#include "program_interface/program_api.h"
#include "shell/filters.h"

namespace ku::shell {

constexpr pc::ProgramLayout DemoToolLayout = FilterLayout;

class FormatProgram : public pc::Program {
public:
    uint8_t Main() override;
};

}  // namespace ku::shell
