#include "host/screen_renderer.h"

#include "platform/bios/cp437.h"
#include "program_interface/layouts.h"
#include "platform/machine.h"

namespace ku::host {

namespace {
// PC colour numbers (blue = 1, red = 4) to ANSI colour numbers (red = 1, blue = 4).
constexpr uint8_t AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(digits[--len]);
}
}  // namespace

std::string_view Cp437Glyph(uint8_t c) {
    static const auto table = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) pc::cp437::AppendUtf8(t[size_t(i)], pc::cp437::ToUnicode(uint8_t(i)));
        return t;
    }();
    return table[c];
}

ScreenFrame CaptureScreen(const pc::Machine& machine) {
    const pc::Memory& m = machine.memory;
    ScreenFrame frame;
    uint8_t mode = m.Read8(pc::FarPtr(pc::bda::Segment, pc::bda::VideoMode));
    frame.Mono = mode == 7;
    uint16_t segment = frame.Mono ? 0xB000 : 0xB800;
    m.ReadBlock(pc::FarPtr(segment, 0), frame.Cells.data(), uint32_t(frame.Cells.size()));
    uint16_t cursor = m.Read16(pc::FarPtr(pc::bda::Segment, pc::bda::CursorPositions));
    frame.CursorColumn = uint8_t(cursor);
    frame.CursorRow = uint8_t(cursor >> 8);
    // Start line with bit 5 set (or start below end beyond the cell) hides the cursor, as the
    // CRT controller does with cursor shape 2000h.
    uint16_t shape = m.Read16(pc::FarPtr(pc::bda::Segment, pc::bda::CursorShape));
    frame.CursorVisible = (shape & 0x2000) == 0 && frame.CursorRow < ScreenRows && frame.CursorColumn < ScreenColumns;
    return frame;
}

ScreenRenderer::ScreenRenderer(GlyphFn glyph) : glyph_(glyph) {}

std::string ScreenRenderer::AttributeSgr(uint8_t attribute, bool mono) {
    std::string out = "\x1b[0";
    if (mono) {
        // MDA attributes: 70h reverse, 00h/08h/80h/88h invisible, foreground 1 underlined,
        // bit 3 bright, bit 7 blink.
        uint8_t low = attribute & 0x77;
        if (low == 0x70) {
            out += ";30;47";
        } else if (low == 0x00) {
            out += ";30;40";
        } else {
            if ((attribute & 0x07) == 0x01) out += ";4";
            out += (attribute & 0x08) ? ";1;97;40" : ";37;40";
        }
        if (attribute & 0x80) out += ";5";
        out += 'm';
        return out;
    }
    uint8_t fg = attribute & 0x0F;
    uint8_t bg = (attribute >> 4) & 0x07;
    out += ';';
    AppendNumber(out, (fg < 8 ? 30 : 90) + AnsiColour[fg & 7]);
    out += ';';
    AppendNumber(out, 40 + AnsiColour[bg]);
    if (attribute & 0x80) out += ";5";
    out += 'm';
    return out;
}

void ScreenRenderer::MoveTo(std::string& out, int row, int col) {
    if (term_row_ == row && term_col_ == col) return;
    if (term_row_ >= 0 && term_col_ == ScreenColumns && row == term_row_ + 1 && col == 0) {
        // After the last column the terminal waits to wrap; CR LF goes to the next row.
        out += "\r\n";
    } else if (term_row_ == row && term_col_ >= 0 && term_col_ < col && term_col_ < ScreenColumns) {
        out += "\x1b[";
        if (col - term_col_ > 1) AppendNumber(out, col - term_col_);
        out += 'C';
    } else {
        out += "\x1b[";
        AppendNumber(out, row + 1);
        if (col != 0) {
            out += ';';
            AppendNumber(out, col + 1);
        }
        out += 'H';
    }
    term_row_ = row;
    term_col_ = col;
}

std::string ScreenRenderer::Render(const ScreenFrame& frame) {
    std::string out;
    bool full = !valid_ || frame.Mono != last_.Mono;
    if (full) {
        term_row_ = term_col_ = term_attr_ = term_cursor_visible_ = -1;
    }
    // Many changes are drawn with the cursor hidden, so it does not flicker across the screen.
    size_t changed = 0;
    for (size_t i = 0; i < frame.Cells.size() && changed <= HideCursorAbove; i += 2)
        if (full || frame.Cells[i] != last_.Cells[i] || frame.Cells[i + 1] != last_.Cells[i + 1]) ++changed;
    if (changed > HideCursorAbove && term_cursor_visible_ != 0) {
        out += "\x1b[?25l";
        term_cursor_visible_ = 0;
    }
    for (int row = 0; row < ScreenRows; ++row) {
        for (int col = 0; col < ScreenColumns; ++col) {
            size_t i = size_t((row * ScreenColumns + col) * 2);
            uint8_t ch = frame.Cells[i];
            uint8_t attr = frame.Cells[i + 1];
            if (!full && ch == last_.Cells[i] && attr == last_.Cells[i + 1]) continue;
            MoveTo(out, row, col);
            if (term_attr_ != attr) {
                out += AttributeSgr(attr, frame.Mono);
                term_attr_ = attr;
            }
            out += glyph_(ch);
            // After the last column the cursor stays there, waiting to wrap (column 80 here).
            term_col_ = col + 1;
        }
    }
    if (frame.CursorVisible) {
        MoveTo(out, frame.CursorRow, frame.CursorColumn);
        if (term_cursor_visible_ != 1) {
            out += "\x1b[?25h";
            term_cursor_visible_ = 1;
        }
    } else if (term_cursor_visible_ != 0) {
        out += "\x1b[?25l";
        term_cursor_visible_ = 0;
    }
    last_ = frame;
    valid_ = true;
    return out;
}

}  // namespace ku::host
