#include "platform/dos/line_editor.h"

#include "platform/dos/console.h"

namespace pc::dos {

namespace {
// Scan codes of the editing keys (IBM PC keyboard).
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40;
constexpr uint8_t Up = 0x48, Left = 0x4B, Right = 0x4D, Down = 0x50, Ins = 0x52, Del = 0x53;
constexpr char CtrlZ = 0x1A;
}  // namespace

void LineEditor::Add(Console& console, Line& line, char c, uint8_t room) {
    if (line.text.size() + 1 >= room) {
        console.WriteChar(7);
        return;
    }
    uint8_t before = console.CursorColumn();
    // DOS shows control characters as ^ and a letter; a tab moves to the next stop.
    if (uint8_t(c) < 0x20 && c != '\t') {
        console.WriteChar('^');
        console.WriteChar(uint8_t(c + '@'));
    } else {
        console.WriteChar(uint8_t(c));
    }
    uint8_t after = console.CursorColumn();
    line.text.push_back(c);
    line.widths.push_back(uint8_t(after > before ? after - before : 1));
}

void LineEditor::EraseLast(Console& console, Line& line) {
    if (line.text.empty()) return;
    for (uint8_t i = 0; i < line.widths.back(); ++i) console.Write("\b \b");
    line.text.pop_back();
    line.widths.pop_back();
}

void LineEditor::Replace(Console& console, Line& line, const std::string& text, uint8_t room) {
    while (!line.text.empty()) EraseLast(console, line);
    for (char c : text) Add(console, line, c, room);
}

std::string LineEditor::Edit(Console& console, uint8_t room) {
    Line line;
    if (room == 0) return line.text;
    size_t at = 0;  // the next character of the template
    bool insert = false;
    size_t recall = history_.size();  // the history line Up and Down showed last
    auto copy_template = [&](size_t end) {
        while (at < end && at < template_.size() && line.text.size() + 1 < room) Add(console, line, template_[at++], room);
    };
    // After a Ctrl+C the line starts again, on the new line that "^C" left.
    uint32_t breaks = console.Breaks();
    auto read = [&] {
        uint8_t key = console.ReadChar(BreakCheck::On);
        if (console.Breaks() != breaks) {
            breaks = console.Breaks();
            line = Line{};
            at = 0;
        }
        return key;
    };
    for (;;) {
        uint8_t c = read();
        if (c == 0) {
            uint8_t scan = console.ReadChar();
            switch (scan) {
            case F1:
            case Right: copy_template(at + 1); break;
            case F2:
            case F4: {
                uint8_t key = read();
                if (key == 0) {
                    console.ReadChar();
                    break;
                }
                size_t found = template_.find(char(key), at + 1);
                if (found == std::string::npos) break;
                if (scan == F2) copy_template(found);
                else at = found;
                break;
            }
            case F3: copy_template(template_.size()); break;
            case F5:
                // The line becomes the template; editing starts again on a new line.
                template_ = line.text;
                console.Write("@\r\n");
                line = Line{};
                at = 0;
                break;
            case F6: Add(console, line, CtrlZ, room); break;
            case Del:
                if (at < template_.size()) ++at;
                break;
            case Ins: insert = !insert; break;
            case Left:
                EraseLast(console, line);
                if (at > 0) --at;
                break;
            case Up:
            case Down:
                if (history_.empty()) break;
                if (scan == Up && recall > 0) --recall;
                if (scan == Down && recall < history_.size()) ++recall;
                Replace(console, line, recall < history_.size() ? history_[recall] : std::string(), room);
                at = line.text.size();
                break;
            default: break;  // other extended keys do nothing in a line
            }
            continue;
        }
        if (c == '\r') break;
        if (c == 8 || c == 0x7F) {
            if (!line.text.empty() && at > 0) --at;
            EraseLast(console, line);
            continue;
        }
        if (c == 0x1B) {  // Esc cancels the line, as DOS does with a backslash and a new line
            console.Write("\\\r\n");
            line = Line{};
            at = 0;
            continue;
        }
        size_t before = line.text.size();
        Add(console, line, char(c), room);
        if (!insert && line.text.size() > before) ++at;
    }
    console.WriteChar('\r');
    template_ = line.text;
    Remember(line.text);
    return line.text;
}

void LineEditor::Remember(const std::string& line) {
    if (line.empty() || (!history_.empty() && history_.back() == line)) return;
    history_.push_back(line);
    if (history_.size() > HistoryLines) history_.pop_front();
}

}  // namespace pc::dos
