#include "monitor/directory_table.h"

#include "monitor/bytes.h"

namespace ku::monitor {

namespace {
pc::FarPtr Field(pc::FarPtr header, size_t offset) { return header + uint16_t(offset); }
}  // namespace

int FindEntry(pc::FarPtr table, uint16_t count, const EntryKey& key) {
    // The file name tells most records apart: only a record whose name matches is read whole.
    constexpr uint16_t NameOffset = offsetof(DirEntry, FileName);
    char name[sizeof key.FileName];
    EntryKey other;
    pc::FarPtr at = table;
    for (uint16_t i = 0; i < count; ++i, at = at + resident::EntryBytes) {
        pc::ReadBlock(at + NameOffset, name, sizeof name);
        if (!EqualBytes(name, key.FileName, sizeof name)) continue;
        pc::ReadBlock(at + EntryKeyOffset, &other, sizeof other);
        if (EqualBytes(&other, &key, sizeof other)) return int(i);
    }
    return -1;
}

StoreOutcome StoreAccess(pc::FarPtr header, DirEntry& record, uint8_t flags) {
    pc::FarPtr table = pc::ReadFar(Field(header, offsetof(ResidentHeader, TablePointer)));
    uint16_t count = pc::Read16(Field(header, offsetof(ResidentHeader, EntryCount)));
    uint16_t capacity = pc::Read16(Field(header, offsetof(ResidentHeader, Capacity)));
    // The viewer may write EntryCount; never look or write past the table's block.
    if (count > capacity) count = capacity;

    EntryKey key;
    CopyBytes(&key, reinterpret_cast<const uint8_t*>(&record) + EntryKeyOffset, sizeof key);
    int found = FindEntry(table, count, key);
    if (found >= 0) {
        pc::FarPtr at = table + uint16_t(uint16_t(found) * resident::EntryBytes);
        DirEntry old;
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
    if (count >= capacity) return StoreOutcome::TableFull;
    record.AccessFlags = flags;
    record.UsageCount = 1;
    pc::WriteBlock(table + uint16_t(count * resident::EntryBytes), &record, sizeof record);
    pc::Write16(Field(header, offsetof(ResidentHeader, EntryCount)), uint16_t(count + 1));
    return StoreOutcome::Added;
}

}  // namespace ku::monitor
