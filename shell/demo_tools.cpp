#include "shell/demo_tools.h"

#include "common/text.h"
#include "shell/command_help.h"

namespace ku::shell {

namespace {
void Say(const char* text) { dos::WriteStdout(text); }

// The first word of the command tail, upper-cased; false when there is none.
bool FirstWord(char* out, size_t room) {
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    const char* p = SkipSpaces(tail);
    size_t n = 0;
    while (p[n] && !IsSpace(p[n]) && n + 1 < room) {
        out[n] = p[n];
        ++n;
    }
    out[n] = 0;
    UpperCase(out);
    return n > 0;
}
}  // namespace

// EDIT FILE: the file's lines, numbered; then each line typed is added at its end, until a line
// with Ctrl+Z (F6).
uint8_t EditProgram::Main() {
    char name[80];
    if (!FirstWord(name, sizeof name)) {
        Say("EDIT: name the file to edit, as in EDIT C:\\DOCS\\NOTES.TXT\r\n");
        return 1;
    }
    uint32_t count = 0;
    dos::Status in = dos::Open(name, dos::OpenMode::Read);
    if (in.Ok()) {
        LineInput lines(in.Value());
        char line[LineInput::Room];
        size_t length = 0;
        while (lines.Next(line, length)) {
            char number[16];
            TextBuilder(number, sizeof number).Number(++count, 5).Add(": ");
            Say(number);
            WriteOutLine(line, length);
        }
        dos::Close(in.Value());
    }
    dos::Status out = dos::Open(name, dos::OpenMode::Write);
    if (out.Ok()) dos::Seek(out.Value(), dos::SeekFrom::End, 0);
    else out = dos::Create(name, 0);
    if (!out.Ok()) {
        Say("EDIT: cannot write ");
        Say(name);
        Say("\r\n");
        return 1;
    }
    Say("Type the lines to add; a line with F6 (Ctrl+Z) ends.\r\n");
    uint32_t added = 0;
    for (;;) {
        char line[128];
        dos::ReadLine(line, sizeof line);
        Say("\n");  // DOS ended the line with a carriage return only
        size_t n = 0;
        while (line[n] && line[n] != 0x1A) ++n;
        bool last = line[n] == 0x1A;
        if (n > 0 || !last) {
            dos::WriteHandle(out.Value(), line, uint16_t(n));
            dos::WriteHandle(out.Value(), "\r\n", 2);
            ++added;
        }
        if (last) break;
    }
    dos::Close(out.Value());
    char report[120];
    TextBuilder(report, sizeof report).Number(added).Add(" line(s) added to ").Add(name).Add("\r\n");
    Say(report);
    return 0;
}

// FORMAT d: a report on the diskette in the drive; erasing is left to DEL, which asks first.
// A fixed disk is not formatted at all: its files are the host's.
uint8_t FormatProgram::Main() {
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    if (AsksForHelp(tail)) {
        WriteHelp(help::Format);
        return 0;
    }
    char drive[8];
    if (!FirstWord(drive, sizeof drive)) {
        Say("Required parameter missing\r\n");
        return 1;
    }
    if (drive[0] < 'A' || drive[0] > 'Z' || drive[1] != ':' || drive[2] != 0) {
        Say("Invalid drive specification\r\n");
        return 1;
    }
    uint8_t number = uint8_t(drive[0] - 'A' + 1);
    bool removable = false;
    uint32_t free_bytes = 0;
    if (!dos::IsRemovable(number, removable).Ok() || !dos::FreeSpace(number, free_bytes)) {
        Say("Invalid drive specification\r\n");
        return 1;
    }
    if (!removable) {
        Say("Format not supported on drive ");
        Say(drive);
        Say("\r\n");
        return 4;  // DOS's FORMAT: a fatal error
    }
    char line[120];
    TextBuilder(line, sizeof line).Add("\r\nDrive ").Add(drive).Add(" has ").Number(free_bytes).Add(" bytes available.\r\n");
    Say(line);
    Say("This PC's FORMAT erases nothing. To empty a diskette, use DEL ");
    Say(drive);
    Say("*.* (it asks first);\r\nCOPY C:\\DOS\\EDIT.COM A: puts a file on it.\r\n");
    return 0;
}

}  // namespace ku::shell
