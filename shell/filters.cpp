// What the three filters share: line input and line output; and MORE.

#include "shell/filters.h"

#include "common/text.h"
#include "shell/command_help.h"
#include "program_interface/layouts.h"

namespace ku::shell {

bool LineInput::Fill() {
    if (ended_) return false;
    dos::Status r = dos::Read(handle_, dos::At(filter_area::Input), filter_area::InputBytes);
    if (!r.Ok() || r.Value() == 0) {
        ended_ = true;
        return false;
    }
    size_ = r.Value();
    at_ = 0;
    return true;
}

bool LineInput::Next(char (&line)[Room], size_t& length) {
    length = 0;
    bool any = false;
    for (;;) {
        if (at_ >= size_ && !Fill()) break;
        char c = char(pc::Read8(dos::At(uint16_t(filter_area::Input + at_))));
        ++at_;
        if (skip_lf_) {
            skip_lf_ = false;
            if (c == '\n') continue;
        }
        if (c == 0x1A) {
            ended_ = true;
            size_ = at_ = 0;
            break;
        }
        any = true;
        if (c == '\r' || c == '\n') {
            skip_lf_ = c == '\r';
            break;
        }
        line[length++] = c;
        if (length + 1 == Room) break;
    }
    line[length] = 0;
    return any;
}

void WriteOutLine(const char* text, size_t length) {
    dos::WriteHandle(1, text, uint16_t(length));
    dos::WriteHandle(1, "\r\n", 2);
}

// MORE: standard input to standard output a screen at a time, "-- More --" and a key between.
uint8_t MoreProgram::Main() {
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    if (AsksForHelp(tail)) {
        WriteHelp(help::More);
        return 0;
    }
    uint8_t columns = pc::Read8(pc::FarPtr(pc::bda::Segment, pc::bda::ScreenColumns));
    uint8_t rows = uint8_t(pc::Read8(pc::FarPtr(pc::bda::Segment, pc::bda::ScreenRowsMinusOne)) + 1);
    if (columns == 0) columns = 80;
    if (rows < 2) rows = 25;
    LineInput input(0);
    char line[LineInput::Room];
    size_t length = 0;
    int shown = 0;
    while (input.Next(line, length)) {
        // The rows the line takes on the screen, tabs to the next stop of 8.
        size_t column = 0;
        for (size_t i = 0; i < length; ++i) column = line[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
        int taken = column == 0 ? 1 : int((column + columns - 1) / columns);
        if (shown > 0 && shown + taken > rows - 1) {
            dos::WriteHandle(1, "-- More --", 10);
            // The key comes from the keyboard: standard input is the text being shown.
            if (dos::ReadKey() == 0) dos::ReadKey();
            dos::WriteHandle(1, "\r\n", 2);
            shown = 0;
        }
        WriteOutLine(line, length);
        shown += taken;
    }
    return 0;
}

}  // namespace ku::shell
