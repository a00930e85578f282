#pragma once
// The INT 21h services of the kernel as one table: the function number, DOS's name for it, and
// the member function of the kernel module that does it. The dispatcher finds a call here;
// nothing else adds services.

#include <cstddef>
#include <cstdint>

#include "program_interface/program_api.h"

namespace pc::dos {

class Dos;

struct ServiceEntry {
    uint8_t Function;
    const char* Name;
    void (*Run)(Dos& dos, Regs& regs);
};

}  // namespace pc::dos
