#pragma once
// DOS memory: the chain of memory block headers ('M'/'Z', owner, size) in conventional memory
// and the services 48h, 49h and 4Ah. Checks the chain on every walk, so a damaged chain gives
// DOS's error 7 instead of a walk through wild memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/errors.h"
#include "platform/dos/result.h"
#include "platform/interrupts.h"
#include "platform/memory.h"

namespace pc::dos {

class Dos;

struct BlockInfo {
    uint16_t Header;  // segment of the header; the block starts one paragraph later
    uint8_t Type;
    uint16_t Owner;
    uint16_t Size;
    std::string Name;
    uint16_t Segment() const { return uint16_t(Header + 1); }
};

class MemoryBlocks {
public:
    MemoryBlocks(Memory& memory, Interrupts& interrupts) : memory_(memory), interrupts_(interrupts) {}

    // One free block from `first_header` up to `end_segment`.
    void Init(uint16_t first_header, uint16_t end_segment);
    // INT 21h services (service_table.cpp).
    void AllocateMemory(Dos& dos, Regs& r);  // 48h
    void FreeMemory(Dos& dos, Regs& r);      // 49h
    void ResizeMemory(Dos& dos, Regs& r);    // 4Ah

    // 48h: first fit, the segment of the block. On failure, `largest` is the largest free block.
    DosResult<uint16_t> Allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest);
    // 49h
    DosResult<void> Free(uint16_t segment);
    // 4Ah. On failure, `largest` is the most the block can grow to.
    DosResult<void> Resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
    // Frees every block owned by `owner`.
    void FreeOwnedBy(uint16_t owner);
    void SetOwner(uint16_t segment, uint16_t owner);
    void SetName(uint16_t segment, const std::string& name);

    // The chain as it stands, or nothing when it is damaged.
    std::optional<std::vector<BlockInfo>> Walk() const;
    uint16_t FirstHeader() const { return first_header_; }

private:
    BlockInfo Read(uint16_t header) const;
    void Write(const BlockInfo& block);
    // Joins runs of free blocks; false when the chain is damaged.
    bool Coalesce();
    // The block that starts at `segment`, if the chain holds one.
    std::optional<BlockInfo> Find(uint16_t segment) const;
    void Forget(uint16_t segment, uint16_t paragraphs);

    Memory& memory_;
    Interrupts& interrupts_;
    uint16_t first_header_ = 0;
    uint16_t end_segment_ = 0;
};

}  // namespace pc::dos
