// The keys: read from DOS's direct console input with the letters as typed (the toolkit's own
// reader upper-cases them, which suits a form but not a text) and the Shift keys from the BIOS
// status byte; and the keys that change the text: characters, Enter, Tab, Backspace, Del, Ins.
#include "common/keys.h"
#include "common/text.h"
#include "editor/editor.h"
#include "program_interface/layouts.h"

namespace ku::editor {

namespace {
constexpr uint8_t TabWidth = 8;
}  // namespace

void Editor::ReadEditKey() {
    uint8_t c = dos::DirectInput();
    ui_.KeyChar = c;
    ui_.KeyScan = c == 0 ? dos::DirectInput() : 0;
    shift_ = pc::Read8(pc::FarPtr(pc::bda::Segment, pc::bda::KeyboardStatus));
}

bool Editor::NoRoom() {
    char text[80];
    TextBuilder(text, sizeof text).Add("The text is full: EDIT holds ").Number(text_.Capacity()).Add(" bytes");
    Note(text);
    return false;
}

bool Editor::Changed(bool ok) {
    if (ok) changed_ = true;
    return ok;
}

// A cursor past the end of its line: blanks up to it, so that what is typed lands there.
bool Editor::FillToCursor(uint16_t& pos) {
    uint16_t length = LineLength();
    pos = uint16_t(line_start_ + length);
    if (column_ <= length) {
        pos = uint16_t(line_start_ + column_);
        return true;
    }
    uint16_t missing = uint16_t(column_ - length);
    if (missing > text_.Room()) return NoRoom();
    uint8_t blanks[16];
    for (uint8_t& b : blanks) b = ' ';
    while (missing > 0) {
        uint16_t n = missing > sizeof blanks ? uint16_t(sizeof blanks) : missing;
        text_.Insert(pos, blanks, n);
        pos = uint16_t(pos + n);
        missing = uint16_t(missing - n);
    }
    return Changed(true);
}

bool Editor::InsertAtCursor(const uint8_t* bytes, uint16_t count) {
    uint16_t pos = 0;
    if (count > text_.Room()) return NoRoom();
    if (!FillToCursor(pos)) return false;
    if (!text_.Insert(pos, bytes, count)) return NoRoom();
    return Changed(true);
}

void Editor::TypeCharacter(uint8_t c) {
    if (HasSelection()) DeleteSelection();
    uint16_t pos = 0;
    if (!insert_ && column_ < LineLength()) {
        pos = CursorPos();
        text_.Erase(pos, 1);
        if (!text_.Insert(pos, &c, 1)) return;
        changed_ = true;
        ++column_;
        return;
    }
    if (InsertAtCursor(&c, 1)) ++column_;
}

void Editor::BreakLine() {
    if (HasSelection()) DeleteSelection();
    uint8_t lf = LineFeed;
    if (column_ > LineLength()) column_ = LineLength();
    if (!InsertAtCursor(&lf, 1)) return;
    LineDown();
    column_ = 0;
}

// Blanks to the next tab stop, as typing them would give.
void Editor::TypeTab() {
    uint8_t blanks[TabWidth];
    for (uint8_t& b : blanks) b = ' ';
    uint16_t count = uint16_t(TabWidth - ScreenColumnOf(column_) % TabWidth);
    if (HasSelection()) DeleteSelection();
    if (InsertAtCursor(blanks, count)) column_ = uint16_t(column_ + count);
}

// Backspace: the character before the cursor; at a line's start the line joins the one above.
void Editor::DeleteBack() {
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (column_ > LineLength()) {
        --column_;
        return;
    }
    if (column_ > 0) {
        text_.Erase(uint16_t(CursorPos() - 1), 1);
        --column_;
        changed_ = true;
        return;
    }
    if (!LineUp()) return;
    column_ = LineLength();
    text_.Erase(CursorPos(), 1);
    changed_ = true;
}

// Del: the selection, or the character at the cursor; at a line's end the next line joins it.
void Editor::DeleteHere() {
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    uint16_t pos = CursorPos();
    if (pos >= text_.Length()) return;
    if (column_ > LineLength() && !FillToCursor(pos)) return;
    text_.Erase(pos, 1);
    changed_ = true;
}

// The keys that edit; false for the others.
bool Editor::EditKey() {
    uint8_t c = uint8_t(ui_.KeyChar);
    if (c == key::Enter) BreakLine();
    else if (c == key::Tab) TypeTab();
    else if (c == key::Backspace) DeleteBack();
    else if (c >= 0x20 && c != key::CtrlBackspace) TypeCharacter(c);
    else if (c != 0) return false;
    else if (ui_.KeyScan == key::Del && !Shifted()) DeleteHere();
    else if (ui_.KeyScan == key::Ins && !Shifted()) insert_ = !insert_;
    else return false;
    return true;
}

}  // namespace ku::editor
