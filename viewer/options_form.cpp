// The Options form: the viewer's settings edited in place in the screen cells, with insert and
// overwrite, field moves, and Left and Right leading to the neighbouring menus at the form's two
// ends. The values live only in the cells while the form is open and are read back when it is left.
#include "common/bytes.h"
#include "common/form_field.h"
#include "common/keys.h"
#include "viewer/menu_drawing.h"
#include "viewer/options_form.h"

namespace ku::viewer {

namespace {

constexpr OptionField OptionFields[] = {
    {3, 23, 76},  {5, 64, 64},  {8, 25, 32},  {8, 36, 43},  {8, 47, 54},  {8, 58, 65},
    {8, 69, 76},  {10, 25, 32}, {10, 36, 43}, {10, 47, 54}, {10, 58, 65}, {10, 69, 76},
    {13, 37, 48}, {13, 51, 62}, {13, 65, 76}, {15, 36, 36},
};
constexpr uint8_t LastField = 15;
constexpr uint8_t ComparisonField = 0;
constexpr uint8_t TargetField = 1;
constexpr uint8_t FirstExclusionField = 2;
constexpr uint8_t FirstBatField = 12;
constexpr uint8_t DateField = 15;
constexpr uint8_t ComparisonShown = 54;

constexpr MenuRow OptionsRows[] = {
    {2, "Comparison directory path (c:\\dir1)", {0, 0}},
    {4, nullptr, {0, 0}},
    {5, "Target diskette drive for copying files", {0, 0}},
    {6, nullptr, {0, 0}},
    {7, "Program Exclusion List", {0, 0}},
    {8, " 1          2          3          4          5", {0, 0}},
    {10, " 6          7          8          9         10", {0, 0}},
    {11, nullptr, {0, 0}},
    {12, "BAT File     Copy Used     Copy Unused   Delete Unused", {0, 0}},
    {13, "  Names       12345678.123  12345678.123  12345678.123", {0, 0}},
    {14, nullptr, {0, 0}},
    {15, "Date format: 1   1 MM/DD   2 DD/MM   3 DD.MM   4 DD MM", {0, 0}},
    {16, nullptr, {0, 0}},
    {17, "Help          eXit menu", {23, 38}},
};

constexpr uint8_t ModeLabelRow = 2;
constexpr uint8_t ModeLabelColumn = 68;

// The cells of a field, ended after the last non-blank one; a field of blanks keeps its blanks.
void ReadField(const Toolkit& ui, const OptionField& f, char* out) {
    uint8_t width = uint8_t(f.Last - f.First + 1);
    uint8_t length = 0;
    for (uint8_t i = 0; i < width; ++i) {
        out[i] = char(ui.CharAt(f.Row, uint8_t(f.First + i)));
        if (out[i] != ' ') length = uint8_t(i + 1);
    }
    out[length == 0 ? width : length] = 0;
}

}  // namespace

const OptionField& OptionsForm::Field() const { return OptionFields[CurrentField]; }

void OptionsForm::DrawOptionsMenu() {
    const ViewerOptions& options = context_.State().Options;
    DrawMenuRows(ui_, OptionsRows, sizeof OptionsRows / sizeof OptionsRows[0], 23, 22, 77, "Options", 22);
    ui_.SetColour(colours::Field);
    const OptionField& dir = OptionFields[ComparisonField];
    ui_.GotoRowCol(dir.Row, dir.First);
    ui_.WriteRepeated(' ', ComparisonShown);
    for (uint8_t k = 0; k < 3; ++k) {
        const OptionField& bat = OptionFields[FirstBatField + k];
        ui_.GotoRowCol(bat.Row, bat.First);
        ui_.WriteRepeated(' ', uint16_t(bat.Last - bat.First + 1));
    }
    // The form shows at most 54 characters of the path, and keeps no more when it is read back.
    ui_.GotoRowCol(dir.Row, dir.First);
    ui_.WriteCount(options.ComparisonDir, ComparisonShown);
    ui_.GotoRowCol(OptionFields[TargetField].Row, OptionFields[TargetField].First);
    ui_.WriteCount(options.TargetDrive, 1);
    for (uint8_t k = 0; k < 3; ++k) {
        const OptionField& bat = OptionFields[FirstBatField + k];
        ui_.GotoRowCol(bat.Row, bat.First);
        ui_.WriteCount(options.BatNames[k], 12);
    }
    ui_.GotoRowCol(OptionFields[DateField].Row, OptionFields[DateField].First);
    ui_.WriteCount(options.DateFormat, 1);
    for (uint8_t k = 0; k < resident::ExclusionSlots; ++k) {
        const OptionField& name = OptionFields[FirstExclusionField + k];
        ui_.GotoRowCol(name.Row, name.First);
        ui_.WriteRepeated(' ', 8);
        ui_.WriteCount(options.ExclusionList[k], 8);
    }
    ui_.SetColour(colours::Hot);
    ui_.GotoRowCol(17, 23);
    ui_.PutCell('H');
    ui_.GotoRowCol(17, 38);
    ui_.PutCell('X');
    ui_.SetColour(colours::Field);
    ui_.GotoRowCol(form_row_, form_col_);
}

void OptionsForm::ReadBackOptions() {
    ViewerOptions options = context_.State().Options;
    uint16_t row = ui_.CursorRow, column = ui_.CursorCol;
    ReadField(ui_, OptionFields[ComparisonField], options.ComparisonDir);
    for (uint8_t k = 0; k < resident::ExclusionSlots; ++k)
        ReadField(ui_, OptionFields[FirstExclusionField + k], options.ExclusionList[k]);
    for (uint8_t k = 0; k < 3; ++k) ReadField(ui_, OptionFields[FirstBatField + k], options.BatNames[k]);
    const OptionField& target = OptionFields[TargetField];
    options.TargetDrive[0] = char(ui_.CharAt(target.Row, target.First));
    options.TargetDrive[1] = 0;
    const OptionField& date = OptionFields[DateField];
    options.DateFormat[0] = char(ui_.CharAt(date.Row, date.First));
    options.DateFormat[1] = 0;
    context_.StoreOptions(options);
    ui_.GotoRowCol(uint8_t(row), uint8_t(column));
}

void OptionsForm::OptionsMenu() {
    menus_.OpenPullDown(MenuId::Options);
    form_row_ = OptionFields[ComparisonField].Row;
    form_col_ = OptionFields[ComparisonField].First;
    DrawOptionsMenu();
    date_on_open_ = context_.State().Options.DateFormat[0];
    CurrentField = ComparisonField;
    leaving_ = false;
    while (!leaving_) {
        uint8_t row = uint8_t(ui_.CursorRow), column = uint8_t(ui_.CursorCol);
        ui_.SetColour(colours::ModeLabel);
        ui_.GotoRowCol(ModeLabelRow, ModeLabelColumn);
        ui_.WriteText(InsertMode ? "   insert" : "overwrite");
        ui_.SetColour(colours::Field);
        ui_.SetCursorShape(InsertMode ? CursorShape::Block : CursorShape::Underline);
        ui_.GotoRowCol(row, column);
        ui_.ReadKey();
        menus_.ReleaseMessage();
        if (!EditKey()) return;  // left towards a neighbouring menu
    }
    ui_.SetCursorShape(CursorShape::Hidden);
    ReadBackOptions();
    menus_.ClosePullDown(MenuId::Options);
    if (context_.State().Options.DateFormat[0] != date_on_open_) list_.DrawListPage(list_.State().ListTop);
}

void OptionsForm::NextField(int8_t step) {
    CurrentField = uint8_t((CurrentField + LastField + 1 + step) % (LastField + 1));
    ui_.GotoRowCol(Field().Row, Field().First);
}

void OptionsForm::LeaveOptions(uint8_t scan) {
    ui_.SetCursorShape(CursorShape::Hidden);
    ReadBackOptions();
    menus_.ClosePullDown(MenuId::Options);
    if (context_.State().Options.DateFormat[0] != date_on_open_) list_.DrawListPage(list_.State().ListTop);
    menus_.HandOver(0, scan);
}

// Only the digits of a date form are taken in the date field; every other field takes anything.
static bool IsDateDigit(uint8_t character) { return character >= '1' && character <= '4'; }

// One key of the form; false when the form was left towards a neighbour (its key handed over).
// Left at the start of the first field and Right at the end of the last leave the form towards
// the neighbouring menus; the field editor has every other key that stays inside a field.
bool OptionsForm::EditKey() {
    const OptionField& f = Field();
    uint8_t column = uint8_t(ui_.CursorCol);
    if (ui_.KeyChar == 0 && ui_.KeyScan == key::Left && CurrentField == ComparisonField && column == f.First) {
        LeaveOptions(key::Alt('F'));
        return false;
    }
    if (ui_.KeyChar == 0 && ui_.KeyScan == key::Right && CurrentField == LastField && column == f.Last) {
        LeaveOptions(key::Alt('H'));
        return false;
    }
    if (EditFieldKey(ui_, f, InsertMode, CurrentField == DateField ? IsDateDigit : nullptr) == FieldKey::Edited)
        return true;
    switch (uint8_t(ui_.KeyChar)) {
    case 0: break;
    case key::Enter:
    case key::Tab: NextField(1); return true;
    case key::Esc: leaving_ = true; return true;
    default: return true;
    }
    switch (ui_.KeyScan) {
    case key::Down:
    case key::PgDn: NextField(1); break;
    case key::Up:
    case key::PgUp:
    case key::ShiftTab: NextField(-1); break;
    case key::CtrlHome:
    case key::CtrlPgUp:
        if (CurrentField != ComparisonField) NextField(int8_t(-CurrentField));
        break;
    case key::CtrlEnd:
    case key::CtrlPgDn:
        if (CurrentField != LastField) NextField(int8_t(LastField - CurrentField));
        break;
    case key::Alt('X'): leaving_ = true; break;
    case key::Alt('H'):
    case key::F1:
        // The values are read back first, so the help's screen cannot lose an edit; the form is
        // drawn again from them with the cursor where it was.
        form_row_ = uint8_t(ui_.CursorRow);
        form_col_ = uint8_t(ui_.CursorCol);
        ReadBackOptions();
        menus_.ClosePullDown(MenuId::Options);
        ui_.SetCursorShape(CursorShape::Hidden);
        menus_.RunHelp(MenuId::Options);
        menus_.OpenPullDown(MenuId::Options);
        DrawOptionsMenu();
        break;
    default: break;
    }
    return true;
}

}  // namespace ku::viewer
