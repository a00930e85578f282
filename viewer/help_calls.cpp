// The viewer's calls of the help viewer: the menu bar under the help window and the monitor
// status after the help's version check.
#include "viewer/viewer.h"

namespace ku::viewer {

Navigation Viewer::RunHelp(MenuId context) {
    HelpSetup setup{HelpVariant::Viewer, StartDirectory, VersionText, help_version_message_, &KeepMessage, this};
    HelpExit exit = help_.HelpViewer(ui_, setup, HelpContext(uint8_t(context)));
    MenuNavigation = Navigation(uint16_t(exit));
    return MenuNavigation;
}

void Viewer::DrawHelpBar(HelpBar bar) {
    DrawPlainMenuBar();
    if (bar == HelpBar::Plain) return;
    ui_.SetColour(colours::Hot);
    ui_.GotoRowCol(0, 55);
    ui_.WriteText("[Press ALT & letter]");
    ui_.GotoRowCol(0, 33);
    ui_.WriteText("Help");
}

void Viewer::ShowStatusAfterHelpCheck() {
    if (!MonitorUsable) ShowMonitorStatus();
}

}  // namespace ku::viewer
