// Start-up and exit: DOS version, the DOS screen saved, the critical-error handler, pre-typed
// keys, text mode, the attach, the options, the first list page; and the one exit sequence.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/text.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {

constexpr const char* TitleTemplate =
    " KuDir(tm)  File usage directory of the KuRes(tm) monitor         Version x.xx  ";
static_assert(__builtin_strlen(TitleTemplate) == 80);
constexpr const char* VersionMessageTemplate = "KuRes(tm) VERSION does not match KuDir Version x.xx";
constexpr const char* HelpVersionTemplate = "Help VERSION does not match KuDir Version x.xx";
constexpr const char* OldDosMessage = "DOS Version must be 3 or above.  Bye....";

// Copies `from` into `to` with the version number in place of the first "x.xx".
void PutVersion(char* to, uint16_t room, const char* from) {
    uint16_t n = 0;
    for (; from[n] != 0 && n + 1 < room; ++n) to[n] = from[n];
    to[n] = 0;
    for (uint16_t i = 0; i + 4 <= n; ++i) {
        if (to[i] == 'x' && to[i + 1] == '.' && to[i + 2] == 'x' && to[i + 3] == 'x') {
            CopyBytes(to + i, VersionText + 1, 4);
            return;
        }
    }
}

void CopyText(char* to, uint16_t room, const char* from) {
    uint16_t n = 0;
    for (; from[n] != 0 && n + 1 < room; ++n) to[n] = from[n];
    to[n] = 0;
}

}  // namespace

uint8_t Viewer::Main() {
    dos::ShrinkProgramBlock();
    MakeVersionTexts();
    if ((dos::Version() & 0xFF) < 3) {
        dos::WriteStdout(title_);
        dos::WriteStdout("\r\n");
        dos::WriteStdout(OldDosMessage);
        dos::WriteStdout("\r\n");
        return 1;
    }
    InitState();
    ui_.StartProgramScreen();

    AttachMonitor();

    ui_.SetCursorShape(CursorShape::Hidden);
    DrawMenuBar();
    DrawTitleLine();

    ReadStartDirectory();
    ReadConfig();

    if (MonitorUsable && MonitorWord(offsetof(ResidentHeader, DiagnosticMode)) != 0) program_heading_ = "  Int # ";

    KeepMessage = 0;
    DrawListPage(0);
    MainLoop();
    return 0;
}

void Viewer::MakeVersionTexts() {
    PutVersion(title_, sizeof title_, TitleTemplate);
    PutVersion(version_message_, sizeof version_message_, VersionMessageTemplate);
    PutVersion(help_version_message_, sizeof help_version_message_, HelpVersionTemplate);
}

void Viewer::InitState() {
    ui_.Init();
    CurrentField = 0;
    InsertMode = true;
    FillBytes(MarkTable, ' ', sizeof MarkTable);
    MarkedCount = 0;
    MonitorUsable = MonitorLoaded = MonitorVersionOK = DirectoryMemoryOK = 1;
    LocalCopyAllocated = 0;
    FirstPass = 1;
}

void Viewer::ReadStartDirectory() {
    StartDrive = dos::CurrentDrive();
    char path[68];
    if (!dos::CurrentDirectory(0, path, sizeof path).ok) path[0] = 0;
    StartDirectory[0] = char('A' + StartDrive);
    StartDirectory[1] = ':';
    StartDirectory[2] = '\\';
    CopyText(StartDirectory + 3, sizeof StartDirectory - 3, path);
    uint16_t n = TextLength(StartDirectory, sizeof StartDirectory);
    if (n > 0 && StartDirectory[n - 1] == '\\') StartDirectory[n - 1] = 0;
}

void Viewer::DefaultOptions() {
    CopyText(options_.ComparisonDir, sizeof options_.ComparisonDir, StartDirectory);
    CopyText(options_.TargetDrive, sizeof options_.TargetDrive, "a");
    CopyText(options_.DateFormat, sizeof options_.DateFormat, "1");
    CopyText(options_.BatNames[0], sizeof options_.BatNames[0], "KuCopUs.BAT");
    CopyText(options_.BatNames[1], sizeof options_.BatNames[1], "KuCopUn.BAT");
    CopyText(options_.BatNames[2], sizeof options_.BatNames[2], "KuDelUn.BAT");
    FillBytes(options_.ExclusionList, 0, sizeof options_.ExclusionList);
}

void Viewer::ExitViewer() {
    WriteConfig();
    if (LocalCopyAllocated) dos::Free(local_segment_);
    help_.FreeHelp();
    ui_.RestoreDosScreen();
    dos::WriteStdout("\r\n\r\n");
    dos::WriteStdout(title_);
    pc::Terminate(0);
}

}  // namespace ku::viewer
