/*
 * Paints a pull-down in two passes over one row table: texts and dividers first, then the hot
 * letters, which are read back from the cells the first pass wrote.
 */
#include "viewer/menu_drawing.h"

namespace ku::viewer {

void DrawMenuRows(Toolkit& ui, const MenuRow* rows, uint8_t count, uint8_t text_column, uint8_t left, uint8_t right,
                  const char* name, uint8_t name_column) {
    ui.SetColour(colours::MenuText);
    for (uint8_t i = 0; i < count; ++i) {
        if (rows[i].Text == nullptr) {
            ui.DrawDivider(LineStyle::Single, rows[i].Row, left, right);
        } else {
            ui.GotoRowCol(rows[i].Row, text_column);
            ui.WriteText(rows[i].Text);
        }
    }
    ui.SetColour(colours::Hot);
    ui.GotoRowCol(0, name_column);
    ui.WriteText(name);
    for (uint8_t i = 0; i < count; ++i) {
        for (uint8_t column : rows[i].Hot) {
            if (column == 0) continue;
            // Hot holds screen columns, not text positions: with text_column 23, column 38 is the
            // character at index 15.
            uint8_t c = ui.CharAt(rows[i].Row, column);
            if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
            ui.GotoRowCol(rows[i].Row, column);
            ui.PutCell(c);
        }
    }
    ui.SetColour(colours::MenuText);
}

}  // namespace ku::viewer
