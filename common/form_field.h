#pragma once
// One-line fields edited in place in the screen cells, as the viewer's Options form and the
// installer's start menu do: the field's row and columns, and the editing steps at the cursor
// record. The cells are the field's value while a form is open; nothing else is kept here.

#include <stdint.h>

#include "common/toolkit.h"

namespace ku {

// A field: its row and its first and last column, inclusive.
struct FormField {
    uint8_t Row, First, Last;
};

// Del: the characters right of the cursor move one place left and the last column becomes
// blank; the cursor stays.
void DeleteInField(Toolkit& ui, const FormField& f);
// A typed character: at the last column it replaces the one there and the cursor stays;
// otherwise it is written at the cursor, which moves right, after the characters from the cursor
// on moved one place right in insert mode (the last column's character is lost).
void TypeInField(Toolkit& ui, const FormField& f, uint8_t character, bool insert);
// Ctrl+Backspace: the whole field blank, the cursor at its first column.
void BlankField(Toolkit& ui, const FormField& f);
// End: the first blank cell of the field, or its last column when none comes before it.
uint8_t FieldEnd(const Toolkit& ui, const FormField& f);

}  // namespace ku
