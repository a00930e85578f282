#pragma once
// Two DOS utilities of the demo disk (C:\DOS): EDIT, a line editor that shows a text file and
// adds the lines typed to it, and FORMAT, which reports on a diskette without erasing it and
// names the commands that do, and refuses a fixed disk. DOS programs like the others; freestanding.

#include <stdint.h>

#include "program_interface/program_api.h"
#include "shell/filters.h"

namespace ku::shell {

constexpr pc::ProgramLayout DemoToolLayout = FilterLayout;

class EditProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class FormatProgram : public pc::Program {
public:
    uint8_t Main() override;
};

}  // namespace ku::shell
