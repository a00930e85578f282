#include "common/dos_api.h"

#include "common/text.h"

namespace ku::dos {

pc::FarPtr At(uint16_t offset) { return pc::TransferArea() + offset; }

namespace {

// Puts a name into guest memory at `place`; returns its address.
pc::FarPtr PutPath(uint16_t place, const char* path) {
    pc::FarPtr at = At(place);
    uint16_t n = 0;
    while (path[n] != 0 && n < 127) {
        pc::Write8(at + n, uint8_t(path[n]));
        ++n;
    }
    pc::Write8(at + n, 0);
    return at;
}

void GetText(pc::FarPtr from, char* out, size_t room) {
    size_t n = 0;
    while (n + 1 < room) {
        char c = char(pc::Read8(from + uint16_t(n)));
        if (c == 0) break;
        out[n++] = c;
    }
    out[n] = 0;
}

Status PathCall(uint16_t ax, const char* path, uint16_t cx = 0) {
    pc::FarPtr at = PutPath(area::Path1, path);
    pc::Regs r;
    r.AX = ax;
    r.CX = cx;
    r.DS = at.Segment;
    r.DX = at.Offset;
    return Call(r);
}

void ReadFound(Found& found) {
    pc::FindRecord record = pc::ReadLayout<pc::FindRecord>(At(area::Dta));
    found.Attribute = record.Attribute;
    found.Time = record.Time;
    found.Date = record.Date;
    found.Size = record.Size;
    CopyText(found.Name, sizeof found.Name, record.Name, sizeof record.Name);
}

}  // namespace

Status Open(const char* path, OpenMode mode) { return PathCall(uint16_t(0x3D00 | uint8_t(mode)), path); }
Status Create(const char* path, uint8_t attributes) { return PathCall(0x3C00, path, attributes); }
Status Delete(const char* path) { return PathCall(0x4100, path); }
Status MakeDir(const char* path) { return PathCall(0x3900, path); }
Status RemoveDir(const char* path) { return PathCall(0x3A00, path); }
Status ChangeDir(const char* path) { return PathCall(0x3B00, path); }

Status GetAttributes(const char* path, uint16_t& attributes) {
    pc::FarPtr at = PutPath(area::Path1, path);
    pc::Regs r;
    r.AX = 0x4300;
    r.DS = at.Segment;
    r.DX = at.Offset;
    Status s = Call(r);
    if (s.Ok()) attributes = r.CX;
    return s;
}

Status Close(uint16_t handle) {
    pc::Regs r;
    r.AX = 0x3E00;
    r.BX = handle;
    return Call(r);
}

Status Read(uint16_t handle, pc::FarPtr to, uint16_t count) {
    pc::Regs r;
    r.AX = 0x3F00;
    r.BX = handle;
    r.CX = count;
    r.DS = to.Segment;
    r.DX = to.Offset;
    return Call(r);
}

Status Write(uint16_t handle, pc::FarPtr from, uint16_t count) {
    pc::Regs r;
    r.AX = 0x4000;
    r.BX = handle;
    r.CX = count;
    r.DS = from.Segment;
    r.DX = from.Offset;
    return Call(r);
}

Status Seek(uint16_t handle, SeekFrom from, uint32_t offset, uint32_t* position) {
    pc::Regs r;
    r.AX = uint16_t(0x4200 | uint8_t(from));
    r.BX = handle;
    r.CX = uint16_t(offset >> 16);
    r.DX = uint16_t(offset);
    Status s = Call(r);
    if (s.Ok() && position) *position = (uint32_t(r.DX) << 16) | r.AX;
    return s;
}

Status Rename(const char* from, const char* to) {
    pc::FarPtr a = PutPath(area::Path1, from);
    pc::FarPtr b = PutPath(area::Path2, to);
    pc::Regs r;
    r.AX = 0x5600;
    r.DS = a.Segment;
    r.DX = a.Offset;
    r.ES = b.Segment;
    r.DI = b.Offset;
    return Call(r);
}

Status CurrentDirectory(uint8_t drive, char* out, size_t room) {
    pc::FarPtr at = At(area::CurrentDir);
    pc::Regs r;
    r.AX = 0x4700;
    r.SetDL(drive);
    r.DS = at.Segment;
    r.SI = at.Offset;
    Status s = Call(r);
    if (s.Ok()) GetText(at, out, room);
    else if (room > 0) out[0] = 0;
    return s;
}

Status Canonical(const char* path, char* out, size_t room) {
    pc::FarPtr in = PutPath(area::Path1, path);
    pc::FarPtr result = At(area::Path2);
    pc::Regs r;
    r.AX = 0x6000;
    r.DS = in.Segment;
    r.SI = in.Offset;
    r.ES = result.Segment;
    r.DI = result.Offset;
    Status s = Call(r);
    if (s.Ok()) GetText(result, out, room);
    else if (room > 0) out[0] = 0;
    return s;
}

uint8_t CurrentDrive() {
    pc::Regs r;
    r.AX = 0x1900;
    pc::Interrupt(0x21, r);
    return r.AL();
}

void SelectDrive(uint8_t drive) {
    pc::Regs r;
    r.AX = 0x0E00;
    r.SetDL(drive);
    pc::Interrupt(0x21, r);
}

bool FreeSpace(uint8_t drive, uint32_t& bytes) {
    pc::Regs r;
    r.AX = 0x3600;
    r.SetDL(drive);
    pc::Interrupt(0x21, r);
    if (r.AX == 0xFFFF) return false;
    bytes = uint32_t(r.AX) * r.BX * r.CX;
    return true;
}

bool SerialNumber(uint8_t drive, uint32_t& serial) {
    pc::FarPtr info = At(area::Scratch);
    pc::Write16(info, 0);
    pc::Regs r;
    r.AX = 0x6900;
    r.SetBL(drive);
    r.DS = info.Segment;
    r.DX = info.Offset;
    Status s = Call(r);
    if (!s.Ok()) return false;
    serial = uint32_t(pc::Read16(info + 2)) | (uint32_t(pc::Read16(info + 4)) << 16);
    return true;
}

void UseOwnDta() {
    pc::FarPtr dta = At(area::Dta);
    pc::Regs r;
    r.AX = 0x1A00;
    r.DS = dta.Segment;
    r.DX = dta.Offset;
    pc::Interrupt(0x21, r);
}

Status FindFirst(const char* pattern, uint8_t attributes, Found& found) {
    UseOwnDta();
    Status s = PathCall(0x4E00, pattern, attributes);
    if (s.Ok()) ReadFound(found);
    return s;
}

Status FindNext(Found& found) {
    UseOwnDta();
    pc::Regs r;
    r.AX = 0x4F00;
    Status s = Call(r);
    if (s.Ok()) ReadFound(found);
    return s;
}

Status GetFileTime(uint16_t handle, uint16_t& time, uint16_t& date) {
    pc::Regs r;
    r.AX = 0x5700;
    r.BX = handle;
    Status s = Call(r);
    if (s.Ok()) {
        time = r.CX;
        date = r.DX;
    }
    return s;
}

Status SetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    pc::Regs r;
    r.AX = 0x5701;
    r.BX = handle;
    r.CX = time;
    r.DX = date;
    return Call(r);
}

