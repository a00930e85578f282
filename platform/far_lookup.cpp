#include "platform/far_lookup.h"

#include <cstring>
#include <string>

#include "platform/interrupts.h"

namespace pc {

namespace {
uint64_t Word(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

uint64_t MaskOf(uint32_t head_bytes) { return head_bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * head_bytes)) - 1; }
}  // namespace

uint16_t FarLookups::Find(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size) {
    // Indexed: enough records, fields that do not overlap, none passing the segment's end, and no
    // run of real code under way (a lookup from inside one compares: the run writes unseen).
    bool indexable = count >= IndexedFrom && size > 0 && stride >= size &&
                     uint32_t(first.Offset) + uint32_t(count - 1) * stride + size <= 0x10000u &&
                     !memory_.ForeignWritesUnderway();
    if (!indexable) return Scan(first, count, stride, key, size);

    uint32_t linear = first.Linear();
    if (memory_.WatchIntact() && Covers(linear, stride, size)) {
        uint32_t from = (linear - first_) / stride_;
        uint32_t records = from + count;
        if (!indexed_) Build(records);
        else if (records > records_ && memory_.ExtendWatch(records))
            while (records_ < records) Add(records_);
        if (indexed_ && records_ >= records) {
            uint16_t found = Lookup(from, count, static_cast<const uint8_t*>(key), size);
            if (Checked && found != Scan(first, count, stride, key, size))
                throw MachineFault("the far lookup's index answered " + std::to_string(found) + " where the scan answers " +
                                   std::to_string(Scan(first, count, stride, key, size)));
            return found;
        }
    }
    // First asked about, or written since: compared record by record, and watched, to be indexed
    // when it is asked about again unchanged.
    uint16_t found = Scan(first, count, stride, key, size);
    indexed_ = false;
    if (memory_.Watch(Memory::FieldPattern{linear, stride, size, count})) {
        first_ = linear;
        stride_ = stride;
        size_ = size;
    }
    return found;
}

bool FarLookups::Covers(uint32_t first, uint16_t stride, uint16_t size) const {
    const Memory::FieldPattern& watched = memory_.Watched();
    return watched.First == first_ && watched.Stride == stride_ && stride == stride_ && size == size_ &&
           first >= first_ && (first - first_) % stride_ == 0;
}

void FarLookups::Build(uint32_t records) {
    indexed_ = false;
    if (records > memory_.Watched().Count && !memory_.ExtendWatch(records)) return;
    mask_ = MaskOf(size_);
    size_t slots = 64;
    while (slots < size_t(records) * 2) slots *= 2;
    buckets_.assign(slots, Bucket{});
    next_.clear();
    next_.reserve(records);
    records_ = 0;
    indexed_ = true;
    while (records_ < records) Add(records_);
}

void FarLookups::Add(uint32_t record) {
    if (size_t(record + 1) * 2 > buckets_.size()) {
        // More than half full: the heads spread over twice the room; the chains stay as they are.
        buckets_.assign(buckets_.size() * 2, Bucket{});
        for (uint32_t k = 0; k < record; ++k) Place(k);
    }
    next_.push_back(-1);
    Place(record);
    records_ = record + 1;
}

void FarLookups::Place(uint32_t record) {
    uint64_t head = HeadAt(first_ + record * stride_);
    Bucket& bucket = BucketOf(head);
    if (bucket.First < 0) {
        bucket.Head = head;
        bucket.First = int32_t(record);
    } else if (bucket.Last < int32_t(record)) {
        next_[size_t(bucket.Last)] = int32_t(record);
    }
    bucket.Last = int32_t(record);
}

FarLookups::Bucket& FarLookups::BucketOf(uint64_t head) {
    size_t mask = buckets_.size() - 1;
    size_t at = size_t((head * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (buckets_[at].First >= 0 && buckets_[at].Head != head) at = (at + 1) & mask;
    return buckets_[at];
}

uint64_t FarLookups::HeadAt(uint32_t linear) const { return Word(memory_.Raw() + linear) & mask_; }

uint16_t FarLookups::Lookup(uint32_t from, uint16_t count, const uint8_t* key, uint16_t size) {
    uint32_t head_bytes = size < 8 ? size : 8;
    uint64_t head = 0;
    std::memcpy(&head, key, head_bytes);
    const Bucket& bucket = BucketOf(head);
    int32_t record = bucket.First;
    while (record >= 0 && uint32_t(record) < from) record = next_[size_t(record)];
    const uint8_t* raw = memory_.Raw();
    for (; record >= 0 && uint32_t(record) < from + count; record = next_[size_t(record)]) {
        const uint8_t* at = raw + first_ + uint32_t(record) * stride_;
        if (std::memcmp(at + head_bytes, key + head_bytes, size - head_bytes) == 0) return uint16_t(uint32_t(record) - from);
    }
    return count;
}

uint16_t FarLookups::Scan(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size) const {
    const uint8_t* segment = memory_.Raw() + uint32_t(first.Segment) * 16;
    const auto* wanted = static_cast<const uint8_t*>(key);
    // The first 8 bytes of a record are compared as one word: most records differ there. A
    // word read near the segment's end stays inside the mapped memory, which goes on past it.
    uint32_t head_bytes = size < 8 ? size : 8;
    uint64_t head = 0;
    std::memcpy(&head, wanted, head_bytes);
    uint64_t mask = MaskOf(head_bytes);
    uint32_t whole = size > 8 ? size : 8;
    auto matches = [&](uint16_t offset) {
        if (offset + whole <= 0x10000u)
            return (Word(segment + offset) & mask) == head &&
                   std::memcmp(segment + offset + head_bytes, wanted + head_bytes, size - head_bytes) == 0;
        // A record that passes the end of the segment goes on at its start.
        uint16_t k = 0;
        while (k < size && segment[uint16_t(offset + k)] == wanted[k]) ++k;
        return k == size;
    };

    uint16_t i = 0;
    uint32_t offset = first.Offset;
    // The records that lie wholly before the segment's end are passed over four at a time, each
    // a load, a compare and a branch that is not taken; the first whose head matches, and any
    // record that wraps, are left to the careful compare below.
    if (stride > 0) {
        uint32_t room = 0x10000u - offset;
        uint32_t fit = room >= whole ? (room - whole) / stride + 1 : 0;
        uint32_t before_end = fit < count ? fit : count;
        const uint8_t* at = segment + offset;
        auto differs = [&](const uint8_t* record) { return (Word(record) & mask) != head; };
        while (i + 4u <= before_end && differs(at) && differs(at + stride) && differs(at + 2 * stride) &&
               differs(at + 3 * stride)) {
            i = uint16_t(i + 4);
            at += 4u * stride;
        }
        offset += uint32_t(i) * stride;
    }
    for (; i < count; ++i, offset += stride)
        if (matches(uint16_t(offset))) return i;
    return count;
}

}  // namespace pc
