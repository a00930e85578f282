#pragma once
// The programs' INT 21h calls, one function each. Every one raises the interrupt, so resident
// programs in the chain see each call exactly as the program made it. Names and buffers travel
// through fixed places at the start of the running program's transfer area (below), so DOS reads
// them in guest memory as it would on a PC. Uses only the program interface; freestanding.

#include <stddef.h>
#include <stdint.h>

#include "program_interface/dos_error.h"
#include "program_interface/layouts.h"
#include "program_interface/program_api.h"
#include "program_interface/result.h"

namespace ku::dos {

// Places in the transfer area that these calls use; a program's own places begin at CallBytes.
// Invariant: no two calls in flight use the same place.
namespace area {
constexpr uint16_t Path1 = 0x000;        // 128 bytes: first file name of a call; WriteHandle's text
constexpr uint16_t Path2 = 0x080;        // 128 bytes: second file name (rename, exec)
constexpr uint16_t Dta = 0x100;          // 128 bytes: the shell's disk transfer area
constexpr uint16_t ExecBlock = 0x180;    // 22 bytes: 4Bh parameter block
constexpr uint16_t Fcbs = 0x1A0;         // 2 x 16 bytes: the blank FCBs for exec, and misc
constexpr uint16_t Tail = 0x1C0;         // 128 bytes: command tail for exec
constexpr uint16_t LineInput = 0x240;    // 2 + 128 bytes: buffered keyboard input (0Ah)
constexpr uint16_t Scratch = 0x2C8;      // 56 bytes: small results (current directory is 64)
constexpr uint16_t CurrentDir = 0x300;   // 64 bytes: 47h result
constexpr uint16_t CallBytes = 0x340;   // the transfer area of a program that makes every call
}  // namespace area

pc::FarPtr At(uint16_t offset);

using pc::DosError;

// The outcome of a call: AX (a handle, a count) when the carry is clear, else the DOS error code.
using Status = pc::Result<uint16_t, DosError>;

inline Status StatusOf(const pc::Regs& r) { return r.CF() ? Status(DosError(r.AX)) : Status(r.AX); }

// Raises INT 21h with `r`; carry set means failure.
inline Status Call(pc::Regs& r) {
    pc::Interrupt(0x21, r);
    return StatusOf(r);
}

namespace attr = pc::file_attribute;

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class SeekFrom : uint8_t { Start = 0, Current = 1, End = 2 };

Status Open(const char* path, OpenMode mode);
Status Create(const char* path, uint8_t attributes);
Status Close(uint16_t handle);
// Reads into / writes from guest memory.
Status Read(uint16_t handle, pc::FarPtr to, uint16_t count);
Status Write(uint16_t handle, pc::FarPtr from, uint16_t count);
Status Seek(uint16_t handle, SeekFrom from, uint32_t offset, uint32_t* position = nullptr);
Status Delete(const char* path);
Status Rename(const char* from, const char* to);
Status MakeDir(const char* path);
Status RemoveDir(const char* path);
Status ChangeDir(const char* path);
Status GetAttributes(const char* path, uint16_t& attributes);
// 47h: the current directory of `drive` (0 = default, 1 = A:) without drive and leading "\".
Status CurrentDirectory(uint8_t drive, char* out, size_t room);
// 60h: the canonical form of `path`.
Status Canonical(const char* path, char* out, size_t room);
// 19h: 0 = A:.
uint8_t CurrentDrive();
// 0Eh: selects `drive` (0 = A:).
void SelectDrive(uint8_t drive);
// 36h: free bytes on `drive` (0 = default); false for an invalid drive.
bool FreeSpace(uint8_t drive, uint32_t& bytes);
// 69h: the serial number of a disk; false when DOS gives none.
bool SerialNumber(uint8_t drive, uint32_t& serial);

// Find first/next in the shell's DTA (area::Dta).
struct Found {
    char Name[13];
    uint8_t Attribute;
    uint16_t Time;
    uint16_t Date;
    uint32_t Size;
};
void UseOwnDta();
Status FindFirst(const char* pattern, uint8_t attributes, Found& found);
Status FindNext(Found& found);

// 57h.
Status GetFileTime(uint16_t handle, uint16_t& time, uint16_t& date);
Status SetFileTime(uint16_t handle, uint16_t time, uint16_t date);
// 45h/46h.
Status Duplicate(uint16_t handle);
Status ForceDuplicate(uint16_t handle, uint16_t onto);

// 4400h: the device information word of `handle` (bit 7 set: a device; clear: a file, with its
// drive in bits 0-5).
Status DeviceInfo(uint16_t handle, uint16_t& info);
constexpr uint16_t DeviceInfoIsDevice = 0x0080;
// 4408h: whether `drive` (0 = default, 1 = A:) takes removable media; fails for an invalid drive.
Status IsRemovable(uint8_t drive, bool& removable);

// 4B00h with the path and a command tail; the child inherits the shell's environment.
Status Execute(const char* path, const char* tail);
// 4Dh: the child's exit code.
uint8_t ChildExitCode();

struct Date {
    uint16_t Year;
    uint8_t Month, Day, Weekday;
};
struct Time {
    uint8_t Hour, Minute, Second, Hundredths;
};
Date GetDate();
Time GetTime();
bool SetDate(uint16_t year, uint8_t month, uint8_t day);
bool SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
// 30h: major in the low byte.
uint16_t Version();
uint16_t CurrentPsp();
// 2Eh and 54h: DOS's verify flag, whether writes to disk are read back.
void SetVerify(bool on);
bool Verify();

// 0Ah into area::LineInput: the line typed, without CR, at most `room` - 1 characters.
void ReadLine(char* out, size_t room);
// 08h: one key without echo (extended keys give 0 and then the scan code).
uint8_t ReadKey();
// 07h: the same without DOS's Ctrl+C check.
uint8_t DirectInput();

Status Allocate(uint16_t paragraphs);
Status Free(uint16_t segment);
Status Resize(uint16_t segment, uint16_t paragraphs);
// Gives DOS back the memory beyond the running program's stack, as a program's start-up code
// does when DOS has given it the largest free block.
Status ShrinkProgramBlock();

// 40h: writes `size` bytes of the program's own memory to `handle`, through the transfer area.
Status WriteHandle(uint16_t handle, const char* text, uint16_t size);
// Writes a NUL-terminated text to standard output.
void WriteStdout(const char* text);
// The command tail of the running program (PSP 80h) with a NUL; at most `room` - 1 characters.
void CommandTail(char* out, uint16_t room);

}  // namespace ku::dos
