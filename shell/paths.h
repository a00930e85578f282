#pragma once
// DOS file names for the command interpreter: wildcard matching in the 11-character FCB form,
// REN/COPY name templates, splitting a path into its folder and name, and full paths from the
// current drive and directory. Only FullPath and IsDirectory ask DOS.

#include <stddef.h>
#include <stdint.h>

namespace ku::shell {

constexpr size_t PathRoom = 128;

bool HasWildcards(const char* text);
// NAME.EXT (a '*' fills the rest of its part with '?') as 11 blank-padded characters.
void ToFcbName(const char* name, char out[11]);
// Does `name` match `pattern`, DOS style ('?' any one character or none at the end of a part)?
bool MatchName(const char* pattern, const char* name);
// REN/COPY: the name that `name` gets under the template `pattern` ("*.BAK", "A?C.*").
void ApplyTemplate(const char* pattern, const char* name, char* out, size_t room);

// Splits at the last '\' or ':': `folder` keeps the separator ("C:\KU\", "A:", ""), `name` is
// what follows.
void SplitPath(const char* path, char* folder, size_t folder_room, char* name, size_t name_room);
// `folder` + `name`, with a '\' between unless `folder` is empty or ends with '\' or ':'.
void JoinPath(const char* folder, const char* name, char* out, size_t room);

// The full path "C:\DIR\SUB" of `given` on the drive it names, else on `drive` (0 = A:); `cwd`
// is the current directory of that drive (47h form: no drive, no leading '\'). '.' and '..' are
// resolved; '..' at the root stays at the root. Upper case. False when the result does not fit.
bool NormalizePath(uint8_t drive, const char* cwd, const char* given, char* out, size_t room);
// The same from DOS's current drive and directories; false for an invalid drive.
bool FullPath(const char* given, char* out, size_t room);
// The drive a path names (0 = A:), else the current one.
uint8_t DriveOf(const char* given);

// Does `path` name an existing directory (a root included)?
bool IsDirectory(const char* path);

}  // namespace ku::shell
