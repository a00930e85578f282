#pragma once
// The line editor of DOS's buffered keyboard input (0Ah and cooked reads of CON): the template
// keys of DOS (F1 or Right copies one character of the last line, F2 x copies up to x, F3 the
// rest, F4 x skips up to x, F5 makes the line the template, Del skips one, Ins inserts, F6 types
// Ctrl+Z, Esc starts again), and Up and Down through the earlier lines as a resident line editor
// gives them. Owns the template and the history; reads keys and echoes through the console.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pc::dos {

class Console;

class LineEditor {
public:
    static constexpr size_t HistoryLines = 32;

    // A line of at most `room` - 1 characters, ended by Enter (echoed as CR, not returned).
    std::string Edit(Console& console, uint8_t room);

    const std::string& Template() const { return template_; }
    const std::deque<std::string>& History() const { return history_; }
    // Keeps `line` as the newest of the history, unless it is empty or the newest already.
    void Remember(const std::string& line);

private:
    // The line being edited and what its characters take on the screen.
    struct Line {
        std::string text;
        std::vector<uint8_t> widths;
    };
    void Add(Console& console, Line& line, char c, uint8_t room);
    void EraseLast(Console& console, Line& line);
    void Replace(Console& console, Line& line, const std::string& text, uint8_t room);

    std::string template_;
    std::deque<std::string> history_;
};

}  // namespace pc::dos
