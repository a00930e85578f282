#pragma once
// One-line fields edited in place in the screen cells, as the viewer's Options form and the
// installer's start menu do: the field's row and columns, and the editing steps at the cursor
// record, and the keys that edit a field. The cells are the field's value while a form is open;
// nothing else is kept here, and moving between fields is left to each form.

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

// What EditFieldKey did with the key in the toolkit's KeyChar and KeyScan.
enum class FieldKey : uint8_t { Edited, NotForTheField };

// The editing keys of a field, the same in every form: typed characters (those `accepts` takes,
// every character when it is null), Backspace, Ctrl+Backspace, Del, Ins (which flips
// `insert_mode`), and the cursor keys that stay inside the field: Left and Right, Home and
// Ctrl+Left, End and Ctrl+Right. Every other key (moving between fields, leaving the form, its
// commands) is the form's own: NotForTheField, with nothing changed.
FieldKey EditFieldKey(Toolkit& ui, const FormField& f, bool& insert_mode, bool (*accepts)(uint8_t) = nullptr);

}  // namespace ku
