#pragma once
// The image of a real program file as exec loads it: a .COM is its bytes, loaded at PSP:0100h;
// an MZ .EXE is its header (sizes, minimum and maximum allocation, SS:SP, CS:IP), its load
// module and its relocations, each checked against the file, so a header that lies gives DOS's
// error for the exec and never a load outside the image.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dos/result.h"
#include "platform/memory.h"

namespace pc::dos {

struct ProgramImage {
    bool Exe = false;
    std::string_view Module;  // the bytes loaded: a view into the file
    // Paragraphs the program needs beyond its PSP and module, and those it would take at most.
    uint16_t MinParagraphs = 0;
    uint16_t MaxParagraphs = 0;
    // Relative to the load segment (an .EXE's start segment; a .COM's PSP).
    uint16_t StackSegment = 0, StackPointer = 0;
    uint16_t CodeSegment = 0, InstructionPointer = 0;
    // Segment:offset of every word the load segment is added to, relative to the load segment.
    std::vector<FarPtr> Relocations;

    uint16_t ModuleParagraphs() const { return uint16_t((Module.size() + 15) / 16); }
};

// An MZ .EXE ("MZ" or "ZM" first); anything else is a .COM image.
bool IsExe(std::string_view file);

// The largest .COM: its image and the word of stack DOS pushes fit in the PSP's segment.
constexpr uint32_t MaxComBytes = 0x10000 - 0x100 - 2;

// Reads `file` as a program image: BadFormat for an MZ header that does not fit the file (a
// module, header or relocation table past its end, a relocation outside the module),
// InsufficientMemory for a .COM too big for its segment.
DosResult<ProgramImage> ReadProgramImage(std::string_view file);

// Writes the module at `load_segment` and adds `relocation_factor` to every relocated word.
void LoadProgramImage(Memory& memory, const ProgramImage& image, uint16_t load_segment, uint16_t relocation_factor);

}  // namespace pc::dos
