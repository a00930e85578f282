/*
 * Records one file access in the resident table, either by merging it into the record with the
 * same key or by appending a new one. StoreAccess takes the table's address, count and capacity
 * from the header on each call, and FindEntry decides between the two ways. Nothing is cached
 * here: all state lives in guest memory, where other code may change the count.
 */
#include "monitor/directory_table.h"

#include "common/bytes.h"

namespace ku::monitor {

namespace {
pc::FarPtr Field(pc::FarPtr header, size_t offset) { return header + uint16_t(offset); }
}  // namespace

int FindEntry(pc::FarPtr table, uint16_t count, const DirEntry& record) {
    // Compared in place: the file name, which tells most records apart, finds the candidates;
    // the whole key decides.
    const uint8_t* key = reinterpret_cast<const uint8_t*>(&record) + EntryKeyOffset;
    uint16_t i = 0;
    while (i < count) {
        pc::FarPtr names = Field(table + uint16_t(i * resident::EntryBytes), offsetof(DirEntry, FileName));
        // The search starts at record i and its answer is relative to it, so it is added: from 3,
        // a hit two records on gives 5.
        i = uint16_t(i + pc::FindFar(names, uint16_t(count - i), resident::EntryBytes, record.FileName,
                                     sizeof record.FileName));
        if (i >= count) break;
        if (pc::EqualFar(table + uint16_t(i * resident::EntryBytes + EntryKeyOffset), key, sizeof(EntryKey)))
            return int(i);
        // Same file name but a different key: the search resumes behind this record.
        ++i;
    }
    return -1;
}

StoreOutcome StoreAccess(pc::FarPtr header, DirEntry& record, uint8_t flags) {
    pc::FarPtr table = pc::ReadFar(Field(header, offsetof(ResidentHeader, TablePointer)));
    uint16_t count = pc::Read16(Field(header, offsetof(ResidentHeader, EntryCount)));
    uint16_t capacity = pc::Read16(Field(header, offsetof(ResidentHeader, Capacity)));
    // The viewer may write EntryCount; never look or write past the table's block.
    if (count > capacity) count = capacity;

    int found = FindEntry(table, count, record);
    if (found >= 0) {
        pc::FarPtr at = table + uint16_t(uint16_t(found) * resident::EntryBytes);
        DirEntry old;
        // Only the part before the key is read, changed and written back; the matching key in the
        // table is not touched.
        pc::ReadBlock(at, &old, EntryKeyOffset);
        if (old.UsageCount < MaxUsageCount) old.UsageCount = uint16_t(old.UsageCount + 1);
        old.AccessFlags = uint8_t(old.AccessFlags | flags);
        old.AccessMonth = record.AccessMonth;
        old.AccessDay = record.AccessDay;
        old.AccessHour = record.AccessHour;
        old.AccessMinute = record.AccessMinute;
        CopyBytes(old.ProgramName, record.ProgramName, sizeof old.ProgramName);
        pc::WriteBlock(at, &old, EntryKeyOffset);
        return StoreOutcome::Updated;
    }
    // Tested after the lookup, so a full table still takes further accesses to the records it
    // holds.
    if (count >= capacity) return StoreOutcome::TableFull;
    record.AccessFlags = flags;
    record.UsageCount = 1;
    pc::WriteBlock(table + uint16_t(count * resident::EntryBytes), &record, sizeof record);
    // Raised only after the record is written, so the count never covers an unfilled slot.
    pc::Write16(Field(header, offsetof(ResidentHeader, EntryCount)), uint16_t(count + 1));
    return StoreOutcome::Added;
}

}  // namespace ku::monitor
