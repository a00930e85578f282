#pragma once
// The buffered line reader of every text file the interactive programs read (the configuration
// file, the saved directory, the help file and the manual): 2,048 bytes of a file at a time in a
// buffer of guest memory, lines ended by CR LF, by LF alone or by Ctrl+Z, each cut to the
// caller's longest length. Reads and moves the file pointer only through DOS, inside the
// toolkit's disk bracket.

#include <stdint.h>

#include "common/toolkit.h"
#include "program_interface/program_api.h"

namespace ku {

class LineReader {
public:
    static constexpr uint16_t BufferBytes = 2048;

    explicit LineReader(Toolkit& ui) : ui_(ui) {}

    // Before a file is opened: the buffer (BufferBytes of guest memory, for DOS to read into)
    // empty and the end-of-file flag clear.
    void Reset(pc::FarPtr buffer);

    // The next line of `handle` into `destination` (room for `longest` characters and a NUL),
    // without its line end: 1 when a line was delivered, 0 at the end of the file or after a disk
    // error that the user did not retry. A line longer than `longest` loses the character after
    // them and its rest comes back as the next line. After a retried critical error `message`,
    // when there is one, is written again on the message line.
    uint16_t ReadLine(uint16_t handle, char* destination, uint16_t longest, const char* message);

    // The number of characters of the last line delivered; a NUL byte inside the line counts,
    // so a caller can tell it from the line's end.
    uint16_t Length() const { return length_; }

private:
    uint8_t At(uint16_t index) const { return pc::Read8(buffer_ + index); }
    void Refill(uint16_t handle, const char* message);

    Toolkit& ui_;
    pc::FarPtr buffer_;
    uint16_t position_ = 0;     // next byte to scan; may stand one past count_ (below)
    uint16_t count_ = 0;        // bytes in the buffer
    uint16_t end_of_file_ = 0;  // a Ctrl+Z ended a line
    bool read_failed_ = false;
    uint16_t length_ = 0;
};

}  // namespace ku
