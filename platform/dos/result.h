#pragma once
// The result of a step of the kernel: a value, or the DOS error that stopped it (DosError::None
// from Error() when it succeeded).

#include "platform/dos/errors.h"
#include "program_interface/result.h"

namespace pc::dos {

template <class T>
using DosResult = Result<T, DosError>;

}  // namespace pc::dos
