// The menu bar's calls of the help viewer: the help itself with the menu bar under its window,
// the monitor status after the help's version check, and the manual printed from the help file.
#include "common/dos_api.h"
#include "common/printing.h"
#include "viewer/menu_bar.h"
#include "viewer/viewer_transfer_area.h"

namespace ku::viewer {

namespace {
constexpr uint16_t ManualPageLines = 56;
}  // namespace

Navigation MenuBar::RunHelp(MenuId context) {
    HelpSetup setup{HelpVariant::Viewer,          settings_.StartDirectory, VersionText,
                    settings_.HelpVersionMessage, &KeepMessage,             this};
    HelpExit exit = help_.HelpViewer(ui_, setup, HelpContext(uint8_t(context)));
    MenuNavigation = Navigation(uint16_t(exit));
    return MenuNavigation;
}

void MenuBar::MainHelp(MenuId context) {
    // Left and Right leave the help towards its neighbours: the key it made up comes next.
    if (RunHelp(context) != Navigation::None) {
        HandOver(uint8_t(ui_.KeyChar), uint8_t(ui_.KeyScan));
        MenuNavigation = Navigation::None;
    }
}

void MenuBar::DrawHelpBar(HelpBar bar) {
    DrawPlainMenuBar();
    if (bar == HelpBar::Plain) return;
    ui_.SetColour(colours::Hot);
    ui_.GotoRowCol(0, 55);
    ui_.WriteText("[Press ALT & letter]");
    ui_.GotoRowCol(0, 33);
    ui_.WriteText("Help");
}

void MenuBar::ShowStatusAfterHelpCheck() {
    if (!monitor_.State().MonitorUsable) monitor_.ShowMonitorStatus();
}

void MenuBar::PrintManual() {
    PrintSetup setup{settings_.StartDirectory, MessageForm::Shortened, &KeepMessage, &reader_,
                     dos::At(area::LineBuffer)};
    PrintTextFile(ui_, setup, "KuDir.HLP", ManualPageLines);
}

}  // namespace ku::viewer
