// The Action pull-down: its drawing, its key loop and the dispatch of its commands. The commands
// are reached with Alt and the item's hot letter only.
#include "common/keys.h"
#include "viewer/menu_drawing.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {

constexpr MenuRow ActionRows[] = {
    {2, "enter marKing mode", {10, 0}},
    {3, "copy mArked files to diskette", {7, 0}},
    {4, "copY unused files in directory to diskette", {4, 0}},
    {5, "delete unused Files in directory", {15, 0}},
    {6, "elIminate marked in-memory directory entries", {3, 0}},
    {7, "create copy-Used bat file", {13, 0}},
    {8, "create copy-uNused bat file", {14, 0}},
    {9, "create Delete-unused bat file", {8, 0}},
    {10, nullptr, {0, 0}},
    {11, "print directory", {1, 0}},
    {13, "print Manual/help file", {7, 0}},
    {14, nullptr, {0, 0}},
    {15, "Load in-memory directory from disk", {1, 0}},
    {16, "Clear in-memory directory", {1, 0}},
    {17, "Save to disk in-memory directory", {1, 0}},
    {18, "lOad in-memory program exclusion list", {2, 0}},
    {19, "Get in-memory program exclusion list", {1, 0}},
    {20, "Toggle directory count display on/off", {1, 0}},
    {21, nullptr, {0, 0}},
    {22, "Help          eXit menu", {1, 16}},
};

constexpr const char* OverwriteQuestion = "Overwrite - Are you sure?  Y/N";

}  // namespace

void Viewer::DrawActionMenu() {
    DrawMenuRows(ui_, ActionRows, sizeof ActionRows / sizeof ActionRows[0], 1, 0, 45, "Action", 0);
}

void Viewer::ActionMenu() {
    PullDownClosed = 0;
    ui_.SetColour(colours::MenuText);
    OpenPullDown(MenuId::Action);
    DrawActionMenu();
    for (bool done = false; !done;) {
        ui_.ReadKey();
        KeepMessage = 0;
        if (ui_.KeyIs(key::Esc) || ui_.ScanIs(key::Alt('X'))) break;
        if (ui_.KeyChar != 0) continue;
        done = true;
        switch (ui_.KeyScan) {
        case key::Alt('A'):
            CloseBefore();
            CopyMarkedFiles();
            break;
        case key::Alt('Y'):
            CloseBefore();
            ProcessUnusedFiles(UnusedMode::Copy);
            break;
        case key::Alt('F'):
            CloseBefore();
            ProcessUnusedFiles(UnusedMode::Delete);
            break;
        case key::Alt('U'): CreateUsedBat(); break;
        case key::Alt('N'): CreateUnusedBat(UnusedMode::Copy); break;
        case key::Alt('D'): CreateUnusedBat(UnusedMode::Delete); break;
        case key::Alt('K'):
            ClosePullDown(MenuId::Action);
            PullDownClosed = 1;
            MarkingMode();
            break;
        case key::Alt('I'): EliminateMarkedEntries(); break;
        case key::Alt('L'): RunLoad(); break;
        case key::Alt('C'): RunClear(); break;
        case key::Alt('S'): RunSave(); break;
        case key::Alt('O'): RunSend(); break;
        case key::Alt('G'):
            if (MonitorUsable) FetchExclusions();
            break;
        case key::Alt('T'): ToggleCountDisplay(); break;
        case key::Alt('P'): PrintDirectory(); break;
        case key::Alt('M'): PrintManual(); break;
        case key::Alt('H'):
        case key::F1:
            ClosePullDown(MenuId::Action);
            PullDownClosed = 1;
            RunHelp(MenuId::Action);
            PullDownClosed = 0;
            ui_.SetColour(colours::MenuText);
            OpenPullDown(MenuId::Action);
            DrawActionMenu();
            done = false;
            break;
        case key::Left:
            ClosePullDown(MenuId::Action);
            PullDownClosed = 1;
            DrawMenuBar();
            HandOver(key::Esc, 0);
            break;
        case key::Right:
            ClosePullDown(MenuId::Action);
            PullDownClosed = 1;
            HandOver(0, key::Alt('F'));
            break;
        default: done = false; break;
        }
    }
    if (!PullDownClosed) ClosePullDown(MenuId::Action);
}

// For the commands that draw over the list: the pull-down goes before they start.
void Viewer::CloseBefore() {
    ClosePullDown(MenuId::Action);
    PullDownClosed = 1;
}

void Viewer::RunClear() {
    MessageShown = 0;
    if (ui_.AskYesNo(OverwriteQuestion) == Answer::No || !MonitorUsable) return;
    ClearDirectory();
    if (MessageShown) return;
    ClosePullDown(MenuId::Action);
    PullDownClosed = 1;
    DrawListPage(0);
    SortKey = ' ';
}

}  // namespace ku::viewer
