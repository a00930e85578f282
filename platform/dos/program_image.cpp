#include "platform/dos/program_image.h"

namespace pc::dos {

namespace {
uint16_t Word(std::string_view bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

// The MZ header's words, by offset.
namespace mz {
constexpr size_t LastPageBytes = 0x02;
constexpr size_t Pages = 0x04;
constexpr size_t RelocationCount = 0x06;
constexpr size_t HeaderParagraphs = 0x08;
constexpr size_t MinAlloc = 0x0A;
constexpr size_t MaxAlloc = 0x0C;
constexpr size_t InitialSs = 0x0E;
constexpr size_t InitialSp = 0x10;
constexpr size_t InitialIp = 0x14;
constexpr size_t InitialCs = 0x16;
constexpr size_t RelocationTable = 0x18;
constexpr size_t FixedBytes = 0x1C;
}  // namespace mz

DosResult<ProgramImage> ReadExe(std::string_view file) {
    if (file.size() < mz::FixedBytes) return DosError::BadFormat;
    ProgramImage image;
    image.Exe = true;
    uint32_t pages = Word(file, mz::Pages);
    uint32_t last = Word(file, mz::LastPageBytes);
    uint32_t header = uint32_t(Word(file, mz::HeaderParagraphs)) * 16;
    if (pages == 0 || last >= 512) return DosError::BadFormat;
    uint32_t total = pages * 512 - (last != 0 ? 512 - last : 0);
    // A file shorter than its header says is loaded as far as it goes, as DOS does.
    if (total > file.size()) total = uint32_t(file.size());
    if (header < mz::FixedBytes || header >= total) return DosError::BadFormat;
    image.Module = file.substr(header, total - header);
    if (image.Module.size() > 0xA0000) return DosError::InsufficientMemory;
    image.MinParagraphs = Word(file, mz::MinAlloc);
    image.MaxParagraphs = Word(file, mz::MaxAlloc);
    image.StackSegment = Word(file, mz::InitialSs);
    image.StackPointer = Word(file, mz::InitialSp);
    image.CodeSegment = Word(file, mz::InitialCs);
    image.InstructionPointer = Word(file, mz::InitialIp);
    uint32_t count = Word(file, mz::RelocationCount);
    uint32_t table = Word(file, mz::RelocationTable);
    if (count > 0 && (table < mz::FixedBytes || table + count * 4 > header)) return DosError::BadFormat;
    image.Relocations.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        FarPtr at(Word(file, table + i * 4 + 2), Word(file, table + i * 4));
        if (at.Linear() + 2 > image.Module.size()) return DosError::BadFormat;
        image.Relocations.push_back(at);
    }
    return image;
}
}  // namespace

bool IsExe(std::string_view file) {
    return file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
}

DosResult<ProgramImage> ReadProgramImage(std::string_view file) {
    if (IsExe(file)) return ReadExe(file);
    if (file.size() > MaxComBytes) return DosError::InsufficientMemory;
    ProgramImage image;
    image.Module = file;
    // A .COM takes the largest block and wants its whole segment.
    image.MinParagraphs = 0;
    image.MaxParagraphs = 0xFFFF;
    image.CodeSegment = image.StackSegment = uint16_t(-0x10);  // the PSP, one segment below the module
    image.InstructionPointer = 0x100;
    image.StackPointer = 0xFFFE;
    return image;
}

void LoadProgramImage(Memory& memory, const ProgramImage& image, uint16_t load_segment, uint16_t relocation_factor) {
    // The module may pass 64 KB: it is written a segment at a time.
    uint32_t done = 0;
    while (done < image.Module.size()) {
        uint32_t run = std::min<uint32_t>(uint32_t(image.Module.size()) - done, 0x8000);
        memory.WriteBlock(FarPtr(uint16_t(load_segment + done / 16), 0), image.Module.data() + done, run);
        done += run;
    }
    for (FarPtr at : image.Relocations) {
        FarPtr word(uint16_t(load_segment + at.Segment), at.Offset);
        memory.Write16(word, uint16_t(memory.Read16(word) + relocation_factor));
    }
}

}  // namespace pc::dos
