// The editor's screen: the frame with the file's name in its top border, the text rows of the
// window (a line longer than the window shows from the window's first column; a tab reaches to
// the next tab stop, so columns here are screen columns, not characters), the selection in
// reverse, and the status line with the file's name, the typing mode, the line and the column.
// Every row is built in a cell buffer and put into video memory whole.
#include "common/text.h"
#include "editor/editor.h"

namespace ku::editor {

namespace {
constexpr uint8_t Tab = 0x09;
constexpr uint16_t TabStop = 8;
constexpr const char* Untitled = "Untitled";

// The name without its drive and directories.
const char* FilePart(const char* name) {
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == ':') part = p + 1;
    return part;
}

void PutText(uint8_t* cells, uint8_t column, const char* text, uint8_t attribute) {
    for (; *text && column < ScreenColumns; ++text, ++column) {
        cells[column * 2] = uint8_t(*text);
        cells[column * 2 + 1] = attribute;
    }
}
}  // namespace

void Editor::DrawFrame() {
    ui_.SetColour(colours::Text);
    ui_.DrawBox(LineStyle::Single, place::FrameTop, 0, place::FrameBottom, ScreenColumns - 1);
    DrawTitle();
}

void Editor::DrawTitle() {
    ui_.SetColour(colours::Text);
    ui_.DrawHLine(LineStyle::Single, place::FrameTop, 1, ScreenColumns - 2);
    char title[20];
    TextBuilder(title, sizeof title).Add(' ').Add(name_[0] ? FilePart(name_) : Untitled).Add(' ');
    ui_.SetColour(colours::Status);
    ui_.GotoRowCol(place::FrameTop, uint8_t((ScreenColumns - TextLength(title)) / 2));
    ui_.WriteText(title);
}

uint16_t Editor::ScreenColumnOf(uint16_t column) const {
    uint16_t length = LineLength();
    uint16_t chars = column < length ? column : length;
    uint16_t at = 0;
    for (uint16_t i = 0; i < chars; ++i)
        at = text_.At(uint16_t(line_start_ + i)) == Tab ? uint16_t((at / TabStop + 1) * TabStop) : uint16_t(at + 1);
    return uint16_t(at + (column - chars));
}

// One line in the cells of a text row, from the window's first column on; a tab fills the blanks
// up to the next tab stop.
void Editor::DrawLine(uint8_t* cells, uint16_t start, uint16_t line_end) const {
    uint16_t first = 0, end = 0;
    bool selected = Selection(first, end);
    uint8_t plain = ui_.Pick(colours::Text);
    uint8_t reverse = ui_.Pick(colours::Selected);
    uint16_t right = uint16_t(left_ + place::TextColumns);
    uint16_t at = 0;
    for (uint16_t pos = start; pos <= line_end && at < right; ++pos) {
        // The cell after the line's end stands for its line end when that is selected.
        uint8_t c = pos < line_end ? text_.At(pos) : ' ';
        uint16_t width = c == Tab ? uint16_t(TabStop - at % TabStop) : 1;
        bool in_selection = selected && pos >= first && pos < end;
        if (pos == line_end && !in_selection) break;
        for (; width > 0 && at < right; --width, ++at) {
            if (at < left_) continue;
            uint16_t cell = uint16_t((place::FirstTextColumn + at - left_) * 2);
            cells[cell] = c == Tab ? ' ' : c;
            cells[cell + 1] = in_selection ? reverse : plain;
        }
    }
}

// Rows past the last line stay blank.
void Editor::DrawText() {
    uint8_t plain = ui_.Pick(colours::Text);
    uint16_t start = top_start_;
    bool more = top_start_ <= text_.Length();
    for (uint8_t row = 0; row < place::TextRows; ++row) {
        uint8_t cells[ScreenColumns * 2];
        ui_.SaveRow(uint8_t(place::FirstTextRow + row), cells);
        for (uint8_t k = 0; k < place::TextColumns; ++k) {
            cells[(place::FirstTextColumn + k) * 2] = ' ';
            cells[(place::FirstTextColumn + k) * 2 + 1] = plain;
        }
        uint16_t line_end = more ? text_.LineEnd(start) : start;
        if (more) DrawLine(cells, start, line_end);
        ui_.RestoreRow(uint8_t(place::FirstTextRow + row), cells);
        if (more && line_end >= text_.Length()) more = false;
        else if (more) start = uint16_t(line_end + 1);
    }
}

void Editor::DrawStatus() {
    uint8_t cells[ScreenColumns * 2];
    uint8_t status = ui_.Pick(colours::Status);
    for (uint8_t k = 0; k < ScreenColumns; ++k) {
        cells[k * 2] = ' ';
        cells[k * 2 + 1] = status;
    }
    if (note_ != nullptr) {
        PutText(cells, 1, note_, ui_.Pick(ku::colours::Attention));
    } else {
        char left[NameRoom + 24];
        TextBuilder(left, sizeof left).Add("F10=Menu  ").Add(name_[0] ? name_ : Untitled).Add(changed_ ? " *" : "");
        ShortenMiddle(left, 52, 20, 27);
        PutText(cells, 1, left, status);
        char right[32];
        TextBuilder(right, sizeof right)
            .Add(insert_ ? "   " : "Ovr")
            .Add("  Line:")
            .Number(uint32_t(line_) + 1)
            .Add("  Col:")
            .Number(uint32_t(ScreenColumnOf(column_)) + 1);
        PutText(cells, uint8_t(ScreenColumns - 1 - TextLength(right)), right, status);
    }
    ui_.RestoreRow(place::StatusRow, cells);
}

// The window follows the cursor: whole lines up and down, columns sideways.
void Editor::KeepCursorVisible() {
    if (top_line_ > line_ || top_start_ > line_start_) {
        top_start_ = line_start_;
        top_line_ = line_;
    }
    if (line_ >= top_line_ + place::TextRows) {
        top_start_ = line_start_;
        top_line_ = line_;
        for (uint8_t i = 1; i < place::TextRows; ++i) {
            top_start_ = text_.PreviousLineStart(top_start_);
            --top_line_;
        }
    }
    uint16_t at = ScreenColumnOf(column_);
    if (at < left_) left_ = at;
    if (at >= left_ + place::TextColumns) left_ = uint16_t(at - place::TextColumns + 1);
}

void Editor::PlaceCursor() {
    ui_.SetCursorShape(insert_ ? CursorShape::Underline : CursorShape::Block);
    ui_.GotoRowCol(uint8_t(place::FirstTextRow + (line_ - top_line_)),
                   uint8_t(place::FirstTextColumn + (ScreenColumnOf(column_) - left_)));
}

// A question on the status line, in the colour of attention, while its answer is read.
void Editor::ShowQuestion(const char* text) {
    Note(text);
    DrawStatus();
    note_ = nullptr;
}

// A text on the status line until the next key.
void Editor::Note(const char* text) {
    CopyText(note_text_, sizeof note_text_, text);
    note_ = note_text_;
}

}  // namespace ku::editor
