#include "shell/mem.h"

#include "common/text.h"
#include "program_interface/layouts.h"
#include "shell/command_help.h"

namespace ku::shell {

namespace {

constexpr uint32_t ConventionalBytes = 655360;  // 640 KB up to A000h
constexpr int MaxEntries = 32;

// One line of MEM /C: a program with all that the processes of its name own, or a free area.
struct Entry {
    char Name[9];
    uint16_t Owner;  // 0 for a free area
    uint32_t Bytes;
};

// The name MEM shows for the owner of a block: DOS for DOS, else the program name DOS keeps in
// the header of the owner's PSP block.
void OwnerName(uint16_t owner, char (&name)[9]) {
    if (owner == pc::block::DosOwner) {
        CopyText(name, sizeof name, "MSDOS");
        return;
    }
    char raw[9] = {};
    pc::ReadBlock(pc::FarPtr(uint16_t(owner - 1), offsetof(pc::MemoryBlockHeader, Name)), raw, 8);
    CopyText(name, sizeof name, raw[0] ? raw : "(unnamed)");
}

void Say(const char* text) { dos::WriteStdout(text); }

// "613.8K" as DOS shows sizes: kilobytes to a tenth, rounded.
void AddKilobytes(TextBuilder& b, uint32_t bytes) {
    uint32_t tenths = (bytes * 10 + 512) / 1024;
    b.Add('(').Number(tenths / 10, 3).Add('.').Number(tenths % 10).Add("K)");
}

void Line(const char* name, uint32_t bytes) {
    char line[80];
    TextBuilder b(line, sizeof line);
    b.Add("  ").Add(name).PadTo(15).Number(bytes, 10).Add("      ");
    AddKilobytes(b, bytes);
    size_t digits = 1;
    while (digits < 8 && (bytes >> (digits * 4)) != 0) ++digits;
    b.PadTo(size_t(52 - digits)).Hex(bytes, digits).Add("\r\n");
    Say(line);
}

}  // namespace

uint8_t MemProgram::Main() {
    char tail[32];
    dos::CommandTail(tail, sizeof tail);
    if (AsksForHelp(tail)) {
        WriteHelp(help::Mem);
        return 0;
    }
    const char* p = SkipSpaces(tail);
    bool classify = false;
    if (*p == '/' && (p[1] == 'C' || p[1] == 'c') && *SkipSpaces(p + 2) == 0) {
        classify = true;
    } else if (*p != 0) {
        Say("Invalid parameter\r\n");
        return 1;
    }
    uint16_t own = dos::CurrentPsp();

    pc::Regs r;
    r.AX = 0x5200;
    pc::Interrupt(0x21, r);
    uint16_t first = pc::Read16(pc::FarPtr(r.ES, uint16_t(r.BX - 2)));

    // DOS itself: everything below the first block header.
    Entry entries[MaxEntries];
    int count = 0;
    entries[count++] = Entry{"MSDOS", pc::block::DosOwner, uint32_t(first) * 16};
    uint32_t free_total = 0, largest = 0, run = 0;
    bool damaged = false;
    pc::MemoryBlockView block(first);
    for (;;) {
        if (!block.IsValid()) {
            damaged = true;
            break;
        }
        uint32_t bytes = (uint32_t(block.Size()) + 1) * 16;
        uint16_t owner = block.Owner();
        // MEM's own blocks are free again once it ends, and shown so.
        if (owner == pc::block::FreeOwner || owner == own) {
            if (run == 0 && count < MaxEntries) entries[count++] = Entry{"FREE", 0, 0};
            run += bytes;
            entries[count - 1].Bytes = run;
            free_total += bytes;
        } else {
            if (run > largest) largest = run;
            run = 0;
            char name[9];
            OwnerName(owner, name);
            int found = 0;
            while (found < count && !(entries[found].Owner != 0 && EqualNoCase(entries[found].Name, name))) ++found;
            if (found == count && count < MaxEntries) {
                Entry e{"", owner, 0};
                CopyText(e.Name, sizeof e.Name, name);
                entries[count++] = e;
            }
            if (found < count) entries[found].Bytes += bytes;
        }
        if (block.IsLast()) break;
        uint32_t next = block.NextHeader();
        if (next > 0xFFFF) {
            damaged = true;
            break;
        }
        block = pc::MemoryBlockView(uint16_t(next));
    }
    if (run > largest) largest = run;
    if (damaged) {
        Say("Memory allocation error\r\n");
        return 1;
    }
    // A program's largest size is what the largest free area holds without its header.
    uint32_t executable = largest >= 16 ? largest - 16 : 0;

    char line[80];
    if (classify) {
        Say("\r\nConventional Memory :\r\n\r\n");
        Say("  Name                Size in Decimal       Size in Hex\r\n");
        Say("-------------      ---------------------   -------------\r\n");
        for (int i = 0; i < count; ++i) Line(entries[i].Name, entries[i].Bytes);
        TextBuilder t(line, sizeof line);
        t.Add("\r\nTotal  FREE :  ").Number(free_total, 11).Add("      ");
        AddKilobytes(t, free_total);
        Say(t.Add("\r\n").Text());
        TextBuilder a(line, sizeof line);
        a.Add("\r\nTotal bytes available to programs : ").Number(free_total, 11).Add("   ");
        AddKilobytes(a, free_total);
        Say(a.Add("\r\n").Text());
        TextBuilder l(line, sizeof line);
        l.Add("Largest executable program size :   ").Number(executable, 11).Add("   ");
        AddKilobytes(l, executable);
        Say(l.Add("\r\n").Text());
        return 0;
    }
    Say("\r\n");
    Say(TextBuilder(line, sizeof line).Number(ConventionalBytes, 10).Add(" bytes total conventional memory\r\n").Text());
    Say(TextBuilder(line, sizeof line).Number(ConventionalBytes, 10).Add(" bytes available to MS-DOS\r\n").Text());
    Say(TextBuilder(line, sizeof line).Number(executable, 10).Add(" largest executable program size\r\n").Text());
    return 0;
}

}  // namespace ku::shell
