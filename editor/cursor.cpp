// The cursor in the text: its place as a line and a column, and the keys that move it. A key
// with Shift held extends the selection from where the cursor stood; without Shift it drops it.
#include "common/keys.h"
#include "editor/editor.h"

namespace ku::editor {

namespace {
bool IsWordCharacter(uint8_t c) { return c != ' ' && c != '\t' && c != LineFeed; }
}  // namespace

uint16_t Editor::LineLength() const { return uint16_t(text_.LineEnd(line_start_) - line_start_); }

uint16_t Editor::CursorPos() const {
    uint16_t length = LineLength();
    return uint16_t(line_start_ + (column_ < length ? column_ : length));
}

void Editor::GoTo(uint16_t pos) {
    if (pos > text_.Length()) pos = text_.Length();
    line_start_ = text_.LineStart(pos);
    column_ = uint16_t(pos - line_start_);
    line_ = text_.LineNumberOf(line_start_);
}

bool Editor::LineDown() {
    uint16_t end = text_.LineEnd(line_start_);
    if (end >= text_.Length()) return false;
    line_start_ = uint16_t(end + 1);
    ++line_;
    return true;
}

bool Editor::LineUp() {
    if (line_start_ == 0) return false;
    line_start_ = text_.PreviousLineStart(line_start_);
    --line_;
    return true;
}

// Ctrl+Left: to the start of the word before the cursor, across line ends.
void Editor::WordLeft() {
    uint16_t pos = CursorPos();
    while (pos > 0 && !IsWordCharacter(text_.At(uint16_t(pos - 1)))) --pos;
    while (pos > 0 && IsWordCharacter(text_.At(uint16_t(pos - 1)))) --pos;
    GoTo(pos);
}

// Ctrl+Right: to the start of the next word.
void Editor::WordRight() {
    uint16_t pos = CursorPos();
    uint16_t length = text_.Length();
    while (pos < length && IsWordCharacter(text_.At(pos))) ++pos;
    while (pos < length && !IsWordCharacter(text_.At(pos))) ++pos;
    GoTo(pos);
}

// The cursor keys; false for any other key.
bool Editor::MoveCursorKey() {
    if (ui_.KeyChar != 0) return false;
    uint16_t before = CursorPos();
    switch (ui_.KeyScan) {
    case key::Up: LineUp(); break;
    case key::Down: LineDown(); break;
    case key::Left:
        if (column_ > LineLength()) column_ = LineLength();
        if (column_ > 0) --column_;
        else if (LineUp()) column_ = LineLength();
        break;
    case key::Right:
        if (column_ < LineLength() || (column_ < LastFreeColumn && !Shifted())) ++column_;
        else if (Shifted() && LineDown()) column_ = 0;
        break;
    case key::Home: column_ = 0; break;
    case key::End: column_ = LineLength(); break;
    case key::PgUp:
        for (uint8_t i = 0; i < place::TextRows && LineUp(); ++i) {
            if (top_start_ == 0) continue;
            top_start_ = text_.PreviousLineStart(top_start_);
            --top_line_;
        }
        break;
    case key::PgDn:
        for (uint8_t i = 0; i < place::TextRows && LineDown(); ++i) {
            top_start_ = text_.NextLineStart(top_start_);
            ++top_line_;
        }
        break;
    case key::CtrlHome: GoTo(0); break;
    case key::CtrlEnd: GoTo(text_.Length()); break;
    case key::CtrlLeft: WordLeft(); break;
    case key::CtrlRight: WordRight(); break;
    default: return false;
    }
    if (!Shifted()) {
        ClearSelection();
    } else if (!selecting_) {
        selecting_ = true;
        anchor_ = before;
    }
    return true;
}

}  // namespace ku::editor
