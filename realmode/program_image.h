#pragma once
// What a real-mode executable tells the runtime about itself: its program object and the
// transfer and data areas of its image. Each executable's entry file defines `Image`; the runtime
// (program_api_realmode.cpp) runs the program and answers TransferArea and DataArea from it.

#include <stdint.h>

#include "program_interface/program_api.h"

namespace pc::realmode {

struct ProgramImage {
    Program* TheProgram;
    uint8_t* Transfer;  // in the data segment, as large as the program's layout asks
    uint8_t* Data;
};

extern const ProgramImage Image;


// The byte the start-up code fills the unused stack with, so that its deepest use can be read.
constexpr uint8_t StackFill = 0xA5;

}  // namespace pc::realmode

// The text the start-up code writes with DOS function 09h, ended by '$', when the processor is
// older than a 386; each executable's entry file defines it with its own program name.
extern "C" const char ku_cpu_message[];
