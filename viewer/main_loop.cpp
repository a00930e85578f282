// The main loop: the menu bar on row 0, one key per turn sent to the list, a menu or the quit
// question, the message line kept tidy, and the first turn's report of an unusable monitor.
#include "common/keys.h"
#include "viewer/viewer.h"

namespace ku::viewer {

void Viewer::MainLoop() {
    bool FirstPass = true;
    for (;;) {
        menus_.DrawMenuBar();
        if (FirstPass && !monitor_.State().MonitorUsable)
            FirstPassReport();
        else
            ui_.ReadKey();
        FirstPass = false;
        HandleKey();
        if (!menus_.MessageHeld()) {
            ui_.RedrawMessageLine();
            if (!monitor_.State().MonitorUsable) monitor_.ShowMonitorStatus();
        }
    }
}

void Viewer::FirstPassReport() {
    if (!monitor_.State().MonitorLoaded) {
        ui_.RedrawMessageLine();
        ui_.SetColour(colours::Attention);
        ui_.GotoRowCol(MessageRow, 1);
        ui_.WriteText("KuRes(tm) not loaded; press ESC to Exit or any other key for Help");
        ui_.ReadKey();
        if (ui_.KeyIs(key::Esc)) ExitViewer();
    } else {
        monitor_.ShowMonitorStatus();
        ui_.GotoRowCol(MessageRow, 59);
        ui_.WriteText("Press a key for help");
        ui_.ReadKey();
    }
    ui_.KeyChar = 0;
    ui_.KeyScan = key::Alt('H');
}

void Viewer::HandleKey() {
    // A menu that passes control to a neighbour makes up the neighbour's key; it is handled here
    // as if it had been typed.
    do {
        menus_.BeginTurn();
        if (ui_.KeyIs(key::Esc)) {
            if (menus_.AskQuit()) ExitViewer();
        } else {
            DispatchMainKey();
        }
    } while (menus_.HandedOver());
}

void Viewer::DispatchMainKey() {
    if (ui_.KeyChar != 0) return;
    switch (ui_.KeyScan) {
    case key::Alt('X'): menus_.HandOver(key::Esc, 0); break;
    case key::Alt('A'): ActionMenu(); break;
    case key::Alt('F'): FormatMenu(); break;
    case key::Alt('O'): form_.OptionsMenu(); break;
    case key::F10: menus_.MenuSelectionMode(); break;
    case key::Alt('H'):
    case key::F1: menus_.MainHelp(monitor_.State().MonitorUsable ? MenuId::List : MenuId::HelpWindow); break;
    case key::Up: list_.ScrollListUp(); break;
    case key::Down: list_.ScrollListDown(); break;
    case key::PgUp:
        for (int i = 0; i < 21; ++i) list_.ScrollListUp();
        break;
    case key::PgDn:
        for (int i = 0; i < 21; ++i) list_.ScrollListDown();
        break;
    case key::Home:
    case key::CtrlHome:
    case key::CtrlPgUp: list_.DrawListPage(0); break;
    case key::End:
    case key::CtrlEnd:
    case key::CtrlPgDn: {
        int16_t last = list_.State().LastIndex;
        list_.DrawListPage(last >= 21 ? int16_t(last - 20) : 0);
        break;
    }
    default: break;
    }
}

}  // namespace ku::viewer
