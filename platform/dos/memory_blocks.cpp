#include "platform/dos/memory_blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "program_interface/layouts.h"

namespace pc::dos {

BlockInfo MemoryBlocks::Read(uint16_t header) const {
    auto h = memory_.ReadStruct<MemoryBlockHeader>(FarPtr(header, 0));
    BlockInfo info{header, h.Type, h.Owner, h.Size, std::string(h.Name, strnlen(h.Name, 8))};
    return info;
}

void MemoryBlocks::Write(const BlockInfo& block) {
    MemoryBlockHeader h{};
    h.Type = block.Type;
    h.Owner = block.Owner;
    h.Size = block.Size;
    std::memcpy(h.Name, block.Name.data(), std::min<size_t>(8, block.Name.size()));
    memory_.WriteStruct(FarPtr(block.Header, 0), h);
}

void MemoryBlocks::Init(uint16_t first_header, uint16_t end_segment) {
    first_header_ = first_header;
    end_segment_ = end_segment;
    Write(BlockInfo{first_header, block::Last, block::FreeOwner, uint16_t(end_segment - first_header - 1), ""});
}

std::optional<std::vector<BlockInfo>> MemoryBlocks::Walk() const {
    std::vector<BlockInfo> chain;
    uint32_t header = first_header_;
    for (;;) {
        if (header >= end_segment_) return std::nullopt;
        BlockInfo b = Read(uint16_t(header));
        if (b.Type != block::Middle && b.Type != block::Last) return std::nullopt;
        uint32_t next = header + b.Size + 1;
        if (next > end_segment_) return std::nullopt;
        chain.push_back(b);
        if (b.Type == block::Last) return chain;
        header = next;
    }
}

bool MemoryBlocks::Coalesce() {
    auto chain = Walk();
    if (!chain) return false;
    for (size_t i = 0; i < chain->size();) {
        BlockInfo& b = (*chain)[i];
        if (b.Owner == block::FreeOwner && i + 1 < chain->size() && (*chain)[i + 1].Owner == block::FreeOwner) {
            BlockInfo& next = (*chain)[i + 1];
            b.Size = uint16_t(b.Size + next.Size + 1);
            b.Type = next.Type;
            Write(b);
            chain->erase(chain->begin() + long(i) + 1);
            continue;
        }
        ++i;
    }
    return true;
}

std::optional<BlockInfo> MemoryBlocks::Find(uint16_t segment) const {
    auto chain = Walk();
    if (!chain) return std::nullopt;
    for (const BlockInfo& b : *chain)
        if (b.Segment() == segment) return b;
    return std::nullopt;
}

void MemoryBlocks::Forget(uint16_t segment, uint16_t paragraphs) {
    // Code that lived in memory given back is gone: a vector still pointing there faults.
    uint32_t begin = uint32_t(segment) * 16;
    interrupts_.UnbindRange(begin, begin + uint32_t(paragraphs) * 16);
}

DosResult<uint16_t> MemoryBlocks::Allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
    largest = 0;
    if (!Coalesce()) return DosError::ArenaTrashed;
    auto chain = Walk();
    for (const BlockInfo& b : *chain) {
        if (b.Owner != block::FreeOwner) continue;
        if (b.Size < paragraphs) {
            largest = std::max(largest, b.Size);
            continue;
        }
        BlockInfo taken = b;
        if (b.Size > paragraphs) {
            BlockInfo rest{uint16_t(b.Header + paragraphs + 1), b.Type, block::FreeOwner,
                           uint16_t(b.Size - paragraphs - 1), ""};
            Write(rest);
            taken.Type = block::Middle;
        }
        taken.Size = paragraphs;
        taken.Owner = owner;
        taken.Name.clear();
        Write(taken);
        memory_.Fill(FarPtr(taken.Segment(), 0), 0, uint32_t(paragraphs) * 16);
        return taken.Segment();
    }
    return DosError::InsufficientMemory;
}

DosResult<void> MemoryBlocks::Free(uint16_t segment) {
    if (!Walk()) return DosError::ArenaTrashed;
    auto b = Find(segment);
    // A block that is already free counts as an invalid address: freeing it twice is a fault of
    // the caller, never a change to the chain.
    if (!b || b->Owner == block::FreeOwner) return DosError::InvalidBlock;
    Forget(b->Segment(), b->Size);
    b->Owner = block::FreeOwner;
    b->Name.clear();
    Write(*b);
    return {};
}

DosResult<void> MemoryBlocks::Resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
    largest = 0;
    if (!Coalesce()) return DosError::ArenaTrashed;
    auto b = Find(segment);
    if (!b || b->Owner == block::FreeOwner) return DosError::InvalidBlock;
    auto chain = *Walk();
    std::optional<BlockInfo> next;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        if (chain[i].Header == b->Header) next = chain[i + 1];
    uint32_t available = b->Size;
    if (next && next->Owner == block::FreeOwner) available += next->Size + 1u;
    if (paragraphs > available) {
        largest = uint16_t(available);
        return DosError::InsufficientMemory;
    }
    if (paragraphs == b->Size) return {};
    // Grow over the free successor or shrink, leaving the remainder free.
    uint8_t tail_type = (next && next->Owner == block::FreeOwner) ? next->Type : b->Type;
    uint32_t end = uint32_t(b->Header) + 1 + available;
    if (paragraphs < b->Size) Forget(uint16_t(b->Segment() + paragraphs), uint16_t(b->Size - paragraphs));
    b->Size = paragraphs;
    uint32_t rest_header = uint32_t(b->Segment()) + paragraphs;
    if (rest_header < end) {
        b->Type = block::Middle;
        Write(BlockInfo{uint16_t(rest_header), tail_type, block::FreeOwner, uint16_t(end - rest_header - 1), ""});
    } else {
        b->Type = tail_type;
    }
    Write(*b);
    Coalesce();
    return {};
}

void MemoryBlocks::FreeOwnedBy(uint16_t owner) {
    auto chain = Walk();
    if (!chain) return;
    for (BlockInfo b : *chain) {
        if (b.Owner != owner) continue;
        Forget(b.Segment(), b.Size);
        b.Owner = block::FreeOwner;
        b.Name.clear();
        Write(b);
    }
    Coalesce();
}

void MemoryBlocks::SetOwner(uint16_t segment, uint16_t owner) {
    memory_.Write16(FarPtr(uint16_t(segment - 1), 1), owner);
}

void MemoryBlocks::SetName(uint16_t segment, const std::string& name) {
    char field[8] = {};
    std::memcpy(field, name.data(), std::min<size_t>(8, name.size()));
    memory_.WriteBlock(FarPtr(uint16_t(segment - 1), 8), field, 8);
}

void MemoryBlocks::AllocateMemory(Dos& dos, Regs& r) {
    uint16_t largest = 0;
    auto segment = Allocate(r.BX, dos.CurrentPsp(), largest);
    if (!segment.Ok()) {
        Dos::Fail(r, segment.Error());
        r.BX = largest;
        return;
    }
    r.AX = segment.Value();
    Dos::Succeed(r);
}

void MemoryBlocks::FreeMemory(Dos&, Regs& r) { Dos::Finish(r, Free(r.ES)); }

void MemoryBlocks::ResizeMemory(Dos&, Regs& r) {
    uint16_t largest = 0;
    auto resized = Resize(r.ES, r.BX, largest);
    if (!resized.Ok()) {
        Dos::Fail(r, resized.Error());
        r.BX = largest;
        return;
    }
    Dos::Succeed(r);
}

}  // namespace pc::dos
