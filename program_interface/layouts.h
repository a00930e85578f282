#pragma once
// Byte-exact layouts of the PC and DOS structures in guest memory: little-endian fields, the PSP,
// the memory block header, the find record, the BIOS data area fields. Freestanding, so program
// code may use them; they are copied in and out of guest memory, never cast in place.

#include <stddef.h>
#include <stdint.h>

#include "program_interface/program_api.h"

namespace pc {

// A 16-bit little-endian field.
struct Le16 {
    uint8_t Bytes[2] = {0, 0};

    constexpr Le16() = default;
    constexpr Le16(uint16_t v) : Bytes{uint8_t(v), uint8_t(v >> 8)} {}
    constexpr operator uint16_t() const { return uint16_t(Bytes[0] | (Bytes[1] << 8)); }
};
static_assert(sizeof(Le16) == 2);

// A 32-bit little-endian field.
struct Le32 {
    uint8_t Bytes[4] = {0, 0, 0, 0};

    constexpr Le32() = default;
    constexpr Le32(uint32_t v) : Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)} {}
    constexpr operator uint32_t() const {
        return uint32_t(Bytes[0]) | (uint32_t(Bytes[1]) << 8) | (uint32_t(Bytes[2]) << 16) |
               (uint32_t(Bytes[3]) << 24);
    }
};
static_assert(sizeof(Le32) == 4);

// A far pointer as stored in memory: offset, then segment.
struct LeFar {
    Le16 Offset;
    Le16 Segment;

    constexpr LeFar() = default;
    constexpr LeFar(FarPtr p) : Offset(p.Offset), Segment(p.Segment) {}
    constexpr operator FarPtr() const { return FarPtr(Segment, Offset); }
};
static_assert(sizeof(LeFar) == 4);

#pragma pack(push, 1)

// Program segment prefix, 256 bytes at the start of every program's memory block.
struct Psp {
    uint8_t Int20[2];            // 00  CD 20
    Le16 MemoryTop;              // 02  first segment after the program's block
    uint8_t Reserved04;          // 04
    uint8_t FarCallDos[5];       // 05  far call to the DOS dispatcher
    LeFar TerminateVector;       // 0A  INT 22h at start
    LeFar BreakVector;           // 0E  INT 23h at start
    LeFar CriticalErrorVector;   // 12  INT 24h at start
    Le16 ParentPsp;              // 16
    uint8_t HandleTable[20];     // 18  job file table, FFh = unused
    Le16 EnvironmentSegment;     // 2C
    LeFar SavedStack;            // 2E  SS:SP on the last INT 21h call
    Le16 HandleCount;            // 32
    LeFar HandleTablePointer;    // 34
    LeFar PreviousPsp;           // 38
    uint8_t Reserved3C[20];      // 3C
    uint8_t DosCall[3];          // 50  INT 21h, RETF
    uint8_t Reserved53[9];       // 53
    uint8_t Fcb1[16];            // 5C
    uint8_t Fcb2[20];            // 6C
    uint8_t TailLength;          // 80
    uint8_t Tail[127];           // 81  command tail, ends with CR
};
static_assert(sizeof(Psp) == 256);
static_assert(offsetof(Psp, MemoryTop) == 0x02);
static_assert(offsetof(Psp, TerminateVector) == 0x0A);
static_assert(offsetof(Psp, CriticalErrorVector) == 0x12);
static_assert(offsetof(Psp, ParentPsp) == 0x16);
static_assert(offsetof(Psp, HandleTable) == 0x18);
static_assert(offsetof(Psp, EnvironmentSegment) == 0x2C);
static_assert(offsetof(Psp, HandleCount) == 0x32);
static_assert(offsetof(Psp, HandleTablePointer) == 0x34);
static_assert(offsetof(Psp, DosCall) == 0x50);
static_assert(offsetof(Psp, Fcb1) == 0x5C);
static_assert(offsetof(Psp, Fcb2) == 0x6C);
static_assert(offsetof(Psp, TailLength) == 0x80);
static_assert(offsetof(Psp, Tail) == 0x81);

