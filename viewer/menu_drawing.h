#pragma once
// How the viewer's pull-downs are drawn: a table of rows, each a text at a column with its hot
// letters, and the divider rows. Shared by the three menus' files; draws through the toolkit.

#include <stdint.h>

#include "common/toolkit.h"

namespace ku::viewer {

struct MenuRow {
    uint8_t Row;
    const char* Text;    // nullptr for a divider
    uint8_t Hot[2];      // columns of the hot letters, 0 for none
};

// Writes every row of `rows` from column `text_column` in the menu colour, the dividers between
// `left` and `right`, then the hot letters (upper-cased) in the hot colour; the menu's `name` at
// `name_column` of the menu bar in the hot colour. Leaves the menu colour set.
void DrawMenuRows(Toolkit& ui, const MenuRow* rows, uint8_t count, uint8_t text_column, uint8_t left, uint8_t right,
                  const char* name, uint8_t name_column);

}  // namespace ku::viewer
