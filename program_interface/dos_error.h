#pragma once
// DOS error codes as INT 21h returns them in AX with CF set (MS-DOS Programmer's Reference). The
// one list of them: the kernel returns these and the programs test for them. Freestanding.

#include <stdint.h>

namespace pc {

enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    ArenaTrashed = 7,
    InsufficientMemory = 8,
    InvalidBlock = 9,
    BadEnvironment = 10,
    BadFormat = 11,
    InvalidAccess = 12,
    InvalidData = 13,
    InvalidDrive = 15,
    RemoveCurrentDirectory = 16,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtect = 19,
    UnknownUnit = 20,
    NotReady = 21,
    CrcError = 23,
    GeneralFailure = 31,
    SharingViolation = 32,
    FileExists = 80,
    CannotMake = 82,
    FailOnInt24 = 83,
};

}  // namespace pc
