// Start-up and exit: DOS version, the DOS screen saved, the critical-error handler, pre-typed
// keys, text mode, the attach, the options, the first list page; and the one exit sequence.
#include "common/dos_api.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {
constexpr const char* OldDosMessage = "DOS Version must be 3 or above.  Bye....";
}  // namespace

uint8_t Viewer::Main() {
    dos::ShrinkProgramBlock();
    context_.MakeVersionTexts();
    if ((dos::Version() & 0xFF) < 3) {
        dos::WriteStdout(context_.State().Title);
        dos::WriteStdout("\r\n");
        dos::WriteStdout(OldDosMessage);
        dos::WriteStdout("\r\n");
        return 1;
    }
    ui_.Init();
    ui_.StartProgramScreen();

    list_.Replace(monitor_.AttachMonitor());

    ui_.SetCursorShape(CursorShape::Hidden);
    menus_.DrawMenuBar();
    list_.DrawTitleLine();

    context_.ReadStartDirectory();
    context_.ReadConfig();

    if (monitor_.State().MonitorUsable && monitor_.MonitorWord(offsetof(ResidentHeader, DiagnosticMode)) != 0)
        list_.UseDiagnosticHeading();

    menus_.ReleaseMessage();
    list_.DrawListPage(0);
    MainLoop();
    return 0;
}

void Viewer::ExitViewer() {
    context_.WriteConfig(monitor_.MonitorPointer());
    monitor_.FreeLocalCopy();
    menus_.FreeHelp();
    ui_.RestoreDosScreen();
    dos::WriteStdout("\r\n\r\n");
    dos::WriteStdout(context_.State().Title);
    pc::Terminate(0);
}

}  // namespace ku::viewer
