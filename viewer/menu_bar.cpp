// The menu bar on row 0: its drawing, the pull-downs opened under it, the quit question, menu
// selection mode (F10) and the key handed over from one menu to its neighbour.
#include "common/keys.h"
#include "viewer/menu_bar.h"

namespace ku::viewer {

namespace {

constexpr const char* MenuBarText =
    "Action     Format     Options    Help       eXit       [Press ALT & letter]     ";
// The text fills row 0 exactly, so drawing it replaces whatever stood there. The label cut from it
// takes columns 55 to 74.
static_assert(__builtin_strlen(MenuBarText) == ScreenColumns);
constexpr uint8_t LabelColumn = 55;
constexpr uint8_t LabelWidth = 20;
constexpr const char* QuitQuestion = "Quit - Are you sure?  Y/N";

// The menus of the bar in ring order, with the column of the hot letter and the key that opens
// each one (the quit question for eXit).
struct BarItem {
    uint8_t Column;
    char Letter;
    uint8_t Char, Scan;
};
constexpr BarItem BarItems[] = {
    {0, 'A', 0, key::Alt('A')},  {11, 'F', 0, key::Alt('F')}, {22, 'O', 0, key::Alt('O')},
    {33, 'H', 0, key::Alt('H')}, {45, 'X', key::Esc, 0},
};
constexpr uint8_t BarCount = sizeof BarItems / sizeof BarItems[0];

// The pull-down rectangles, indexed by the menu identifier.
constexpr Rect MenuRect[] = {{1, 0, 23, 45}, {1, 11, 14, 38}, {1, 22, 18, 77}, {3, 1, 23, 78}};

}  // namespace

void MenuBar::DrawPlainMenuBar() {
    ui_.SetColour(colours::MenuText);
    ui_.GotoRowCol(0, 0);
    ui_.WriteText(MenuBarText);
}

void MenuBar::DrawMenuBar() {
    DrawPlainMenuBar();
    ui_.SetColour(colours::Hot);
    for (const BarItem& item : BarItems) {
        ui_.GotoRowCol(0, item.Column);
        ui_.PutCell(uint8_t(item.Letter));
    }
    ui_.GotoRowCol(0, LabelColumn);
    ui_.WriteCount(MenuBarText + LabelColumn, LabelWidth);
}

// The attribute is read once the box is open and put back at the end, because drawing the bar and
// its label changes the colour in between; the caller goes on writing in the box's colour.
// MenuId::List has no rectangle and must not be passed.
void MenuBar::OpenPullDown(MenuId menu) {
    PullDownClosed = false;
    ui_.SetColour(colours::MenuText);
    ui_.OpenPullDown(MenuRect[uint8_t(menu)]);
    uint8_t box = ui_.Attribute();
    DrawPlainMenuBar();
    ui_.SetColour(colours::Hot);
    ui_.GotoRowCol(0, LabelColumn);
    ui_.WriteCount(MenuBarText + LabelColumn, LabelWidth);
    ui_.SetAttribute(box);
}

// The identifier must be the one given to OpenPullDown, since it alone picks the rectangle. The
// flag then makes a later CloseIfOpen do nothing.
void MenuBar::ClosePullDown(MenuId menu) {
    ui_.ClosePullDown(MenuRect[uint8_t(menu)]);
    PullDownClosed = true;
}

// Waits for one of the accepted keys and ignores the rest. An arrow also returns No, so the caller
// must look at MenuNavigation before the answer; on that path the question is still on the message
// line.
Answer MenuBar::ExitMenu(const char* question) {
    DrawPlainMenuBar();
    ui_.SetColour(colours::Hot);
    ui_.GotoRowCol(0, 44);
    ui_.WriteText("eXit");
    ui_.RedrawMessageLine();
    ui_.SetColour(colours::Attention);
    ui_.GotoRowCol(MessageRow, 1);
    ui_.WriteText(question);
    for (;;) {
        ui_.ReadKey();
        if (ui_.ScanIs(key::Left) || ui_.ScanIs(key::Right)) {
            MenuNavigation = ui_.ScanIs(key::Left) ? Navigation::Left : Navigation::Right;
            return Answer::No;
        }
        bool yes = ui_.KeyIs('Y') || ui_.ScanIs(key::Alt('Y'));
        if (yes || ui_.KeyIs('N') || ui_.ScanIs(key::Alt('N')) || ui_.KeyIs(key::Esc)) {
            MenuNavigation = Navigation::None;
            ui_.RedrawMessageLine();
            return yes ? Answer::Yes : Answer::No;
        }
    }
}

bool MenuBar::AskQuit() {
    Answer answer = ExitMenu(QuitQuestion);
    if (MenuNavigation == Navigation::None) return answer == Answer::Yes;
    ui_.RedrawMessageLine();
    // eXit is last in the ring: its left neighbour is Help, and its right one wraps round to
    // Action.
    HandOver(0, key::Alt(MenuNavigation == Navigation::Left ? 'H' : 'A'));
    MenuNavigation = Navigation::None;
    return false;
}

// Overwrites the toolkit's last key, so no ReadKey may come before that key is handled. The flag
// stays up until the next BeginTurn.
void MenuBar::HandOver(uint8_t character, uint8_t scan) {
    ui_.KeyChar = character;
    ui_.KeyScan = scan;
    handed_over_ = true;
}

void MenuBar::BeginTurn() {
    handed_over_ = false;
    ui_.RedrawMessageLine();
    KeepMessage = 0;
    if (!monitor_.State().MonitorUsable) monitor_.ShowMonitorStatus();
}

// Starts on Action over the plain bar, so that just the selected letter is hot. Esc returns
// without handing over a key.
void MenuBar::MenuSelectionMode() {
    DrawPlainMenuBar();
    uint8_t selected = 0;
    ui_.PaintAt(0, BarItems[selected].Column, ui_.Pick(colours::Hot));
    for (;;) {
        ui_.ReadKey();
        if (ui_.ScanIs(key::Right) || ui_.ScanIs(key::Left)) {
            ui_.PaintAt(0, BarItems[selected].Column, ui_.Pick(colours::MenuText));
            // Adding BarCount - 1 steps back without going negative: Left from Action gives (0 +
            // 4) % 5 = 4, eXit, and Right from there gives 5 % 5 = 0.
            selected = ui_.ScanIs(key::Right) ? uint8_t((selected + 1) % BarCount)
                                              : uint8_t((selected + BarCount - 1) % BarCount);
            ui_.PaintAt(0, BarItems[selected].Column, ui_.Pick(colours::Hot));
        } else if (ui_.KeyIs(key::Enter) || ui_.KeyIs(uint8_t(BarItems[selected].Letter))) {
            HandOver(BarItems[selected].Char, BarItems[selected].Scan);
            return;
        } else if (ui_.KeyIs(key::Esc)) {
            return;
        }
    }
}

}  // namespace ku::viewer
