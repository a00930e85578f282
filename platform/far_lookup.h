#pragma once
// The far lookup of the program interface (pc::FindFar) on the simulated PC; reads the PC's
// memory and writes none. A program that looks keys up in one table again and again (the
// monitor, at every open) would compare the same unchanged records every time; here a table
// looked up twice with nothing written into its compared fields in between is indexed by their
// first 8 bytes, and the index answers until a write touches one of them or real code runs (the
// memory's watch, which sees both). The answer is the scan's in every case: the first matching
// record of those asked about.

#include <cstdint>
#include <vector>

#include "platform/memory.h"

namespace pc {

class FarLookups {
public:
    explicit FarLookups(Memory& memory) : memory_(memory) {}

    // pc::FindFar: the index of the first of `count` records, `stride` bytes apart from `first`
    // on, whose first `size` bytes are those at `key`; `count` when none is.
    uint16_t Find(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size);

    // The compare of every record, offsets wrapping inside the segment.
    uint16_t Scan(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size) const;

private:
    // Fewer records are compared as fast as they are looked up; the build that checks every
    // answer indexes from two on, so that every test with a table of two or more exercises it.
    static constexpr bool Checked = KU_LOOKUP_CHECKS != 0;
    static constexpr uint16_t IndexedFrom = Checked ? 2 : 32;

    // One head of the table: the records with these first bytes, in order, by `Next`.
    struct Bucket {
        uint64_t Head = 0;
        int32_t First = -1;
        int32_t Last = -1;
    };

    bool Covers(uint32_t first, uint16_t stride, uint16_t size) const;
    // Indexes the first `records` records of the watched pattern.
    void Build(uint32_t records);
    void Add(uint32_t record);
    // Puts a record into its head's bucket, at the end of its chain.
    void Place(uint32_t record);
    Bucket& BucketOf(uint64_t head);
    uint64_t HeadAt(uint32_t linear) const;
    uint16_t Lookup(uint32_t from, uint16_t count, const uint8_t* key, uint16_t size);

    Memory& memory_;
    // The pattern the memory watches; indexed once it has been asked about twice.
    bool indexed_ = false;
    uint32_t first_ = 0;
    uint16_t stride_ = 0;
    uint16_t size_ = 0;
    uint64_t mask_ = 0;
    uint32_t records_ = 0;  // indexed so far
    std::vector<Bucket> buckets_;  // open addressing, a power of two, at most half full
    std::vector<int32_t> next_;    // per record: the next one of the same head, or -1
};

}  // namespace pc