Status Duplicate(uint16_t handle) {
    pc::Regs r;
    r.AX = 0x4500;
    r.BX = handle;
    return Call(r);
}

Status ForceDuplicate(uint16_t handle, uint16_t onto) {
    pc::Regs r;
    r.AX = 0x4600;
    r.BX = handle;
    r.CX = onto;
    return Call(r);
}

Status DeviceInfo(uint16_t handle, uint16_t& info) {
    pc::Regs r;
    r.AX = 0x4400;
    r.BX = handle;
    Status s = Call(r);
    if (s.Ok()) info = r.DX;
    return s;
}

Status IsRemovable(uint8_t drive, bool& removable) {
    pc::Regs r;
    r.AX = 0x4408;
    r.SetBL(drive);
    Status s = Call(r);
    if (s.Ok()) removable = r.AX == 0;
    return s;
}

Status Execute(const char* path, const char* tail) {
    pc::FarPtr name = PutPath(area::Path2, path);
    // The tail: a length byte, the text (with its leading blank), CR.
    pc::FarPtr t = At(area::Tail);
    uint8_t n = 0;
    while (tail[n] != 0 && n < 126) {
        pc::Write8(t + uint16_t(1 + n), uint8_t(tail[n]));
        ++n;
    }
    pc::Write8(t, n);
    pc::Write8(t + uint16_t(1 + n), '\r');
    // Two blank FCBs: drive 0 and a blank name.
    pc::FarPtr fcbs = At(area::Fcbs);
    for (uint16_t i = 0; i < 32; ++i) pc::Write8(fcbs + i, (i % 16) >= 1 && (i % 16) <= 11 ? ' ' : 0);
    pc::ExecParams params{};
    params.Environment = 0;  // a copy of the shell's environment
    params.Tail = t;
    params.Fcb1 = fcbs;
    params.Fcb2 = fcbs + 16;
    pc::FarPtr block = At(area::ExecBlock);
    pc::WriteLayout(block, params);
    pc::Regs r;
    r.AX = 0x4B00;
    r.DS = name.Segment;
    r.DX = name.Offset;
    r.ES = block.Segment;
    r.BX = block.Offset;
    return Call(r);
}