// DOS memory block header ("arena"), the paragraph before every block.
struct MemoryBlockHeader {
    uint8_t Type;          // 0  'M' for a block with a successor, 'Z' for the last one
    Le16 Owner;            // 1  PSP segment of the owner, 0 = free, 8 = DOS
    Le16 Size;             // 3  size in paragraphs, not counting this header
    uint8_t Reserved[3];   // 5
    char Name[8];          // 8  program name of the owner (DOS 4 and later), NUL-padded
};
static_assert(sizeof(MemoryBlockHeader) == 16);
static_assert(offsetof(MemoryBlockHeader, Owner) == 1);
static_assert(offsetof(MemoryBlockHeader, Size) == 3);
static_assert(offsetof(MemoryBlockHeader, Name) == 8);

namespace block {
constexpr uint8_t Middle = 'M';
constexpr uint8_t Last = 'Z';
constexpr uint16_t FreeOwner = 0;
constexpr uint16_t DosOwner = 8;
}  // namespace block

// The record that find first/find next keep in the DTA. The position of the next directory
// entry to look at is 32 bits wide, so that a search of a folder of any size ends: its low word
// where DOS keeps its entry count, its high word in the first reserved bytes.
struct FindRecord {
    uint8_t Drive;           // 00  drive of the search (1 = A:)
    char Pattern[11];        // 01  search name, blank-padded FCB form
    uint8_t SearchAttribute; // 0C
    Le16 EntryIndex;         // 0D  low word of the position of the next directory entry
    Le16 DirectoryCluster;   // 0F
    Le16 EntryIndexHigh;     // 11  high word of that position
    uint8_t Reserved[2];     // 13
    uint8_t Attribute;       // 15  attribute of the file found
    Le16 Time;               // 16  DOS packed time
    Le16 Date;               // 18  DOS packed date
    Le32 Size;               // 1A
    char Name[13];           // 1E  NAME.EXT and NUL
};
static_assert(sizeof(FindRecord) == 43);
static_assert(offsetof(FindRecord, EntryIndexHigh) == 0x11);
static_assert(offsetof(FindRecord, Attribute) == 0x15);
static_assert(offsetof(FindRecord, Time) == 0x16);
static_assert(offsetof(FindRecord, Date) == 0x18);
static_assert(offsetof(FindRecord, Size) == 0x1A);
static_assert(offsetof(FindRecord, Name) == 0x1E);

constexpr uint32_t FindPosition(const FindRecord& record) {
    return uint32_t(uint16_t(record.EntryIndex)) | uint32_t(uint16_t(record.EntryIndexHigh)) << 16;
}
constexpr void SetFindPosition(FindRecord& record, uint32_t position) {
    record.EntryIndex = uint16_t(position);
    record.EntryIndexHigh = uint16_t(position >> 16);
}

// Parameter block of DOS 4Bh subfunctions 0 and 1.
struct ExecParams {
    Le16 Environment;  // 0  0 = copy of the parent's
    LeFar Tail;        // 2  command tail: length byte, text, CR
    LeFar Fcb1;        // 6
    LeFar Fcb2;        // A
    LeFar InitialStack;  // E  SS:SP, filled by subfunction 1
    LeFar EntryPoint;    // 12 CS:IP, filled by subfunction 1
};
static_assert(sizeof(ExecParams) == 22);

// Parameter block of DOS 4Bh subfunction 3.
struct OverlayParams {
    Le16 LoadSegment;
    Le16 Relocation;
};
static_assert(sizeof(OverlayParams) == 4);

#pragma pack(pop)

// Whole layouts copied out of and into guest memory in one access.
template <class Layout>
Layout ReadLayout(FarPtr at) {
    Layout value;
    ReadBlock(at, &value, sizeof value);
    return value;
}
template <class Layout>
void WriteLayout(FarPtr at, const Layout& value) {
    WriteBlock(at, &value, sizeof value);
}

// A PSP in guest memory, by its segment. Each getter reads the field where the layout above puts
// it, at the moment of the call: DOS and other programs change these bytes, so nothing is cached.
class PspView {
public:
    explicit constexpr PspView(uint16_t segment) : segment_(segment) {}

    constexpr uint16_t Segment() const { return segment_; }
    uint16_t MemoryTop() const { return Read16(Field(offsetof(Psp, MemoryTop))); }
    uint16_t ParentPsp() const { return Read16(Field(offsetof(Psp, ParentPsp))); }
    uint16_t EnvironmentSegment() const { return Read16(Field(offsetof(Psp, EnvironmentSegment))); }
    void SetEnvironmentSegment(uint16_t segment) const { Write16(Field(offsetof(Psp, EnvironmentSegment)), segment); }

