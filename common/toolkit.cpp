// Cells, lines, boxes, scrolling, the message line and the pull-down save area.
#include "common/toolkit.h"

#include "common/bytes.h"
#include "common/keys.h"
#include "program_interface/layouts.h"

namespace ku {

namespace {

// Line-drawing characters of code page 437: single, double.
struct LineChars {
    uint8_t Horizontal, Vertical, TopLeft, TopRight, BottomLeft, BottomRight;
};
constexpr LineChars SingleLines{0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};
constexpr LineChars DoubleLines{0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};
constexpr uint8_t DividerLeft = 0xC3;
constexpr uint8_t DividerRight = 0xB4;

constexpr const LineChars& Lines(LineStyle style) {
    return style == LineStyle::Single ? SingleLines : DoubleLines;
}

constexpr uint16_t VideoColour = 0xB800;
constexpr uint16_t VideoMono = 0xB000;

void VideoCall(pc::Regs& r) { pc::Interrupt(0x10, r); }

}  // namespace

void Toolkit::Init() {
    for (uint16_t i = 0; i < sizeof blank_rows_; i += 2) {
        blank_rows_[i] = ' ';
        blank_rows_[i + 1] = 0x07;
    }
    ClearKeyQueue();
    video_segment_ = CurrentMode() == 7 ? VideoMono : VideoColour;
}

uint8_t Toolkit::CurrentMode() const {
    pc::Regs r;
    r.AX = 0x0F00;
    pc::Interrupt(0x10, r);
    return uint8_t(r.AL() & 0x7F);
}

void Toolkit::SelectMode(uint8_t mode) {
    if (CurrentMode() != mode) {
        pc::Regs r;
        r.AX = mode;
        VideoCall(r);
    }
    video_segment_ = mode == 7 ? VideoMono : VideoColour;
}

pc::FarPtr Toolkit::CellAt(uint8_t row, uint8_t column) const {
    return pc::FarPtr(video_segment_, uint16_t((row * ScreenColumns + column) * 2));
}

void Toolkit::MoveHardwareCursor(uint8_t row, uint8_t column) {
    pc::Regs r;
    r.AX = 0x0200;
    r.DX = uint16_t(row << 8 | column);
    VideoCall(r);
}

void Toolkit::GotoRowCol(uint8_t row, uint8_t column) {
    CursorRow = row;
    CursorCol = column;
    MoveHardwareCursor(row, column);
}

void Toolkit::SetCursorShape(CursorShape shape) {
    // The character cell is 8 scan lines on colour adapters, 14 on the monochrome one.
    bool mono = video_segment_ == VideoMono;
    uint16_t lines = 0x2000;  // bit 5 of the start line hides the cursor
    if (shape == CursorShape::Block) lines = mono ? 0x000D : 0x0007;
    if (shape == CursorShape::Underline) lines = mono ? 0x0B0C : 0x0607;
    pc::Regs r;
    r.AX = 0x0100;
    r.CX = lines;
    VideoCall(r);
}

void Toolkit::PutCell(uint8_t character) {
    pc::Write16(CellAt(uint8_t(CursorRow), uint8_t(CursorCol)), uint16_t(attribute_ << 8 | character));
}

uint8_t Toolkit::GetCell() const { return pc::Read8(CellAt(uint8_t(CursorRow), uint8_t(CursorCol))); }

uint8_t Toolkit::CharAt(uint8_t row, uint8_t column) const { return pc::Read8(CellAt(row, column)); }
uint8_t Toolkit::AttributeAt(uint8_t row, uint8_t column) const { return pc::Read8(CellAt(row, column) + 1); }

void Toolkit::PaintAt(uint8_t row, uint8_t column, uint8_t attribute) {
    pc::Write8(CellAt(row, column) + 1, uint8_t(attribute & 0x7F));
}

void Toolkit::WriteCount(const char* text, uint16_t count) {
    uint16_t column = CursorCol;
    uint8_t row = uint8_t(CursorRow);
    for (uint16_t i = 0; i < count && text[i] != 0 && column < ScreenColumns; ++i, ++column)
        pc::Write16(CellAt(row, uint8_t(column)), uint16_t(attribute_ << 8 | uint8_t(text[i])));
    MoveHardwareCursor(row, uint8_t(column < ScreenColumns ? column : ScreenColumns - 1));
}

void Toolkit::WriteText(const char* text) { WriteCount(text, 0xFFFF); }

void Toolkit::WriteRepeated(uint8_t character, uint16_t count) {
    uint8_t row = uint8_t(CursorRow);
    for (uint16_t i = 0, column = CursorCol; i < count && column < ScreenColumns; ++i, ++column)
        pc::Write16(CellAt(row, uint8_t(column)), uint16_t(attribute_ << 8 | character));
}

void Toolkit::DrawHLine(LineStyle style, uint8_t row, uint8_t first, uint8_t last) {
    GotoRowCol(row, first);
    WriteRepeated(Lines(style).Horizontal, uint16_t(last - first + 1));
}

void Toolkit::DrawVLine(LineStyle style, uint8_t first, uint8_t column, uint8_t last) {
    for (uint8_t row = first; row <= last; ++row) {
        GotoRowCol(row, column);
        PutCell(Lines(style).Vertical);
    }
}

void Toolkit::DrawDivider(LineStyle style, uint8_t row, uint8_t left, uint8_t right) {
    DrawHLine(style, row, uint8_t(left + 1), uint8_t(right - 1));
    GotoRowCol(row, left);
    PutCell(DividerLeft);
    GotoRowCol(row, right);
    PutCell(DividerRight);
}

void Toolkit::DrawBox(LineStyle style, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    for (uint8_t row = uint8_t(top + 1); row < bottom; ++row) {
        GotoRowCol(row, uint8_t(left + 1));
        WriteRepeated(' ', uint16_t(right - left - 1));
    }
    DrawVLine(style, uint8_t(top + 1), right, uint8_t(bottom - 1));
    DrawVLine(style, uint8_t(top + 1), left, uint8_t(bottom - 1));
    DrawHLine(style, top, uint8_t(left + 1), uint8_t(right - 1));
    DrawHLine(style, bottom, uint8_t(left + 1), uint8_t(right - 1));
    const LineChars& c = Lines(style);
    GotoRowCol(top, left);
    PutCell(c.TopLeft);
    GotoRowCol(top, right);
    PutCell(c.TopRight);
    GotoRowCol(bottom, left);
    PutCell(c.BottomLeft);
    GotoRowCol(bottom, right);
    PutCell(c.BottomRight);
}

void Toolkit::ScrollWindow(ScrollDirection direction, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                           uint8_t right) {
    if (lines == 1 && top < bottom) {
        // One line in text mode: move the window's cells ourselves, a row at a time.
        uint16_t width = uint16_t(right - left + 1);
        uint8_t row_cells[ScreenColumns * 2];
        bool up = direction == ScrollDirection::Up;
        for (uint8_t k = 0; k < bottom - top; ++k) {
            uint8_t to = up ? uint8_t(top + k) : uint8_t(bottom - k);
            uint8_t from = up ? uint8_t(to + 1) : uint8_t(to - 1);
            pc::ReadBlock(CellAt(from, left), row_cells, uint16_t(width * 2));
            pc::WriteBlock(CellAt(to, left), row_cells, uint16_t(width * 2));
        }
        uint8_t freed = up ? bottom : top;
        for (uint16_t i = 0; i < width; ++i) {
            row_cells[2 * i] = ' ';
            row_cells[2 * i + 1] = attribute_;
        }
        pc::WriteBlock(CellAt(freed, left), row_cells, uint16_t(width * 2));
        return;
    }
    pc::Regs r;
    r.AX = uint16_t(uint8_t(direction) << 8 | lines);
    r.BX = uint16_t(attribute_ << 8);
    r.CX = uint16_t(top << 8 | left);
    r.DX = uint16_t(bottom << 8 | right);
    VideoCall(r);
}

void Toolkit::RedrawMessageLine() {
    SetColour(colours::Frame);
    DrawHLine(LineStyle::Double, MessageRow, 1, ScreenColumns - 2);
}

void Toolkit::ShowMessage(const char* text) {
    RedrawMessageLine();
    SetColour(colours::Attention);
    GotoRowCol(MessageRow, 1);
    WriteText(text);
}

Answer Toolkit::AskYesNo(const char* question) {
    ShowMessage(question);
    Answer answer;
    for (;;) {
        ReadKey();
        if (KeyIs('Y') || ScanIs(key::Alt('Y'))) {
            answer = Answer::Yes;
            break;
        }
        if (KeyIs('N') || ScanIs(key::Alt('N')) || KeyIs(key::Esc)) {
            answer = Answer::No;
            break;
        }
    }
    RedrawMessageLine();
    return answer;
}

void Toolkit::SaveRows(uint8_t* to, uint8_t first_row, uint8_t rows) {
    pc::ReadBlock(CellAt(first_row, 0), to, uint16_t(rows * ScreenColumns * 2));
}

void Toolkit::RestoreRows(const uint8_t* from, uint8_t first_row, uint8_t rows) {
    pc::WriteBlock(CellAt(first_row, 0), from, uint16_t(rows * ScreenColumns * 2));
}

void Toolkit::BeginDiskOp() {
    SaveRows(disk_save_, 1, 2);
    RestoreRows(blank_rows_, 1, 2);
    GotoRowCol(0, 1);
    critical.CritErrorFlag = 0;
}

void Toolkit::EndDiskOp() {
    RestoreRows(disk_save_, 1, 2);
    GotoRowCol(0, 1);
}

void Toolkit::OpenPullDown(const Rect& rect) {
    uint16_t width = uint16_t((rect.Right - rect.Left + 1) * 2);
    for (uint8_t row = rect.Top, k = 0; row <= rect.Bottom; ++row, ++k)
        pc::ReadBlock(CellAt(row, rect.Left), pull_down_save_ + k * width, width);
    DrawBox(LineStyle::Single, rect.Top, rect.Left, rect.Bottom, rect.Right);
}

void Toolkit::ClosePullDown(const Rect& rect) {
    uint16_t width = uint16_t((rect.Right - rect.Left + 1) * 2);
    for (uint8_t row = rect.Top, k = 0; row <= rect.Bottom; ++row, ++k)
        pc::WriteBlock(CellAt(row, rect.Left), pull_down_save_ + k * width, width);
}

}  // namespace ku
