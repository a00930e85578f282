// The start menu: a box over the frame whose two fields, the destination path and the source
// diskette drive, are edited in place in the screen cells, and whose commands are chosen with Alt
// and a letter. The values live in the cells while the menu is open; they are read back into
// DestinationPath and SourceDrive before every command that closes the box.
#include "common/keys.h"
#include "common/text.h"
#include "installer/installer.h"

namespace ku::installer {

namespace {

constexpr Rect StartMenuRect{1, 22, 13, 77};
constexpr FormField FormFields[] = {
    {3, 23, 76},
    {5, 58, 58},
};
constexpr uint8_t LastField = 1;
constexpr uint8_t DestinationField = 0;
constexpr uint8_t SourceField = 1;
constexpr uint8_t DestinationWidth = 54;

struct MenuText {
    uint8_t Row;
    const char* Text;
};
constexpr MenuText StartMenuTexts[] = {
    {2, "destination path (suggestion:  c:\\Ku)"},
    {5, "source diskette drive letter"},
    {7, "Start installation (copy the files)"},
    {9, "print Manual/help file"},
    {10, "print reaD-me file"},
    {12, "Help/how-to      eXit install program"},
};
constexpr uint8_t TextColumn = 23;
constexpr uint8_t DividerRows[] = {4, 6, 11};
struct HotLetter {
    uint8_t Row, Column;
};
constexpr HotLetter HotLetters[] = {{7, 23}, {9, 29}, {10, 32}, {12, 23}, {12, 41}};

constexpr uint8_t ModeLabelRow = 2;
constexpr uint8_t ModeLabelColumn = 68;

constexpr const char* QuitQuestion = "Quit - Are you sure?  Y/N";

}  // namespace

const FormField& Installer::Field() const { return FormFields[CurrentField]; }

void Installer::DrawStartMenu() {
    ui_.SetColour(colours::MenuText);
    ui_.OpenPullDown(StartMenuRect);
    for (const MenuText& text : StartMenuTexts) {
        ui_.GotoRowCol(text.Row, TextColumn);
        ui_.WriteText(text.Text);
    }
    for (uint8_t row : DividerRows)
        ui_.DrawDivider(LineStyle::Single, row, StartMenuRect.Left, StartMenuRect.Right);
    for (const HotLetter& hot : HotLetters) ui_.PaintAt(hot.Row, hot.Column, ui_.Pick(colours::Hot));
    ui_.SetColour(colours::Field);
    const FormField& destination = FormFields[DestinationField];
    ui_.GotoRowCol(destination.Row, destination.First);
    ui_.WriteRepeated(' ', DestinationWidth);
    ui_.WriteCount(DestinationPath, DestinationWidth);
    const FormField& source = FormFields[SourceField];
    ui_.GotoRowCol(source.Row, source.First);
    ui_.PutCell(uint8_t(SourceDrive));
}

void Installer::ReadBackFields() {
    const FormField& destination = FormFields[DestinationField];
    uint8_t length = 0;
    for (uint8_t i = 0; i < DestinationWidth; ++i) {
        DestinationPath[i] = char(ui_.CharAt(destination.Row, uint8_t(destination.First + i)));
        if (DestinationPath[i] != ' ') length = uint8_t(i + 1);
    }
    // A field of blanks only keeps its blanks.
    DestinationPath[length == 0 ? DestinationWidth : length] = 0;
    const FormField& source = FormFields[SourceField];
    SourceDrive = char(ui_.CharAt(source.Row, source.First));
}

void Installer::FormLoop() {
    DrawStartMenu();
    CurrentField = DestinationField;
    place_row_ = Field().Row;
    place_col_ = Field().First;
    for (;;) {
        ui_.SetColour(colours::ModeLabel);
        ui_.GotoRowCol(ModeLabelRow, ModeLabelColumn);
        ui_.WriteText(InsertMode ? "   insert" : "overwrite");
        ui_.SetCursorShape(InsertMode ? CursorShape::Block : CursorShape::Underline);
        ui_.SetColour(colours::Field);
        PutCursorBack();
        ui_.ReadKey();
        ui_.RedrawMessageLine();
        KeepMessage = 0;
        ui_.SetColour(colours::Field);
        PutCursorBack();
        if (!HandleFormKey()) return;
        place_row_ = uint8_t(ui_.CursorRow);
        place_col_ = uint8_t(ui_.CursorCol);
    }
}

void Installer::GoToField(uint8_t field) {
    CurrentField = field;
    ui_.GotoRowCol(Field().Row, Field().First);
}

void Installer::NextField(int8_t step) { GoToField(uint8_t((CurrentField + LastField + 1 + step) % (LastField + 1))); }

void Installer::StartInstallation() {
    uint8_t row = place_row_, column = place_col_;
    ErrorFlag = 0;
    ReadBackFields();
    ui_.ClosePullDown(StartMenuRect);
    ui_.SetCursorShape(CursorShape::Hidden);
    DrawFrame();
    ui_.ShowMessage(WorkingMessage);
    InstallPackage();
    DrawStartMenu();
    ui_.GotoRowCol(row, column);
}

// One key of the form: the field editor has the keys that stay inside a field (the source drive
// field takes any character), the form the rest.
bool Installer::HandleFormKey() {
    if (EditFieldKey(ui_, Field(), InsertMode) == FieldKey::Edited) return true;
    switch (uint8_t(ui_.KeyChar)) {
    case 0: break;
    case key::Enter:
    case key::Tab: NextField(1); return true;
    case key::Esc: return !Quit();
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
        if (CurrentField != DestinationField) GoToField(DestinationField);
        break;
    case key::CtrlEnd:
    case key::CtrlPgDn:
        if (CurrentField != LastField) GoToField(LastField);
        break;
    case key::Alt('X'): return !Quit();
    case key::F1:
    case key::Alt('H'): {
        uint8_t at_row = place_row_, at_column = place_col_;
        ReadBackFields();
        ui_.ClosePullDown(StartMenuRect);
        ui_.SetCursorShape(CursorShape::Hidden);
        ShowHelp();
        DrawStartMenu();
        ui_.GotoRowCol(at_row, at_column);
        break;
    }
    case key::Alt('S'): StartInstallation(); break;
    case key::Alt('M'):
        ui_.SetCursorShape(CursorShape::Hidden);
        PrintFile("KuDir.HLP", 56);
        PutCursorBack();
        break;
    case key::Alt('D'):
        ui_.SetCursorShape(CursorShape::Hidden);
        PrintFile("KuRead.Me", 55);
        PutCursorBack();
        break;
    default: break;
    }
    return true;
}

// The quit question; true when it was answered Yes, with the fields read back and the box closed.
bool Installer::Quit() {
    ui_.SetCursorShape(CursorShape::Hidden);
    if (ui_.AskYesNo(QuitQuestion) == Answer::No) {
        PutCursorBack();
        return false;
    }
    ReadBackFields();
    ui_.ClosePullDown(StartMenuRect);
    return true;
}

}  // namespace ku::installer
