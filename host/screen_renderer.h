#pragma once
// Turns the PC's 80x25 text screen into terminal output: code page 437 as UTF-8, the 16 colours
// (or the monochrome attributes) as SGR sequences, and only the cells that changed since the last
// frame. Pure: it reads a captured frame and returns bytes; it does not touch the terminal.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Machine;
}

namespace ku::host {

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;

// One frame of the text screen, as video memory holds it (character, attribute per cell).
struct ScreenFrame {
    std::array<uint8_t, ScreenRows * ScreenColumns * 2> Cells{};
    uint8_t CursorRow = 0;
    uint8_t CursorColumn = 0;
    bool CursorVisible = true;
    bool Mono = false;

    uint8_t Char(int row, int col) const { return Cells[size_t((row * ScreenColumns + col) * 2)]; }
    uint8_t Attribute(int row, int col) const { return Cells[size_t((row * ScreenColumns + col) * 2 + 1)]; }
};

// Reads page 0 of video memory, the cursor and its shape from the PC.
ScreenFrame CaptureScreen(const pc::Machine& machine);

// A glyph of code page 437 as UTF-8.
using GlyphFn = std::string_view (*)(uint8_t);
std::string_view Cp437Glyph(uint8_t c);

class ScreenRenderer {
public:
    explicit ScreenRenderer(GlyphFn glyph = &Cp437Glyph);

    // The bytes that bring the terminal from the last frame to `frame`. The first call, and the
    // first after Invalidate, draws every cell.
    std::string Render(const ScreenFrame& frame);
    // The terminal's contents are unknown (it was resized or showed a message).
    void Invalidate() { valid_ = false; }

    // The SGR sequence of a PC attribute, e.g. "\x1b[0;37;44m".
    static std::string AttributeSgr(uint8_t attribute, bool mono);

private:
    static constexpr size_t HideCursorAbove = 8;
    void MoveTo(std::string& out, int row, int col);

    GlyphFn glyph_;
    ScreenFrame last_;
    bool valid_ = false;
    // The terminal's state as our output left it; -1 = unknown. A column of 80 is the state
    // after the last column was written, before the terminal wraps.
    int term_row_ = -1;
    int term_col_ = -1;
    int term_attr_ = -1;
    int term_cursor_visible_ = -1;
};

}  // namespace ku::host
