#include "common/form_field.h"

#include "common/keys.h"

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

FieldKey EditFieldKey(Toolkit& ui, const FormField& f, bool& insert_mode, bool (*accepts)(uint8_t)) {
    uint8_t column = uint8_t(ui.CursorCol);
    uint8_t c = uint8_t(ui.KeyChar);
    if (c != 0) {
        switch (c) {
        case key::Enter:
        case key::Tab:
        case key::Esc: return FieldKey::NotForTheField;
        case key::Backspace:
            if (column > f.First) {
                ui.GotoRowCol(f.Row, uint8_t(column - 1));
                DeleteInField(ui, f);
            }
            return FieldKey::Edited;
        case key::CtrlBackspace: BlankField(ui, f); return FieldKey::Edited;
        default:
            if (accepts == nullptr || accepts(c)) TypeInField(ui, f, c, insert_mode);
            return FieldKey::Edited;
        }
    }
    switch (ui.KeyScan) {
    case key::Left:
        if (column > f.First) ui.GotoRowCol(f.Row, uint8_t(column - 1));
        return FieldKey::Edited;
    case key::Right:
        if (column < f.Last) ui.GotoRowCol(f.Row, uint8_t(column + 1));
        return FieldKey::Edited;
    case key::Home:
    case key::CtrlLeft: ui.GotoRowCol(f.Row, f.First); return FieldKey::Edited;
    case key::End:
    case key::CtrlRight: ui.GotoRowCol(f.Row, FieldEnd(ui, f)); return FieldKey::Edited;
    case key::Del: DeleteInField(ui, f); return FieldKey::Edited;
    case key::Ins: insert_mode = !insert_mode; return FieldKey::Edited;
    default: return FieldKey::NotForTheField;
    }
}

}  // namespace ku
