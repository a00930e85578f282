#pragma once
// The in-memory directory as the monitor changes it: the lookup of a record by its EntryKey,
// the merge of one access into it, or the append of a new record. Works on the table and the
// header in guest memory through far pointers; makes no DOS call.

#include <stdint.h>

#include "common/resident_layout.h"
#include "program_interface/program_api.h"

namespace ku::monitor {

enum class StoreOutcome : uint8_t { Updated, Added, TableFull };

constexpr uint16_t MaxUsageCount = 9999;

// Looks for the record with the EntryKey of `record` among the first EntryCount records of the
// table that `header` points to. Found: one more use (at most 9999), its flags OR `flags`, and
// the time and ProgramName of `record`. Not found: `record` with `flags` and a count of 1 is
// appended while there is room; a full table drops the access.
StoreOutcome StoreAccess(pc::FarPtr header, DirEntry& record, uint8_t flags);

// The index of the table's record with the EntryKey of `record`, or -1.
int FindEntry(pc::FarPtr table, uint16_t count, const DirEntry& record);

}  // namespace ku::monitor