    // The command tail without its CR, NUL-terminated, at most `room` - 1 characters (room > 0);
    // returns its length.
    uint16_t ReadTail(char* out, uint16_t room) const {
        uint8_t length = Read8(Field(offsetof(Psp, TailLength)));
        uint16_t n = 0;
        while (n < length && n < sizeof(Psp::Tail) && n + 1 < room) {
            char c = char(Read8(Field(offsetof(Psp, Tail) + n)));
            if (c == '\r') break;
            out[n++] = c;
        }
        out[n] = 0;
        return n;
    }

private:
    constexpr FarPtr Field(size_t offset) const { return FarPtr(segment_, uint16_t(offset)); }

    uint16_t segment_;
};

// A memory block header in guest memory, by the segment of the header (one paragraph before the
// block it describes). Read at the moment of the call, as PspView is.
class MemoryBlockView {
public:
    explicit constexpr MemoryBlockView(uint16_t header_segment) : header_(header_segment) {}
    // The header of the block whose memory starts at `block_segment`.
    static constexpr MemoryBlockView OfBlock(uint16_t block_segment) {
        return MemoryBlockView(uint16_t(block_segment - 1));
    }

    constexpr uint16_t HeaderSegment() const { return header_; }
    constexpr uint16_t BlockSegment() const { return uint16_t(header_ + 1); }
    uint8_t Type() const { return Read8(Field(offsetof(MemoryBlockHeader, Type))); }
    // 'M' or 'Z': anything else means the chain is damaged here.
    bool IsValid() const { return Type() == block::Middle || Type() == block::Last; }
    bool IsLast() const { return Type() == block::Last; }
    uint16_t Owner() const { return Read16(Field(offsetof(MemoryBlockHeader, Owner))); }
    // Paragraphs of the block, not counting the header.
    uint16_t Size() const { return Read16(Field(offsetof(MemoryBlockHeader, Size))); }
    uint32_t SizeBytes() const { return uint32_t(Size()) * 16u; }
    // The segment of the next header; 10000h or more when this size leads past the first megabyte.
    uint32_t NextHeader() const { return uint32_t(header_) + Size() + 1u; }

private:
    constexpr FarPtr Field(size_t offset) const { return FarPtr(header_, uint16_t(offset)); }

    uint16_t header_;
};

// BIOS data area at 0040:0000 (IBM PC/AT technical reference).
namespace bda {
constexpr uint16_t Segment = 0x0040;
constexpr uint16_t PrinterPorts = 0x08;      // word per printer: I/O base address
constexpr uint16_t Equipment = 0x10;         // word: what INT 11h reports
constexpr uint16_t MemoryKilobytes = 0x13;   // word: what INT 12h reports
constexpr uint16_t KeyboardStatus = 0x17;   // bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt
constexpr uint16_t KeyboardStatus2 = 0x18;
constexpr uint16_t KeyBufferHead = 0x1A;
constexpr uint16_t KeyBufferTail = 0x1C;
constexpr uint16_t KeyBuffer = 0x1E;        // 16 words
constexpr uint16_t VideoMode = 0x49;
constexpr uint16_t ScreenColumns = 0x4A;
constexpr uint16_t VideoPageSize = 0x4C;
constexpr uint16_t VideoPageOffset = 0x4E;
constexpr uint16_t CursorPositions = 0x50;  // 8 words: column low byte, row high byte
constexpr uint16_t CursorShape = 0x60;      // end line low byte, start line high byte
constexpr uint16_t ActivePage = 0x62;
constexpr uint16_t CrtPort = 0x63;
constexpr uint16_t TickCount = 0x6C;        // dword since midnight
constexpr uint16_t MidnightFlag = 0x70;
constexpr uint16_t BreakFlag = 0x71;        // bit 7 set by the keyboard BIOS on Ctrl+Break
constexpr uint16_t PrinterTimeouts = 0x78;
constexpr uint16_t KeyBufferStart = 0x80;
constexpr uint16_t KeyBufferEnd = 0x82;
constexpr uint16_t ScreenRowsMinusOne = 0x84;
}  // namespace bda

// The attribute byte of a directory entry, a find record and DOS 43h.
namespace file_attribute {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t System = 0x04;
constexpr uint8_t Volume = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
}  // namespace file_attribute

namespace keyboard_status {
constexpr uint8_t RightShift = 0x01;
constexpr uint8_t LeftShift = 0x02;
constexpr uint8_t Ctrl = 0x04;
constexpr uint8_t Alt = 0x08;
}  // namespace keyboard_status

}  // namespace pc
