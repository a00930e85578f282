#pragma once
// The layouts that the resident monitor KuRes shares with every program that reads or writes its
// memory (the viewer, a second KuRes): DirEntry, EntryKey, ResidentHeader, the exclusion list,
// the interrupt code text, EntryPath, and the MultiplexProbe that finds a resident monitor.
// Byte-exact and freestanding; includes only platform/. Holds no state and hooks nothing.

#include <stddef.h>
#include <stdint.h>

#include "program_interface/layouts.h"
#include "program_interface/program_api.h"

namespace ku {

namespace resident {
// The multiplex call: AX on entry, AX of a monitor's answer.
constexpr uint16_t ProbeFunction = 0x5453;
constexpr uint16_t ProbeAnswer = 0xFFFF;
// The DOS-internal open that arrives through the multiplex interrupt.
constexpr uint16_t InternalOpenFunction = 0x1226;

constexpr char SignatureText[8] = {'K', 'u', 'R', 'e', 's', '0', '0', 0};
constexpr char MonitorVersionText[6] = {' ', '1', '.', '0', '2', 0};

constexpr uint16_t MinCapacity = 10;
constexpr uint16_t DefaultCapacity = 100;
constexpr uint16_t MaxCapacity = 700;
constexpr uint16_t EntryBytes = 93;
constexpr uint16_t ExclusionSlots = 10;
constexpr uint16_t ExclusionSlotBytes = 9;

// Both programs size the table block with this one formula: (n x 93) / 16 + 1 paragraphs.
constexpr uint16_t TableParagraphs(uint16_t capacity) {
    return uint16_t(uint32_t(capacity) * EntryBytes / 16 + 1);
}
static_assert(TableParagraphs(700) == 4069);
static_assert(uint32_t(MaxCapacity) * EntryBytes == 65100);
}  // namespace resident

// AccessFlags bits of a DirEntry.
namespace access {
constexpr uint8_t Read = 0x01;
constexpr uint8_t Write = 0x02;
constexpr uint8_t Execute = 0x04;
constexpr uint8_t Overlay = 0x08;
}  // namespace access

#pragma pack(push, 1)

// One record of the in-memory directory; the monitor and the viewer address these exact bytes.
struct DirEntry {
    uint8_t AccessFlags;   // 0   R W E O in bits 0..3
    pc::Le16 UsageCount;   // 1   at most 9999
    uint8_t AccessMonth;   // 3   1..12, of the last recorded access
    uint8_t AccessDay;     // 4   1..31
    uint8_t AccessHour;    // 5   0..23
    uint8_t AccessMinute;  // 6   0..59
    char ProgramName[8];   // 7   last program to touch the file, NUL-padded (or InterruptCodeText)
    char Drive;            // 15  "A".."Z"
    char Directory[66];    // 16  \DIR\SUB\ , NUL-padded; 66 characters have no NUL
    char FileName[8];      // 82  NUL-padded
    char Extension[3];     // 90  without the dot, NUL-padded
};
static_assert(sizeof(DirEntry) == 93);
static_assert(offsetof(DirEntry, AccessFlags) == 0);
static_assert(offsetof(DirEntry, UsageCount) == 1);
static_assert(offsetof(DirEntry, AccessMonth) == 3);
static_assert(offsetof(DirEntry, AccessDay) == 4);
static_assert(offsetof(DirEntry, AccessHour) == 5);
static_assert(offsetof(DirEntry, AccessMinute) == 6);
static_assert(offsetof(DirEntry, ProgramName) == 7);
static_assert(offsetof(DirEntry, Drive) == 15);
static_assert(offsetof(DirEntry, Directory) == 16);
static_assert(offsetof(DirEntry, FileName) == 82);
static_assert(offsetof(DirEntry, Extension) == 90);

// Bytes 15 to 92 of a DirEntry: two records describe the same file exactly when these 78 bytes
// are equal, NUL padding included.
struct EntryKey {
    char Drive;          // 0  (15 in the entry)
    char Directory[66];  // 1  (16)
    char FileName[8];    // 67 (82)
    char Extension[3];   // 75 (90)
};
constexpr uint16_t EntryKeyOffset = 15;
static_assert(sizeof(EntryKey) == 78);
static_assert(offsetof(EntryKey, Directory) == offsetof(DirEntry, Directory) - EntryKeyOffset);
static_assert(offsetof(EntryKey, FileName) == offsetof(DirEntry, FileName) - EntryKeyOffset);
static_assert(offsetof(EntryKey, Extension) == offsetof(DirEntry, Extension) - EntryKeyOffset);
static_assert(EntryKeyOffset + sizeof(EntryKey) == sizeof(DirEntry));

// One place of the Program Exclusion List. In the monitor's encoding an unused slot is "+" and
// eight NULs; a name is NUL-padded to 9 bytes, so 8 characters still end with a NUL.
struct ExclusionSlot {
    char Name[9];
};
static_assert(sizeof(ExclusionSlot) == 9);

struct ExclusionList {
    ExclusionSlot Slots[resident::ExclusionSlots];
};
static_assert(sizeof(ExclusionList) == 90);

// The monitor's control block, exposed through the multiplex call.
struct ResidentHeader {
    char Signature[8];          // 0   "KuRes00" and NUL
    pc::Le16 ProbeCount;        // 8   CX of the monitor's own probe at installation
    pc::Le16 EntryCount;        // 10  records in use, 0..Capacity
    pc::Le16 ViewerLock;        // 12  non-zero while the viewer writes into the monitor
    pc::Le16 MonitorBusy;       // 14  1 while the monitor records an access
    char MonitorVersion[6];     // 16  " 1.02" and NUL, compared as a whole
    ExclusionList Exclusions;   // 22
    pc::Le16 Capacity;          // 112 record slots of the table, 10..700
    pc::Le16 TableAllocated;    // 114 1 once the table block is allocated
    pc::Le16 CountDisplay;      // 116 non-zero: the counter is painted
    pc::Le16 DiagnosticMode;    // 118 non-zero: ProgramName gets the InterruptCodeText
    pc::LeFar TablePointer;     // 120 offset 0, segment of the table block
};
static_assert(sizeof(ResidentHeader) == 124);
static_assert(offsetof(ResidentHeader, Signature) == 0);
static_assert(offsetof(ResidentHeader, ProbeCount) == 8);
static_assert(offsetof(ResidentHeader, EntryCount) == 10);
static_assert(offsetof(ResidentHeader, ViewerLock) == 12);
static_assert(offsetof(ResidentHeader, MonitorBusy) == 14);
static_assert(offsetof(ResidentHeader, MonitorVersion) == 16);
static_assert(offsetof(ResidentHeader, Exclusions) == 22);
static_assert(offsetof(ResidentHeader, Capacity) == 112);
static_assert(offsetof(ResidentHeader, TableAllocated) == 114);
static_assert(offsetof(ResidentHeader, CountDisplay) == 116);
static_assert(offsetof(ResidentHeader, DiagnosticMode) == 118);
static_assert(offsetof(ResidentHeader, TablePointer) == 120);

// What DiagnosticMode stores in ProgramName: the interrupt, the function, the subfunction of 4Bh
// (two blanks for any other function), two NULs. "213D  ", "214B00", "2F1226".
struct InterruptCodeText {
    char Interrupt[2];    // 0
    char Function[2];     // 2
    char Subfunction[2];  // 4
    char Padding[2];      // 6  NUL NUL
};
static_assert(sizeof(InterruptCodeText) == 8);
static_assert(offsetof(InterruptCodeText, Function) == 2);
static_assert(offsetof(InterruptCodeText, Subfunction) == 4);

#pragma pack(pop)

constexpr char HexDigit(uint8_t value) {
    return char(value < 10 ? '0' + value : 'A' + (value - 10));
}

// The code text of an access seen as INT `interrupt` function `function`; `subfunction` is shown
// only for DOS function 4Bh. For the multiplex route pass interrupt 2Fh and function 12h, 26h.
constexpr InterruptCodeText MakeInterruptCodeText(uint8_t interrupt, uint8_t function, uint8_t subfunction) {
    InterruptCodeText t{};
    t.Interrupt[0] = HexDigit(uint8_t(interrupt >> 4));
    t.Interrupt[1] = HexDigit(uint8_t(interrupt & 15));
    t.Function[0] = HexDigit(uint8_t(function >> 4));
    t.Function[1] = HexDigit(uint8_t(function & 15));
    bool shows_sub = interrupt == 0x2F || function == 0x4B;
    t.Subfunction[0] = shows_sub ? HexDigit(uint8_t(subfunction >> 4)) : ' ';
    t.Subfunction[1] = shows_sub ? HexDigit(uint8_t(subfunction & 15)) : ' ';
    t.Padding[0] = 0;
    t.Padding[1] = 0;
    return t;
}

// The header as it stands before installation fills it in.
constexpr ResidentHeader InitialResidentHeader() {
    ResidentHeader h{};
    for (int i = 0; i < 8; ++i) h.Signature[i] = resident::SignatureText[i];
    for (int i = 0; i < 6; ++i) h.MonitorVersion[i] = resident::MonitorVersionText[i];
    for (ExclusionSlot& slot : h.Exclusions.Slots) {
        for (char& c : slot.Name) c = 0;
        slot.Name[0] = '+';
    }
    h.Capacity = resident::DefaultCapacity;
    h.CountDisplay = 1;
    return h;
}

// Room for the longest EntryPath, "D:" + 66 + 8 + "." + 3, and its NUL.
constexpr uint16_t EntryPathRoom = 81;

// Writes the EntryPath of `entry` ("%s:%s%s%s%s": drive, ":", directory, name, and "." with the
// extension only when it is not empty) into `out`, which has EntryPathRoom bytes, with a NUL.
// Returns its length.
uint16_t FormatEntryPath(const DirEntry& entry, char* out);

// Where a MultiplexProbe found a monitor.
struct ProbeResult {
    bool Found;          // AX came back as FFFFh
    pc::FarPtr Header;   // ES:DI of the answer: the monitor's ResidentHeader
    uint16_t Count;      // CX on return: monitors of another signature that saw the call
};

// Makes the MultiplexProbe with the 8 signature bytes that lie at `signature` in guest memory:
// AX = 5453h, DS:SI = `signature`, CX = 0, BX = 0, INT 2Fh. The caller's own registers are not
// touched.
ProbeResult MultiplexProbeAt(pc::FarPtr signature);
// The same with "KuRes00" written to the start of the running program's transfer area.
ProbeResult MultiplexProbe();

}  // namespace ku
