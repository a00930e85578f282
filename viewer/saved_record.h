#pragma once
// One record of the saved directory file KuDir.SAV: a DirEntry as a text line in fixed columns,
// and the same line read back column by column. Pure functions over the program's own buffers;
// no DOS, no screen.

#include <stdint.h>

#include "common/resident_layout.h"

namespace ku::viewer {

// The longest record: 46 fixed columns, a 66-character directory, a blank, an 8-character name,
// a blank, a 3-character extension.
constexpr uint16_t SavedRecordLongest = 125;
// Room for a record, its CR LF and a NUL.
constexpr uint16_t SavedRecordRoom = SavedRecordLongest + 3;

// Writes entry number `number` (index + 1) as a record followed by CR LF into `out`
// (SavedRecordRoom bytes) with a NUL; returns the length written, CR LF included.
uint16_t FormatSavedRecord(const DirEntry& entry, uint16_t number, const char* version, char* out);

// Reads a record back from `line`, SavedRecordLongest + 1 bytes that hold the line and NULs
// after it. Every field of `entry` is set; nothing outside `line` is read and nothing outside
// `entry` is written, whatever the line holds.
void ParseSavedRecord(const char* line, DirEntry& entry);

}  // namespace ku::viewer
