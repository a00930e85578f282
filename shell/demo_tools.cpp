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
