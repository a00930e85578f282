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

// Whether `line` (`length` characters) has the form of a record: its fixed columns blanks,
// access letters or "+", digits and dates in their ranges, then the directory, the name and the
// extension, each "+" or a text without blanks of at most 66, 8 and 3 characters, and nothing
// after them. Their characters are not held to DOS's rules for names: the monitor records what
// a program asked for, even a name DOS refused, and every record that FormatSavedRecord writes
// for such an entry passes too. No control character passes anywhere.
bool IsSavedRecord(const char* line, uint16_t length);

// Reads a record back from `line`, SavedRecordLongest + 1 bytes that hold the line and NULs
// after it. Every field of `entry` is set; nothing outside `line` is read and nothing outside
// `entry` is written, whatever the line holds.
void ParseSavedRecord(const char* line, DirEntry& entry);

}  // namespace ku::viewer
