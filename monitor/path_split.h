#pragma once
// The text work of a recording: splitting a canonical path into the key fields of a DirEntry,
// the text of an FCB name, the directory from DOS's current-directory answer, and the program
// name from a program's path. Pure functions over the caller's buffers; no DOS, no guest memory.

#include <stdint.h>

#include "common/resident_layout.h"

namespace ku::monitor {

// What the path itself gave; the recording fills in the rest from DOS.
struct SplitResult {
    bool DriveGiven;
    bool DirectoryGiven;
};

// Splits the upper-case text `path` of `length` characters (at least 1) into Drive, Directory,
// FileName and Extension of `entry`. Without a drive in the path Drive is a blank; without a
// directory, Directory is left empty.
SplitResult SplitPath(const char* path, uint16_t length, DirEntry& entry);

// Reads `buffer` as an FCB (drive byte, 8-character name, 3-character extension, blank-padded)
// and rewrites it as the text NAME or NAME.EXT with a NUL. Returns the drive byte (0 = default,
// 1 = A:). `buffer` holds at least 13 bytes.
uint8_t FcbToText(char* buffer);

// The Directory field from the current directory that DOS reports (without drive and leading
// backslash, empty for the root): cut at 64 characters, a leading and a closing backslash.
void DirectoryFromCurrent(const char* answer, char (&directory)[66]);

// The last component of `path` (NUL-terminated) up to its last ".", at most 8 characters, upper
// case and NUL-padded.
void ProgramNameFromPath(const char* path, char (&name)[8]);

// Whether the 8 bytes of `name` equal the first 8 bytes of one of the slots.
bool IsExcluded(const char (&name)[8], const ExclusionList& list);

}  // namespace ku::monitor
