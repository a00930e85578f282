#pragma once
// The command interpreter's own places in its transfer area, after those of the DOS calls
// (common/dos_api.h): the text of its messages and the file buffer of COPY, TYPE and batch lines.

#include <stdint.h>

#include "common/dos_api.h"

namespace ku::shell {

namespace area {
using namespace ku::dos::area;
constexpr uint16_t Output = ku::dos::area::CallBytes;  // 192 bytes: text for 40h
constexpr uint16_t OutputBytes = 192;
constexpr uint16_t Buffer = Output + OutputBytes;      // file data for COPY, TYPE and batch lines
constexpr uint16_t BufferBytes = 0x1000;
constexpr uint16_t Bytes = Buffer + BufferBytes;       // size the program's layout must give
}  // namespace area

using ku::dos::At;
using ku::dos::Status;

}  // namespace ku::shell
