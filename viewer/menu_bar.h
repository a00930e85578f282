#pragma once
// The menu bar on row 0 and what goes with it: the pull-downs opened and closed under it, the
// quit question, menu selection mode (F10), the key a menu hands over to its neighbour, the
// message line's keep flags, and the help viewer and the manual behind the Help menu. Draws
// through the toolkit; changes nothing of the list, the options or the monitor.

#include <stdint.h>

#include "common/help_viewer.h"
#include "common/line_reader.h"
#include "common/toolkit.h"
#include "viewer/monitor_link.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

// Menu identifiers: the index into the pull-down rectangles and the help context.
enum class MenuId : uint8_t { Action = 0, Format = 1, Options = 2, HelpWindow = 3, List = 4 };

enum class Navigation : uint16_t { None = 0, Left = 1, Right = 2 };

class MenuBar : private HelpCaller {
public:
    MenuBar(Toolkit& ui, LineReader& reader, const Settings& settings, const MonitorLink& monitor)
        : ui_(ui), reader_(reader), settings_(settings), monitor_(monitor) {}

    void DrawMenuBar();
    void DrawPlainMenuBar();
    // Opens a pull-down in the menu colour; it counts as open until ClosePullDown.
    void OpenPullDown(MenuId menu);
    void ClosePullDown(MenuId menu);
    void CloseIfOpen(MenuId menu) {
        if (!PullDownClosed) ClosePullDown(menu);
    }
    void MenuSelectionMode();

    // A menu that passes control to a neighbour makes up the neighbour's key; the main loop
    // handles it as if it had been typed. BeginTurn starts one key's handling.
    void HandOver(uint8_t character, uint8_t scan);
    void BeginTurn();
    bool HandedOver() const { return handed_over_; }
    // The quit question of Esc and eXit; true for a Yes. Left and Right hand over to the
    // neighbouring menus.
    bool AskQuit();

    // KeepMessage: the message on the message line stays through the next turn. MessageShown: the
    // command that StartCommand announced has left a message.
    void HoldMessage() { KeepMessage = 1; }
    void ReleaseMessage() { KeepMessage = 0; }
    bool MessageHeld() const { return KeepMessage != 0; }
    void StartCommand() { MessageShown = false; }
    void HoldCommandMessage() {
        MessageShown = true;
        KeepMessage = 1;
    }
    bool CommandMessageShown() const { return MessageShown; }

    // The help viewer (help_calls.cpp); how it was left. MainHelp hands over the key that Left or
    // Right made up.
    Navigation RunHelp(MenuId context);
    void MainHelp(MenuId context);
    void PrintManual();
    void FreeHelp() { help_.FreeHelp(); }

private:
    Answer ExitMenu(const char* question);
    void DrawHelpBar(HelpBar bar) override;
    void ShowStatusAfterHelpCheck() override;

    Toolkit& ui_;
    LineReader& reader_;
    const Settings& settings_;
    const MonitorLink& monitor_;

    // Shared with the help viewer and the printing, which set it through its address.
    uint16_t KeepMessage = 0;
    bool MessageShown = false;
    bool PullDownClosed = false;
    Navigation MenuNavigation = Navigation::None;
    bool handed_over_ = false;
    HelpFile help_;
};

}  // namespace ku::viewer
