#include "tests/dosbox/file_use.h"

#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/resident_layout.h"
#include "common/text.h"
#include "program_interface/layouts.h"

namespace ku::test {

namespace {
constexpr uint8_t HotKeyBits = pc::keyboard_status::RightShift | pc::keyboard_status::LeftShift |
                               pc::keyboard_status::Ctrl;
constexpr uint16_t WaitTicks = 4;
// A bound on the wait for ticks, so that a PC whose clock stands still does not hang.
constexpr uint32_t WaitRounds = 4000000;

bool OpenAndClose(const char* path, dos::OpenMode mode) {
    dos::Status s = dos::Open(path, mode);
    return s.Ok() && dos::Close(s.Value()).Ok();
}

bool CreateAndClose(const char* path) {
    dos::Status s = dos::Create(path, 0);
    return s.Ok() && dos::Close(s.Value()).Ok();
}

// 5Bh, which fails when the file exists.
bool CreateNewAndClose(const char* path) {
    pc::FarPtr name = dos::At(dos::area::Path1);
    pc::WriteBlock(name, path, uint16_t(TextLength(path) + 1));
    pc::Regs r;
    r.AX = 0x5B00;
    r.CX = 0;
    r.DS = name.Segment;
    r.DX = name.Offset;
    dos::Status s = dos::Call(r);
    return s.Ok() && dos::Close(s.Value()).Ok();
}

bool ExtendedOpen(const char* path) {
    pc::FarPtr name = dos::At(dos::area::Path1);
    pc::WriteBlock(name, path, uint16_t(TextLength(path) + 1));
    pc::Regs r;
    r.AX = 0x6C00;
    r.BX = 0x0000;  // read
    r.CX = 0;
    r.DX = 0x0011;  // open when it exists, create when it does not
    r.DS = name.Segment;
    r.SI = name.Offset;
    dos::Status s = dos::Call(r);
    return s.Ok() && dos::Close(s.Value()).Ok();
}

// An FCB for `path` ("X:NAME.EXT" or "NAME.EXT", no directory) in the transfer area: the drive
// (0 the default), the name and extension blank-padded; then function `function` (0Fh open, 16h
// create) on it, and 10h to close it.
bool FcbOpenAndClose(const char* path, uint8_t function) {
    constexpr uint16_t FcbBytes = 37;
    uint8_t fcb[FcbBytes] = {};
    const char* at = path;
    if (at[0] != 0 && at[1] == ':') {
        fcb[0] = uint8_t(Upper(at[0]) - 'A' + 1);
        at += 2;
    }
    for (uint16_t i = 1; i <= 11; ++i) fcb[i] = ' ';
    for (uint16_t i = 1; *at != 0 && *at != '.' && i <= 8; ++i) fcb[i] = uint8_t(Upper(*at++));
    while (*at != 0 && *at != '.') ++at;
    if (*at == '.') ++at;
    for (uint16_t i = 9; *at != 0 && i <= 11; ++i) fcb[i] = uint8_t(Upper(*at++));
    pc::FarPtr place = dos::At(dos::area::Path2);
    pc::WriteBlock(place, fcb, FcbBytes);
    pc::Regs r;
    r.AX = uint16_t(function << 8);
    r.DS = place.Segment;
    r.DX = place.Offset;
    pc::Interrupt(0x21, r);
    if (r.AL() != 0) return false;
    pc::Regs close;
    close.AX = 0x1000;
    close.DS = place.Segment;
    close.DX = place.Offset;
    pc::Interrupt(0x21, close);
    return close.AL() == 0;
}

// 4B03h: loads the file as an overlay into a block of its own, which is freed again.
bool LoadOverlay(const char* path) {
    constexpr uint16_t OverlayParagraphs = 0x100;
    dos::Status block = dos::Allocate(OverlayParagraphs);
    if (!block.Ok()) return false;
    pc::FarPtr name = dos::At(dos::area::Path1);
    pc::WriteBlock(name, path, uint16_t(TextLength(path) + 1));
    pc::FarPtr params = dos::At(dos::area::ExecBlock);
    pc::Write16(params, block.Value());      // load segment
    pc::Write16(params + 2, block.Value());  // relocation factor
    pc::Regs r;
    r.AX = 0x4B03;
    r.DS = name.Segment;
    r.DX = name.Offset;
    r.ES = params.Segment;
    r.BX = params.Offset;
    bool ok = dos::Call(r).Ok();
    return dos::Free(block.Value()).Ok() && ok;
}

uint16_t Ticks() { return pc::Read16(pc::FarPtr(pc::bda::Segment, pc::bda::TickCount)); }

void PressHotKey() {
    pc::FarPtr status(pc::bda::Segment, pc::bda::KeyboardStatus);
    uint8_t before = pc::Read8(status);
    pc::Write8(status, uint8_t(before | HotKeyBits));
    pc::Regs r;
    pc::Interrupt(0x09, r);
    pc::Write8(status, before);
    pc::EnableInterrupts();
    uint16_t seen = Ticks();
    uint16_t ticks = 0;
    for (uint32_t round = 0; round < WaitRounds && ticks < WaitTicks; ++round) {
        uint16_t now = Ticks();
        if (now != seen) {
            seen = now;
            ++ticks;
        }
    }
}

// Puts `count` made-up records (C:\DOCS\Lnnnnn.TXT, read by EDIT) straight into the resident
// monitor's table, up to its capacity, and sets the viewer's lock, so that the monitor records
// nothing more: a large table for the viewer without as many file calls.
bool FillTable(const char* count_text) {
    uint16_t count = 0;
    for (const char* c = count_text; *c >= '0' && *c <= '9'; ++c) count = uint16_t(count * 10 + (*c - '0'));
    ProbeResult probe = MultiplexProbe();
    if (!probe.Found) return false;
    ResidentHeader header;
    pc::ReadBlock(probe.Header, &header, sizeof header);
    if (count > header.Capacity) return false;
    pc::FarPtr table = header.TablePointer;
    for (uint16_t i = 0; i < count; ++i) {
        DirEntry e;
        FillBytes(&e, 0, sizeof e);
        e.AccessFlags = access::Read;
        e.UsageCount = uint16_t(i + 1);
        e.AccessMonth = 3;
        e.AccessDay = 5;
        CopyBytes(e.ProgramName, "EDIT", 4);
        e.Drive = 'C';
        CopyBytes(e.Directory, "\\DOCS\\", 6);
        char name[9];
        TextBuilder(name, sizeof name).Add('L').Number(i, 5, '0');
        CopyBytes(e.FileName, name, 6);
        CopyBytes(e.Extension, "TXT", 3);
        pc::WriteBlock(table + uint16_t(i * resident::EntryBytes), &e, sizeof e);
    }
    pc::Write16(probe.Header + uint16_t(offsetof(ResidentHeader, EntryCount)), count);
    pc::Write16(probe.Header + uint16_t(offsetof(ResidentHeader, ViewerLock)), 1);
    return true;
}

bool Dump(const char* path) {
    dos::Status file = dos::Create(path, 0);
    if (!file.Ok()) return false;
    ProbeResult probe = MultiplexProbe();
    bool ok = true;
    if (probe.Found) {
        ResidentHeader header;
        pc::ReadBlock(probe.Header, &header, sizeof header);
        uint16_t count = header.EntryCount;
        if (count > header.Capacity) count = header.Capacity;
        ok = dos::Write(file.Value(), probe.Header, sizeof header).Ok() &&
             dos::Write(file.Value(), header.TablePointer, uint16_t(count * resident::EntryBytes)).Ok();
    }
    return dos::Close(file.Value()).Ok() && ok;
}

// The largest free block in paragraphs, as decimal text.
bool FreeMemory(const char* path) {
    pc::Regs r;
    r.AX = 0x4800;
    r.BX = 0xFFFF;
    pc::Interrupt(0x21, r);
    char text[8];
    TextBuilder line(text, sizeof text);
    line.Number(r.BX);
    dos::Status file = dos::Create(path, 0);
    if (!file.Ok()) return false;
    bool ok = dos::WriteHandle(file.Value(), line.Text(), uint16_t(line.Size())).Ok();
    return dos::Close(file.Value()).Ok() && ok;
}

// Writes "used size": how deep the stack [data:bottom, data:top) has been used, where `bottom`
// is the start of the first run of the start-up code's fill above `from` (a program of the
// simulated PC has no such fill: the step fails there).
bool WriteStackUse(const char* path, uint16_t data, uint16_t from, uint16_t top) {
    constexpr uint8_t Fill = 0xA5;
    constexpr uint16_t RunBytes = 32;
    uint16_t bottom = from;
    uint16_t run = 0;
    for (uint16_t at = from; at < top && run < RunBytes; ++at) {
        run = pc::Read8(pc::FarPtr(data, at)) == Fill ? uint16_t(run + 1) : 0;
        bottom = uint16_t(at + 1 - run);
    }
    if (run < RunBytes) return false;
    uint16_t deepest = bottom;
    while (deepest < top && pc::Read8(pc::FarPtr(data, deepest)) == Fill) ++deepest;
    char text[24];
    TextBuilder line(text, sizeof text);
    line.Number(uint16_t(top - deepest)).Add(' ').Number(uint16_t(top - bottom));
    dos::Status file = dos::Create(path, 0);
    if (!file.Ok()) return false;
    bool ok = dos::WriteHandle(file.Value(), line.Text(), uint16_t(line.Size())).Ok();
    return dos::Close(file.Value()).Ok() && ok;
}

// The first memory block, from DOS's list of lists.
uint16_t FirstBlock() {
    pc::Regs r;
    r.AX = 0x5200;
    pc::Interrupt(0x21, r);
    return pc::Read16(pc::FarPtr(r.ES, uint16_t(r.BX - 2)));
}

// How deep the resident monitor's stack has been used. The stack ends its data segment, which
// ends its memory block.
bool StackUse(const char* path) {
    ProbeResult probe = MultiplexProbe();
    if (!probe.Found) return false;
    uint16_t data = probe.Header.Segment;
    uint16_t block = FirstBlock();
    uint32_t end = 0;
    for (uint16_t guard = 0; guard < 4096; ++guard) {
        uint32_t next = uint32_t(block) + 1 + pc::Read16(pc::FarPtr(block, 3));
        if (block < data && data < next) {
            end = next;
            break;
        }
        if (pc::Read8(pc::FarPtr(block, 0)) != pc::block::Middle || next > 0xFFFF) break;
        block = uint16_t(next);
    }
    if (end == 0 || end - data > 0x1000) return false;
    return WriteStackUse(path, data, 0, uint16_t((end - data) * 16));
}

// Runs the program at `program` with `tail` and then measures how deep it used its stack: its
// memory, freed when it ended, still holds what it left until DOS gives it out again. DOS put its
// environment and then its PSP into the free memory after our own block (and has merged them
// back into free memory since), so its PSP is the first paragraph there that starts with INT 20h
// and names our PSP as its parent; its stack top and segment are those of its MZ header.
bool ChildStackUse(const char* path, const char* program, const char* tail) {
    constexpr uint16_t SearchParagraphs = 0x1000;
    dos::Status file = dos::Open(program, dos::OpenMode::Read);
    if (!file.Ok()) return false;
    pc::FarPtr header = dos::At(dos::area::Path1);
    dos::Status read = dos::Read(file.Value(), header, 0x1C);
    dos::Close(file.Value());
    if (!read.Ok() || read.Value() != 0x1C || pc::Read16(header) != 0x5A4D) return false;
    uint16_t stack_segment = pc::Read16(header + 0x0E);
    uint16_t stack_top = pc::Read16(header + 0x10);
    if (!dos::Execute(program, tail).Ok()) return false;

    uint16_t own = dos::CurrentPsp();
    uint32_t after = uint32_t(own) + pc::Read16(pc::FarPtr(uint16_t(own - 1), 3));
    for (uint32_t psp = after; psp < after + SearchParagraphs && psp < 0xFFFF; ++psp) {
        pc::FarPtr at(uint16_t(psp), 0);
        if (pc::Read16(at) == 0x20CD && pc::Read16(at + 0x16) == own)
            return WriteStackUse(path, uint16_t(psp + 0x10 + stack_segment), 0, stack_top);
    }
    return false;
}

// The next word of `text` at `at`, NUL-terminated in place.
char* NextWord(char*& at) {
    while (IsSpace(*at)) ++at;
    char* word = at;
    while (*at != 0 && !IsSpace(*at)) ++at;
    if (*at != 0) *at++ = 0;
    return word;
}
}  // namespace

bool FileUse::Step(char* words) {
    char* at = words;
    char* action = NextWord(at);
    char* path = NextWord(at);
    if (action[0] == 0 || action[1] != 0) return false;
    switch (Upper(action[0])) {
    case 'R': return OpenAndClose(path, dos::OpenMode::Read);
    case 'W': return OpenAndClose(path, dos::OpenMode::Write);
    case 'B': return OpenAndClose(path, dos::OpenMode::ReadWrite);
    case 'C': return CreateAndClose(path);
    case 'N': return CreateNewAndClose(path);
    case 'X': return ExtendedOpen(path);
    case 'F': return FcbOpenAndClose(path, 0x0F);
    case 'Q': return FcbOpenAndClose(path, 0x16);
    case 'O': return LoadOverlay(path);
    case 'E': {
        char tail[128];
        tail[0] = ' ';
        CopyText(tail + 1, sizeof tail - 1, SkipSpaces(at));
        return dos::Execute(path, tail).Ok();
    }
    case 'K': PressHotKey(); return true;
    case 'D': return Dump(path);
    case 'M': return FreeMemory(path);
    case 'G': return dos::ChangeDir(path).Ok();
    case 'S': return StackUse(path);
    case 'L': return FillTable(path);
    case 'T': {
        char* program = NextWord(at);
        char tail[128];
        tail[0] = ' ';
        CopyText(tail + 1, sizeof tail - 1, SkipSpaces(at));
        return ChildStackUse(path, program, tail);
    }
    default: return false;
    }
}

uint8_t FileUse::Main() {
    // Keep only the image and stack, so that a program it starts gets the rest.
    uint32_t top = uint32_t(pc::StackPosition().Offset) + 2;
    dos::Resize(dos::CurrentPsp(), uint16_t((top + 15) / 16));
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    uint8_t number = 1;
    char* step = tail;
    for (;;) {
        char* end = step;
        while (*end != 0 && *end != '+') ++end;
        bool last = *end == 0;
        *end = 0;
        if (!Step(step)) {
            char text[48];
            TextBuilder(text, sizeof text).Add("FILEUSE: step ").Number(number).Add(" failed\r\n");
            dos::WriteStdout(text);
            return number;
        }
        if (last) return 0;
        step = end + 1;
        ++number;
    }
}

}  // namespace ku::test
