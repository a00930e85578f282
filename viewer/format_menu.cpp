// The Format pull-down: its drawing, with the letter of the last sort, and its key loop.
#include "common/keys.h"
#include "viewer/menu_drawing.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {

constexpr MenuRow FormatRows[] = {
    {2, "Sort (current choice =   )", {0, 0}},
    {3, " dIsk drive", {14, 0}},
    {4, " Directory", {13, 0}},
    {5, " file Name", {18, 0}},
    {6, " file Extension", {18, 0}},
    {7, " file dAte/time", {19, 0}},
    {8, " Usage count", {13, 0}},
    {9, " Program name", {13, 0}},
    {10, nullptr, {0, 0}},
    {11, " inVert sort order", {15, 0}},
    {12, nullptr, {0, 0}},
    {13, "Help          eXit menu", {12, 27}},
};

constexpr uint8_t SortKeyColumn = 35;

// The sort letter of a key: Alt with the hot letter of one of the seven sort items.
const char* SortLetter(uint16_t character, uint16_t scan) {
    static constexpr char Letters[] = "IDNEAUP";
    if (character != 0) return nullptr;
    for (const char* letter = Letters; *letter != 0; ++letter)
        if (scan == key::Alt(*letter)) return letter;
    return nullptr;
}

}  // namespace

void Viewer::DrawFormatMenu() {
    DrawMenuRows(ui_, FormatRows, sizeof FormatRows / sizeof FormatRows[0], 12, 11, 38, "Format", 11);
    if (SortKey != ' ') {
        ui_.SetColour(colours::Hot);
        ui_.GotoRowCol(2, SortKeyColumn);
        ui_.PutCell(uint8_t(SortKey));
        ui_.SetColour(colours::MenuText);
    }
}

void Viewer::FormatMenu() {
    PullDownClosed = 0;
    ui_.SetColour(colours::MenuText);
    OpenPullDown(MenuId::Format);
    DrawFormatMenu();
    for (;;) {
        ui_.ReadKey();
        KeepMessage = 0;
        if (ui_.KeyIs(key::Esc) || ui_.ScanIs(key::Alt('X'))) break;
        if (const char* sort = SortLetter(ui_.KeyChar, ui_.KeyScan)) {
            SortDirectory(*sort);
            break;
        }
        if (ui_.ScanIs(key::Alt('V'))) {
            InvertDirectory();
            break;
        }
        if (ui_.ScanIs(key::Alt('H')) || ui_.ScanIs(key::F1)) {
            ClosePullDown(MenuId::Format);
            PullDownClosed = 1;
            RunHelp(MenuId::Format);
            PullDownClosed = 0;
            ui_.SetColour(colours::MenuText);
            OpenPullDown(MenuId::Format);
            DrawFormatMenu();
            continue;
        }
        if (ui_.ScanIs(key::Left) || ui_.ScanIs(key::Right)) {
            ClosePullDown(MenuId::Format);
            PullDownClosed = 1;
            HandOver(0, key::Alt(ui_.ScanIs(key::Left) ? 'A' : 'O'));
            break;
        }
    }
    if (!PullDownClosed) ClosePullDown(MenuId::Format);
}

}  // namespace ku::viewer
