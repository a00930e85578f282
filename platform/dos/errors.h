#pragma once
// The kernel's name for the DOS error codes; the list itself is shared with the programs.

#include "program_interface/dos_error.h"

namespace pc::dos {

using pc::DosError;

}  // namespace pc::dos
