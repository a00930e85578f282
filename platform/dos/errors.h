#pragma once
// The kernel's name for the DOS error codes; the list itself is shared with the programs.

#include "platform/dos_error.h"

namespace pc::dos {

using pc::DosError;

}  // namespace pc::dos
