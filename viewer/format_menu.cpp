// The Format pull-down: its drawing, with the letter of the last sort, and its key loop, which
// hands the sort and the inversion to the list.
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

void DrawFormatMenu(Toolkit& ui, char sort_key) {
    DrawMenuRows(ui, FormatRows, sizeof FormatRows / sizeof FormatRows[0], 12, 11, 38, "Format", 11);
    if (sort_key != ' ') {
        ui.SetColour(colours::Hot);
        ui.GotoRowCol(2, SortKeyColumn);
        ui.PutCell(uint8_t(sort_key));
        ui.SetColour(colours::MenuText);
    }
}

}  // namespace

void Viewer::FormatMenu() {
    menus_.OpenPullDown(MenuId::Format);
    DrawFormatMenu(ui_, list_.State().SortKey);
    for (;;) {
        ui_.ReadKey();
        menus_.ReleaseMessage();
        if (ui_.KeyIs(key::Esc) || ui_.ScanIs(key::Alt('X'))) break;
        if (const char* sort = SortLetter(ui_.KeyChar, ui_.KeyScan)) {
            list_.SortDirectory(*sort);
            break;
        }
        if (ui_.ScanIs(key::Alt('V'))) {
            list_.InvertDirectory();
            break;
        }
        if (ui_.ScanIs(key::Alt('H')) || ui_.ScanIs(key::F1)) {
            menus_.ClosePullDown(MenuId::Format);
            menus_.RunHelp(MenuId::Format);
            menus_.OpenPullDown(MenuId::Format);
            DrawFormatMenu(ui_, list_.State().SortKey);
            continue;
        }
        if (ui_.ScanIs(key::Left) || ui_.ScanIs(key::Right)) {
            menus_.ClosePullDown(MenuId::Format);
            menus_.HandOver(0, key::Alt(ui_.ScanIs(key::Left) ? 'A' : 'O'));
            break;
        }
    }
    menus_.CloseIfOpen(MenuId::Format);
}

}  // namespace ku::viewer
