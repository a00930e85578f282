#pragma once
// What the DOS utilities on Z: share: their transfer area, the command line split into words,
// the help screens, paths, a directory search that survives the searches made inside it, the
// attribute and disk calls the common DOS calls lack, the one-key questions, and a file copy
// that never leaves a partial file. Freestanding; everything through DOS calls.

#include <stddef.h>
#include <stdint.h>

#include "common/dos_api.h"
#include "program_interface/layouts.h"
#include "program_interface/program_api.h"

namespace ku::utilities {

using dos::DosError;
using dos::Status;

// The utilities' places in their transfer area, after those of the DOS calls.
namespace utility_area {
constexpr uint16_t Buffer = dos::area::CallBytes;  // the data of a file copy
constexpr uint16_t BufferBytes = 0x1000;
constexpr uint16_t Bytes = Buffer + BufferBytes;
}  // namespace utility_area

constexpr pc::ProgramLayout UtilityLayout{0x2000, utility_area::Bytes, 0x0100, 0x1000};

constexpr size_t PathRoom = 128;
namespace attr = pc::file_attribute;

void Say(const char* text);
void SayLine(const char* text);

// The command tail in words: blanks separate them, and a switch ('/' and a letter, '?' or '-')
// starts a word of its own, so "*.*/S" is two words. The text of /D:date keeps its own '/'.
struct Arguments {
    static constexpr size_t Most = 24;
    char Text[256] = {};
    const char* Items[Most] = {};
    size_t Count = 0;
    bool Overflow = false;
};
void ReadArguments(Arguments& args);
// A word that is a switch: '/' and its letter, any case ("/s" is 'S'); 0 for a word that is not.
char SwitchLetter(const char* word);
bool AskedForHelp(const Arguments& args);
// "Invalid switch - /X".
void InvalidSwitch(const char* word);

// Writes the lines of a help screen, each with CR LF.
void ShowHelp(const char* const* lines, size_t count);
template <size_t N>
void ShowHelp(const char* const (&lines)[N]) {
    ShowHelp(lines, N);
}

bool HasWildcards(const char* text);
// Splits at the last '\' or ':': `folder` keeps the separator ("C:\KU\", "A:", ""), `name` what
// follows.
void SplitPath(const char* path, char* folder, size_t folder_room, char* name, size_t name_room);
// Drops the '\' at the end of a folder's name, unless it is a root ("C:\", "\").
void DropSeparator(char* folder);
// `folder` + `name`, with a '\' between unless `folder` is empty or ends with '\' or ':'.
void JoinPath(const char* folder, const char* name, char* out, size_t room);
// The name that `name` gets under the template `pattern` ("*.BAK", "A?C.*"): a '?' keeps the
// character in its place, a '*' the rest of the part.
void ApplyTemplate(const char* pattern, const char* name, char* out, size_t room);
// The full canonical name (60h) of `path`, upper case; false when DOS refuses it.
bool FullName(const char* path, char* out, size_t room);
// Does `path` name an existing directory (a root included)?
bool IsDirectory(const char* path);
// Does `path` name an existing file or directory?
bool Exists(const char* path);
// Is `inner` the folder `outer` or inside it? Both full names.
bool IsWithin(const char* inner, const char* outer);
// The drive a path names (0 = A:), else the current one.
uint8_t DriveOf(const char* path);

// A directory search whose place is kept here, not in the DTA, so that searches made between its
// steps (of a subfolder, say) leave it where it was.
class Search {
public:
    bool First(const char* pattern, uint8_t attributes, dos::Found& found);
    bool Next(dos::Found& found);

private:
    uint8_t record_[sizeof(pc::FindRecord)] = {};
};

// A real subfolder: a directory entry other than "." and "..".
bool IsSubFolder(const dos::Found& found);

// 4301h: sets the attributes of `path`.
Status SetAttributes(const char* path, uint16_t attributes);
// 36h: the allocation figures of a drive (0 = A:); false for an invalid drive.
struct DiskFigures {
    uint32_t ClusterBytes = 0;
    uint32_t TotalClusters = 0;
    uint32_t FreeClusters = 0;
};
bool ReadDiskFigures(uint8_t drive, DiskFigures& figures);
// The volume label of `drive` (0 = A:) with its date and time; false when it has none.
bool VolumeLabel(uint8_t drive, char* label, size_t room, uint16_t& date, uint16_t& time);
// "Volume Serial Number is 1A2B-3C4D" and CR LF, when the drive has one.
void SaySerialNumber(uint8_t drive);

// Waits for one of the letters of `answers` (upper case; a typed letter is taken in either case),
// echoes it with CR LF and returns it in upper case. Other keys are ignored.
char AskKey(const char* answers);

// DOS's words for an error of a file call; nothing for a failed critical error, whose question
// was the message already.
const char* ErrorText(DosError error);

// The packed DOS date of a text "mm-dd-yy" ('-', '/' or '.' between; a year of two or four
// digits); false when it is no date.
bool ParseDate(const char* text, uint16_t& packed);

// Copies one file's data, date and time to `to` through the transfer buffer. A copy that stops
// deletes what it made; a copy is done only when every byte the source had is written.
// Ctrl+C during a copy is noted (DOS has echoed "^C") and the copy stops between two blocks,
// instead of DOS ending the program with half a file written: the result is Interrupted, and the
// program ends as DOS would have ended it.
enum class CopyOutcome : uint8_t { Copied, OntoItself, SourceFailed, TargetFailed, DiskFull, Interrupted };
struct CopyReport {
    CopyOutcome Outcome = CopyOutcome::Copied;
    DosError Error = DosError::None;
};
CopyReport CopyFile(const char* from, const char* to);
// The exit code of a program that Ctrl+C stopped.
constexpr uint8_t BreakExitCode = 2;
// The message of a copy that did not finish.
const char* CopyFailureText(const CopyReport& report);

}  // namespace ku::utilities
