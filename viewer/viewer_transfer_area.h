#pragma once
// The viewer's own places in its transfer area, after those of the DOS calls (common/dos_api.h):
// the line reader's file buffer.

#include <stdint.h>

#include "common/dos_api.h"
#include "common/line_reader.h"

namespace ku::viewer::area {

constexpr uint16_t LineBuffer = ku::dos::area::CallBytes;  // the line reader's 2,048 bytes
constexpr uint16_t Bytes = LineBuffer + LineReader::BufferBytes;

}  // namespace ku::viewer::area
