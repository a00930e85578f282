// The prompt box: a box over the middle of the text with a label and one field, for a file's
// name or a text to find. The field is edited in its screen cells with common/'s field keys;
// Enter takes it, Esc leaves it with nothing changed. What lay under the box comes back after.
#include "common/form_field.h"
#include "common/keys.h"
#include "common/text.h"
#include "editor/editor.h"

namespace ku::editor {

namespace {
constexpr Rect Box{9, 2, 14, 77};
constexpr uint8_t LabelRow = 10;
constexpr FormField Field{12, 4, 75};
// Every name the editor keeps fits the field whole, so that Enter never takes a name cut short.
static_assert(Field.Last - Field.First + 1 >= NameRoom - 1);
}  // namespace

void Editor::ReadFieldValue(uint8_t row, uint8_t first, uint8_t last, char* value, uint16_t room) {
    uint16_t n = 0;
    for (uint8_t c = first; c <= last && n + 1 < room; ++c) value[n++] = char(ui_.CharAt(row, c));
    value[n] = 0;
    TrimRight(value);
}

// True with the field's text in `value` (blanks at its end dropped) after Enter; false after Esc.
bool Editor::AskText(const char* label, char* value, uint16_t room) {
    ui_.SetColour(ku::colours::MenuText);
    ui_.OpenPullDown(Box);
    for (uint8_t row = uint8_t(Box.Top + 1); row < Box.Bottom; ++row) {
        ui_.GotoRowCol(row, uint8_t(Box.Left + 1));
        ui_.WriteRepeated(' ', uint16_t(Box.Right - Box.Left - 1));
    }
    ui_.GotoRowCol(LabelRow, Field.First);
    ui_.WriteText(label);
    ui_.GotoRowCol(uint8_t(Box.Bottom - 1), Field.First);
    ui_.WriteText("Enter=OK   Esc=Cancel");
    ui_.SetColour(ku::colours::Field);
    ui_.GotoRowCol(Field.Row, Field.First);
    ui_.WriteRepeated(' ', uint16_t(Field.Last - Field.First + 1));
    ui_.WriteCount(value, uint16_t(Field.Last - Field.First + 1));
    ui_.GotoRowCol(Field.Row, uint8_t(Field.First + TextLength(value, Field.Last - Field.First)));
    ui_.SetCursorShape(CursorShape::Underline);
    bool insert = true;
    bool taken = false;
    for (;;) {
        ReadEditKey();
        if (ui_.KeyIs(key::Enter)) {
            taken = true;
            break;
        }
        if (ui_.KeyIs(key::Esc)) break;
        EditFieldKey(ui_, Field, insert);
    }
    if (taken) ReadFieldValue(Field.Row, Field.First, Field.Last, value, room);
    ui_.ClosePullDown(Box);
    return taken;
}

}  // namespace ku::editor
