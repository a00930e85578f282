#pragma once
// The filters that come with the command interpreter, each a DOS program of its own on Z::
// MORE (a screen at a time), FIND (lines with a text) and SORT (lines in order). They read
// standard input, or files, and write standard output, so they work in pipes and with < and >.
// Freestanding; they see the PC through the program interface and the DOS calls of common/.

#include <stddef.h>
#include <stdint.h>

#include "common/dos_api.h"
#include "program_interface/program_api.h"

namespace ku::shell {

// The filters' places in their transfer area, after those of the DOS calls.
namespace filter_area {
constexpr uint16_t Input = ku::dos::area::CallBytes;  // bytes read from the input file
constexpr uint16_t InputBytes = 0x400;
constexpr uint16_t Bytes = Input + InputBytes;
}  // namespace filter_area

constexpr pc::ProgramLayout FilterLayout{0x1000, filter_area::Bytes, 0x0100, 0x0800};

// The lines of a file (standard input by default), read through the transfer area: CR LF, LF or
// CR end a line, a Ctrl+Z ends the text, a line longer than the room is cut into pieces.
class LineInput {
public:
    static constexpr size_t Room = 256;

    explicit LineInput(uint16_t handle) : handle_(handle) {}
    // The next line without its end, NUL-terminated; false at the end of the text.
    bool Next(char (&line)[Room], size_t& length);

private:
    bool Fill();

    uint16_t handle_;
    uint16_t size_ = 0;
    uint16_t at_ = 0;
    bool ended_ = false;
    bool skip_lf_ = false;
};

// Writes a line and CR LF to standard output.
void WriteOutLine(const char* text, size_t length);

class MoreProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class FindProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class SortProgram : public pc::Program {
public:
    uint8_t Main() override;
};

}  // namespace ku::shell
