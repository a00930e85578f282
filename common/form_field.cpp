#include "common/form_field.h"

namespace ku {

void DeleteInField(Toolkit& ui, const FormField& f) {
    uint8_t at = uint8_t(ui.CursorCol);
    for (uint8_t c = at; c < f.Last; ++c) {
        ui.GotoRowCol(f.Row, c);
        ui.PutCell(ui.CharAt(f.Row, uint8_t(c + 1)));
    }
    ui.GotoRowCol(f.Row, f.Last);
    ui.PutCell(' ');
    ui.GotoRowCol(f.Row, at);
}

void TypeInField(Toolkit& ui, const FormField& f, uint8_t character, bool insert) {
    uint8_t at = uint8_t(ui.CursorCol);
    if (at == f.Last) {
        ui.PutCell(character);
        return;
    }
    if (insert) {
        for (uint8_t c = uint8_t(f.Last - 1); c >= at; --c) {
            ui.GotoRowCol(f.Row, uint8_t(c + 1));
            ui.PutCell(ui.CharAt(f.Row, c));
        }
        ui.GotoRowCol(f.Row, at);
    }
    ui.PutCell(character);
    ui.GotoRowCol(f.Row, uint8_t(at + 1));
}

void BlankField(Toolkit& ui, const FormField& f) {
    ui.GotoRowCol(f.Row, f.First);
    ui.WriteRepeated(' ', uint16_t(f.Last - f.First + 1));
}

uint8_t FieldEnd(const Toolkit& ui, const FormField& f) {
    uint8_t at = f.First;
    while (at < f.Last && ui.CharAt(f.Row, at) != ' ') ++at;
    return at;
}

}  // namespace ku
