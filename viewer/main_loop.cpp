// The main loop: the menu bar on row 0, one key per turn sent to the list, a menu or the quit
// question, the message line kept tidy, the first turn's report of an unusable monitor, and menu
// selection mode (F10).
#include "common/keys.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {

constexpr const char* MenuBarText =
    "Action     Format     Options    Help       eXit       [Press ALT & letter]     ";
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

void Viewer::DrawPlainMenuBar() {
    ui_.SetColour(colours::MenuText);
    ui_.GotoRowCol(0, 0);
    ui_.WriteText(MenuBarText);
}

void Viewer::DrawMenuBar() {
    DrawPlainMenuBar();
    ui_.SetColour(colours::Hot);
    for (const BarItem& item : BarItems) {
        ui_.GotoRowCol(0, item.Column);
        ui_.PutCell(uint8_t(item.Letter));
    }
    ui_.GotoRowCol(0, LabelColumn);
    ui_.WriteCount(MenuBarText + LabelColumn, LabelWidth);
}

void Viewer::OpenPullDown(MenuId menu) {
    ui_.OpenPullDown(MenuRect[uint8_t(menu)]);
    uint8_t box = ui_.Attribute();
    DrawPlainMenuBar();
    ui_.SetColour(colours::Hot);
    ui_.GotoRowCol(0, LabelColumn);
    ui_.WriteCount(MenuBarText + LabelColumn, LabelWidth);
    ui_.SetAttribute(box);
}

void Viewer::ClosePullDown(MenuId menu) { ui_.ClosePullDown(MenuRect[uint8_t(menu)]); }

void Viewer::ShowMonitorStatus() {
    ui_.RedrawMessageLine();
    ui_.SetColour(colours::Attention);
    ui_.GotoRowCol(MessageRow, 1);
    if (!MonitorLoaded)
        ui_.WriteText("KuRes(tm) not loaded; type \"KuRes <ENTER>\" from DOS");
    else if (!DirectoryMemoryOK)
        ui_.WriteText("Not enough memory for Directory");
    else
        ui_.WriteText(version_message_);
}

Answer Viewer::ExitMenu(const char* question) {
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

void Viewer::MainLoop() {
    for (;;) {
        DrawMenuBar();
        if (FirstPass && !MonitorUsable)
            FirstPassReport();
        else
            ui_.ReadKey();
        FirstPass = 0;
        HandleKey();
        if (!KeepMessage) {
            ui_.RedrawMessageLine();
            if (!MonitorUsable) ShowMonitorStatus();
        }
    }
}

void Viewer::FirstPassReport() {
    if (!MonitorLoaded) {
        ui_.RedrawMessageLine();
        ui_.SetColour(colours::Attention);
        ui_.GotoRowCol(MessageRow, 1);
        ui_.WriteText("KuRes(tm) not loaded; press ESC to Exit or any other key for Help");
        ui_.ReadKey();
        if (ui_.KeyIs(key::Esc)) ExitViewer();
    } else {
        ShowMonitorStatus();
        ui_.GotoRowCol(MessageRow, 59);
        ui_.WriteText("Press a key for help");
        ui_.ReadKey();
    }
    ui_.KeyChar = 0;
    ui_.KeyScan = key::Alt('H');
}

void Viewer::HandOver(uint8_t character, uint8_t scan) {
    ui_.KeyChar = character;
    ui_.KeyScan = scan;
    handed_over_ = true;
}

void Viewer::HandleKey() {
    // A menu that passes control to a neighbour makes up the neighbour's key; it is handled here
    // as if it had been typed.
    do {
        handed_over_ = false;
        ui_.RedrawMessageLine();
        KeepMessage = 0;
        if (!MonitorUsable) ShowMonitorStatus();
        if (ui_.KeyIs(key::Esc)) {
            Answer answer = ExitMenu(QuitQuestion);
            if (MenuNavigation != Navigation::None) {
                ui_.RedrawMessageLine();
                HandOver(0, key::Alt(MenuNavigation == Navigation::Left ? 'H' : 'A'));
                MenuNavigation = Navigation::None;
            } else if (answer == Answer::Yes) {
                ExitViewer();
            }
        } else {
            DispatchMainKey();
        }
    } while (handed_over_);
}

void Viewer::DispatchMainKey() {
    if (ui_.KeyChar != 0) return;
    switch (ui_.KeyScan) {
    case key::Alt('X'): HandOver(key::Esc, 0); break;
    case key::Alt('A'): ActionMenu(); break;
    case key::Alt('F'): FormatMenu(); break;
    case key::Alt('O'): OptionsMenu(); break;
    case key::F10: MenuSelectionMode(); break;
    case key::Alt('H'):
    case key::F1:
        // Left and Right leave the help towards its neighbours: the key it made up comes next.
        if (RunHelp(MonitorUsable ? MenuId::List : MenuId::HelpWindow) != Navigation::None) {
            HandOver(uint8_t(ui_.KeyChar), uint8_t(ui_.KeyScan));
            MenuNavigation = Navigation::None;
        }
        break;
    case key::Up: ScrollListUp(); break;
    case key::Down: ScrollListDown(); break;
    case key::PgUp:
        for (int i = 0; i < 21; ++i) ScrollListUp();
        break;
    case key::PgDn:
        for (int i = 0; i < 21; ++i) ScrollListDown();
        break;
    case key::Home:
    case key::CtrlHome:
    case key::CtrlPgUp: DrawListPage(0); break;
    case key::End:
    case key::CtrlEnd:
    case key::CtrlPgDn: DrawListPage(LastIndex >= 21 ? int16_t(LastIndex - 20) : 0); break;
    default: break;
    }
}

void Viewer::MenuSelectionMode() {
    DrawPlainMenuBar();
    uint8_t selected = 0;
    ui_.PaintAt(0, BarItems[selected].Column, ui_.Pick(colours::Hot));
    for (;;) {
        ui_.ReadKey();
        if (ui_.ScanIs(key::Right) || ui_.ScanIs(key::Left)) {
            ui_.PaintAt(0, BarItems[selected].Column, ui_.Pick(colours::MenuText));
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
