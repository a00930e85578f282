// File control blocks: open (0Fh), close (10h), sequential read and write (14h, 15h) and create
// (16h) for a standard FCB or an extended one (first byte FFh, the standard FCB starting 7 bytes further on).
// The open file lives in the system file table; the FCB's reserved bytes hold its index.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos/files.h"

namespace pc::dos {

namespace {
// Offsets in a standard FCB.
namespace fcb {
constexpr uint16_t Drive = 0x00;  // 0 default, 1 = A:
constexpr uint16_t Name = 0x01;   // 8 + 3 bytes, blank-padded
constexpr uint16_t CurrentBlock = 0x0C;
constexpr uint16_t RecordSize = 0x0E;
constexpr uint16_t FileSize = 0x10;
constexpr uint16_t Date = 0x14;
constexpr uint16_t Time = 0x16;
constexpr uint16_t Handle = 0x18;     // reserved: our table index, then a mark
constexpr uint16_t Mark = 0x19;
constexpr uint16_t CurrentRecord = 0x20;
}  // namespace fcb
constexpr uint8_t OpenMark = 0xC5;

FarPtr Standard(Memory& m, FarPtr at) { return m.Read8(at) == 0xFF ? at + 7 : at; }

// What ends a name in a command line, and what 29h may skip before one.
bool EndsName(uint8_t c) { return c <= ' ' || std::strchr(".\"/\\[]:|<>+=;,", c) != nullptr; }
bool Separator(uint8_t c) { return std::strchr(":.;,=+ \t", c) != nullptr && c != 0; }
uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// Reads a name part of `width` characters at `p` into `out` (blank-filled, '*' as '?'s); true
// when it holds a wildcard.
bool ParseNamePart(Memory& m, FarPtr& p, uint8_t* out, int width) {
    bool wild = false;
    int n = 0;
    std::memset(out, ' ', size_t(width));
    for (uint8_t c = m.Read8(p); !EndsName(c); c = m.Read8(p)) {
        p = p + 1;
        if (c == '*') {
            while (n < width) out[n++] = '?';
            wild = true;
            continue;
        }
        if (c == '?') wild = true;
        if (n < width) out[n++] = Upper(c);
    }
    return wild;
}
}  // namespace

void Files::ParseFileName(Regs& r) {
    Memory& m = dos_.machine().memory;
    FarPtr p(r.DS, r.SI), f(r.ES, r.DI);
    uint8_t flags = r.AL();
    if (flags & 0x01)
        while (Separator(m.Read8(p))) p = p + 1;
    while (m.Read8(p) == ' ' || m.Read8(p) == '\t') p = p + 1;
    uint8_t result = 0;
    uint8_t letter = Upper(m.Read8(p));
    if (letter >= 'A' && letter <= 'Z' && m.Read8(p + 1) == ':') {
        uint8_t index = uint8_t(letter - 'A');
        if (!drives_.Get(index)) result = 0xFF;
        m.Write8(f + fcb::Drive, uint8_t(index + 1));
        p = p + 2;
    } else if (!(flags & 0x02)) {
        m.Write8(f + fcb::Drive, 0);
    }
    uint8_t name[8], ext[3];
    bool wild = ParseNamePart(m, p, name, 8);
    bool has_name = name[0] != ' ';
    if (has_name || !(flags & 0x04)) m.WriteBlock(f + fcb::Name, name, 8);
    bool has_ext = m.Read8(p) == '.';
    if (has_ext) {
        p = p + 1;
        wild = ParseNamePart(m, p, ext, 3) || wild;
    } else {
        std::memset(ext, ' ', 3);
    }
    if (has_ext || !(flags & 0x08)) m.WriteBlock(f + fcb::Name + 8, ext, 3);
    if (result == 0 && wild) result = 1;
    r.SetAL(result);
    r.SI = p.Offset;
}

// The DOS name an FCB gives: "X:NAME.EXT" on its drive, in that drive's current directory.
std::optional<std::string> Files::FcbName(FarPtr f) {
    Memory& m = dos_.machine().memory;
    uint8_t drive = m.Read8(f + fcb::Drive);
    names::FcbName raw;
    m.ReadBlock(f + fcb::Name, raw.data(), 11);
    std::string name = names::FromFcb(raw);
    if (name.empty() || names::HasWildcards(name)) return std::nullopt;
    uint8_t index = drive == 0 ? drives_.Default() : uint8_t(drive - 1);
    return std::string(1, char('A' + index)) + ":" + name;
}

void Files::FcbOpenWith(Regs& r, IfMissing if_missing) {
    Memory& m = dos_.machine().memory;
    FarPtr f = Standard(m, FarPtr(r.DS, r.DX));
    auto name = FcbName(f);
    if (!name) {
        r.SetAL(0xFF);
        return;
    }
    auto opened = if_missing == IfMissing::Create ? Open(*name, 2, IfExists::Replace, IfMissing::Create, 0)
                                                  : Open(*name, 2, IfExists::Open, IfMissing::Fail, 0);
    if (!opened.Ok()) {
        r.SetAL(0xFF);
        return;
    }
    int sft = opened.Value().Sft;
    OpenFile& file = sft_[size_t(sft)];
    file.FcbOwner = dos_.CurrentPsp();
    uint32_t size = 0;
    uint16_t date = 0, time = 0;
    FromHostTime(Now(), date, time);
    if (file.Host >= 0) {
        auto stat = drives_.Get(file.DriveIndex)->fs().StatFile(file.Host);
        if (stat.Ok()) {
            size = uint32_t(std::min<uint64_t>(stat.Value().Size, LargestFileSize));
            FromHostTime(stat.Value().ModifiedSeconds, date, time);
        }
    }
    if (m.Read8(f + fcb::Drive) == 0) m.Write8(f + fcb::Drive, uint8_t(drives_.Default() + 1));
    m.Write16(f + fcb::CurrentBlock, 0);
    m.Write16(f + fcb::RecordSize, 128);
    m.Write32(f + fcb::FileSize, size);
    m.Write16(f + fcb::Date, date);
    m.Write16(f + fcb::Time, time);
    m.Write8(f + fcb::Handle, uint8_t(sft));
    m.Write8(f + fcb::Mark, OpenMark);
    r.SetAL(0);
}

// The table entry an open FCB stands for.
int Files::FcbEntry(FarPtr f) {
    Memory& m = dos_.machine().memory;
    uint8_t index = m.Read8(f + fcb::Handle);
    if (m.Read8(f + fcb::Mark) != OpenMark || index >= sft_.size()) return -1;
    const OpenFile& file = sft_[index];
    if (file.Refs == 0 || file.FcbOwner == 0) return -1;
    return index;
}

// Sequential access: the record at the current block and record; both advance after it.
void Files::FcbTransfer(Regs& r, DiskOp op) {
    Memory& m = dos_.machine().memory;
    FarPtr f = Standard(m, FarPtr(r.DS, r.DX));
    int sft = FcbEntry(f);
    if (sft < 0) {
        r.SetAL(1);
        return;
    }
    uint16_t size = m.Read16(f + fcb::RecordSize);
    if (size == 0) size = 128;
    uint32_t record = uint32_t(m.Read16(f + fcb::CurrentBlock)) * 128 + m.Read8(f + fcb::CurrentRecord);
    OpenFile& file = sft_[size_t(sft)];
    file.Position = record * size;
    FarPtr dta = Dta();
    uint8_t status;
    if (op == DiskOp::Write) {
        auto n = Write(sft, dta, size);
        status = n.Ok() && n.Value() == size ? 0 : 1;  // 1: disk full
        if (status == 0 && file.Host >= 0) {
            auto stat = drives_.Get(file.DriveIndex)->fs().StatFile(file.Host);
            if (stat.Ok()) m.Write32(f + fcb::FileSize, uint32_t(std::min<uint64_t>(stat.Value().Size, LargestFileSize)));
        }
    } else {
        auto n = Read(sft, dta, size);
        uint32_t got = n.Ok() ? n.Value() : 0;
        if (got == 0) status = 1;  // end of file, nothing read
        else if (got < size) {
            m.Fill(dta + uint16_t(got), 0, size - got);  // a partial record, padded with zeros
            status = 3;
        } else status = 0;
    }
    if (status == 0 || status == 3) {
        ++record;
        m.Write16(f + fcb::CurrentBlock, uint16_t(record / 128));
        m.Write8(f + fcb::CurrentRecord, uint8_t(record % 128));
    }
    r.SetAL(status);
}

// 0Fh: open file with FCB
void Files::FcbOpen(Regs& r) { FcbOpenWith(r, IfMissing::Fail); }

// 16h: create file with FCB
void Files::FcbCreate(Regs& r) { FcbOpenWith(r, IfMissing::Create); }

// 10h: close file with FCB
void Files::FcbClose(Regs& r) {
    Memory& m = dos_.machine().memory;
    FarPtr f = Standard(m, FarPtr(r.DS, r.DX));
    int sft = FcbEntry(f);
    if (sft < 0 || !Release(sft, FaultChecks::Made).Ok()) {
        r.SetAL(0xFF);
        return;
    }
    m.Write8(f + fcb::Mark, 0);
    r.SetAL(0);
}

// 14h: sequential read
void Files::FcbRead(Regs& r) { FcbTransfer(r, DiskOp::Read); }

// 15h: sequential write
void Files::FcbWrite(Regs& r) { FcbTransfer(r, DiskOp::Write); }

}  // namespace pc::dos