uint8_t ChildExitCode() {
    pc::Regs r;
    r.AX = 0x4D00;
    pc::Interrupt(0x21, r);
    return r.AL();
}

Date GetDate() {
    pc::Regs r;
    r.AX = 0x2A00;
    pc::Interrupt(0x21, r);
    return Date{r.CX, r.DH(), r.DL(), r.AL()};
}

Time GetTime() {
    pc::Regs r;
    r.AX = 0x2C00;
    pc::Interrupt(0x21, r);
    return Time{r.CH(), r.CL(), r.DH(), r.DL()};
}

bool SetDate(uint16_t year, uint8_t month, uint8_t day) {
    pc::Regs r;
    r.AX = 0x2B00;
    r.CX = year;
    r.SetDH(month);
    r.SetDL(day);
    pc::Interrupt(0x21, r);
    return r.AL() == 0;
}

bool SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    pc::Regs r;
    r.AX = 0x2D00;
    r.SetCH(hour);
    r.SetCL(minute);
    r.SetDH(second);
    r.SetDL(hundredths);
    pc::Interrupt(0x21, r);
    return r.AL() == 0;
}

uint16_t Version() {
    pc::Regs r;
    r.AX = 0x3000;
    pc::Interrupt(0x21, r);
    return r.AX;
}

void SetVerify(bool on) {
    pc::Regs r;
    r.AX = on ? 0x2E01 : 0x2E00;
    r.DX = 0;
    pc::Interrupt(0x21, r);
}

bool Verify() {
    pc::Regs r;
    r.AX = 0x5400;
    pc::Interrupt(0x21, r);
    return r.AL() != 0;
}

uint16_t CurrentPsp() {
    pc::Regs r;
    r.AX = 0x6200;
    pc::Interrupt(0x21, r);
    return r.BX;
}

void ReadLine(char* out, size_t room) {
    pc::FarPtr buffer = At(area::LineInput);
    uint8_t max = room > 128 ? 128 : uint8_t(room);
    pc::Write8(buffer, max);
    pc::Write8(buffer + 1, 0);
    pc::Regs r;
    r.AX = 0x0A00;
    r.DS = buffer.Segment;
    r.DX = buffer.Offset;
    pc::Interrupt(0x21, r);
    uint8_t count = pc::Read8(buffer + 1);
    size_t n = 0;
    while (n < count && n + 1 < room) {
        out[n] = char(pc::Read8(buffer + uint16_t(2 + n)));
        ++n;
    }
    out[n] = 0;
}

uint8_t ReadKey() {
    pc::Regs r;
    r.AX = 0x0800;
    pc::Interrupt(0x21, r);
    return r.AL();
}

uint8_t DirectInput() {
    pc::Regs r;
    r.AX = 0x0700;
    pc::Interrupt(0x21, r);
    return r.AL();
}

Status Allocate(uint16_t paragraphs) {
    pc::Regs r;
    r.AX = 0x4800;
    r.BX = paragraphs;
    return Call(r);
}

Status Free(uint16_t segment) {
    pc::Regs r;
    r.AX = 0x4900;
    r.ES = segment;
    return Call(r);
}

Status Resize(uint16_t segment, uint16_t paragraphs) {
    pc::Regs r;
    r.AX = 0x4A00;
    r.ES = segment;
    r.BX = paragraphs;
    return Call(r);
}


Status ShrinkProgramBlock() {
    pc::ImageBlock image = pc::ProgramImageBlock();
    return Resize(image.Segment, image.Paragraphs);
}

Status WriteHandle(uint16_t handle, const char* text, uint16_t size) {
    // DOS reads the bytes from guest memory: they go through the program's transfer area.
    pc::FarPtr text_at = At(area::Path1);
    uint16_t done = 0;
    while (done < size) {
        uint16_t chunk = size - done > 128 ? 128 : uint16_t(size - done);
        pc::WriteBlock(text_at, text + done, chunk);
        pc::Regs r;
        r.AX = 0x4000;
        r.BX = handle;
        r.CX = chunk;
        r.DS = text_at.Segment;
        r.DX = text_at.Offset;
        Status result = Call(r);
        if (!result.Ok()) return result;
        done = uint16_t(done + result.Value());
        if (result.Value() < chunk) break;
    }
    return Status(done);
}

void WriteStdout(const char* text) { WriteHandle(1, text, TextLength(text, 0xFFFF)); }

void CommandTail(char* out, uint16_t room) {
    pc::PspView(CurrentPsp()).ReadTail(out, room);
}

}  // namespace ku::dos
