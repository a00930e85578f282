#pragma once
// The text being edited: a gap buffer in a DOS memory block of its own, taken with function 48h
// and given back at the end. Lines end with a single LF inside the buffer; the file's CR LF is
// made and unmade by the file piece. Positions count bytes of text from 0, never the gap. Knows
// nothing of the screen or of files.

#include <stdint.h>

#include "program_interface/program_api.h"

namespace ku::editor {

constexpr uint8_t LineFeed = 0x0A;

class TextBuffer {
public:
    // Takes `capacity` bytes (at most 65520) from DOS; false when DOS has no block that large.
    bool Allocate(uint16_t capacity);
    void Release();

    uint16_t Capacity() const { return capacity_; }
    uint16_t Length() const { return uint16_t(capacity_ - (gap_end_ - gap_start_)); }
    uint16_t Room() const { return uint16_t(gap_end_ - gap_start_); }
    void Clear();

    uint8_t At(uint16_t pos) const;
    // Copies `count` bytes of text from `pos` on into `out`.
    void CopyOut(uint16_t pos, uint8_t* out, uint16_t count) const;
    // False, with nothing changed, when the bytes do not fit.
    bool Insert(uint16_t pos, const uint8_t* bytes, uint16_t count);
    void Erase(uint16_t pos, uint16_t count);

    // The start of the line that holds `pos`; its end (the LF, or Length() on the last line); the
    // start of the next line (Length() when there is none), and of the one before (0 for the first).
    uint16_t LineStart(uint16_t pos) const;
    uint16_t LineEnd(uint16_t pos) const;
    uint16_t NextLineStart(uint16_t start) const;
    uint16_t PreviousLineStart(uint16_t start) const;
    // How many LFs lie before `pos`: the line number of `pos`, counted from 0.
    uint16_t LineNumberOf(uint16_t pos) const;

    // Loading a file: the text placed at the buffer's end, read by DOS straight into the gap.
    pc::FarPtr AppendPlace() const { return pc::FarPtr(segment_, gap_start_); }
    void Appended(uint16_t count);
    // Drops every CR that stands before an LF and, when the text ends with it, the Ctrl+Z that
    // DOS text files may carry after their last line.
    void UnmakeDosLineEnds();

private:
    pc::FarPtr Physical(uint16_t pos) const;
    void MoveGap(uint16_t pos);

    uint16_t segment_ = 0;
    uint16_t capacity_ = 0;
    // Invariant: gap_start_ <= gap_end_ <= capacity_; text lies in [0, gap_start_) and
    // [gap_end_, capacity_).
    uint16_t gap_start_ = 0;
    uint16_t gap_end_ = 0;
};

}  // namespace ku::editor
