#pragma once
// MEM, a DOS program on Z:: how much conventional memory there is and how much is free; with /C
// every program in memory by name with what it holds (its blocks, headers included), and each
// free area. Walks the memory block chain from DOS's list of lists; changes nothing.

#include <stdint.h>

#include "common/dos_api.h"
#include "program_interface/program_api.h"

namespace ku::shell {

constexpr pc::ProgramLayout MemLayout{0x1000, ku::dos::area::CallBytes, 0x0100, 0x0800};

class MemProgram : public pc::Program {
public:
    uint8_t Main() override;
};

}  // namespace ku::shell
