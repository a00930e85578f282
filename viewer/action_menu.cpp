// The Action pull-down: its drawing, its key loop and the dispatch of its commands to the pieces
// that carry them out. The commands are reached with Alt and the item's hot letter only.
#include "common/keys.h"
#include "viewer/menu_drawing.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {

// Runs the Action pull-down from opening to closing. ActionMenu opens and draws it, then reads
// keys until Esc, Alt+X or a finished command ends the loop. Keys without a character go to
// ActionCommand, whose switch hands the work to the copy, list, monitor and other members; it
// returns true to end the loop and false to wait for another key. ActionRows supplies only the
// drawn text, so a new command needs both a row here and a case in the switch.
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

void DrawActionMenu(Toolkit& ui) {
    // The braces ending each row hold the places of its hot letters, counted from 1: K is
    // character 10 of "enter marKing mode", and the last row has 1 for H and 16 for X. Zero means
    // no hot letter, so a changed text needs its places counted again.
    DrawMenuRows(ui, ActionRows, sizeof ActionRows / sizeof ActionRows[0], 1, 0, 45, "Action", 0);
}

}  // namespace

void Viewer::ActionMenu() {
    menus_.OpenPullDown(MenuId::Action);
    DrawActionMenu(ui_);
    for (;;) {
        ui_.ReadKey();
        // Released only once a key has arrived, so that a held message stays readable until then.
        menus_.ReleaseMessage();
        if (ui_.KeyIs(key::Esc) || ui_.ScanIs(key::Alt('X'))) break;
        // An extended key has a zero KeyChar and its meaning in KeyScan; a plain letter is
        // therefore ignored.
        if (ui_.KeyChar == 0 && ActionCommand()) break;
    }
    // Several commands have closed the pull-down already, while Esc arrives here with it open,
    // hence the conditional close.
    menus_.CloseIfOpen(MenuId::Action);
}

// One Alt key of the open menu; false when the menu stays open for the next key.
bool Viewer::ActionCommand() {
    switch (ui_.KeyScan) {
    // The commands that draw over the list: the pull-down goes before they start.
    case key::Alt('A'):
        menus_.ClosePullDown(MenuId::Action);
        copy_.CopyMarkedFiles();
        break;
    case key::Alt('Y'):
        menus_.ClosePullDown(MenuId::Action);
        copy_.ProcessUnusedFiles(UnusedMode::Copy);
        break;
    case key::Alt('F'):
        menus_.ClosePullDown(MenuId::Action);
        copy_.ProcessUnusedFiles(UnusedMode::Delete);
        break;
    case key::Alt('U'): copy_.CreateUsedBat(); break;
    case key::Alt('N'): copy_.CreateUnusedBat(UnusedMode::Copy); break;
    case key::Alt('D'): copy_.CreateUnusedBat(UnusedMode::Delete); break;
    case key::Alt('K'):
        menus_.ClosePullDown(MenuId::Action);
        list_.MarkingMode();
        break;
    case key::Alt('I'): list_.EliminateMarkedEntries(); break;
    case key::Alt('L'): saved_.RunLoad(); break;
    case key::Alt('C'): list_.RunClear(); break;
    case key::Alt('S'): saved_.RunSave(); break;
    case key::Alt('O'): RunSend(); break;
    case key::Alt('G'):
        // AttachMonitor sets no MonitorHeader when it finds no monitor, so the pointer is used
        // only behind this test.
        if (monitor_.State().MonitorUsable) context_.FetchExclusions(monitor_.State().MonitorHeader);
        break;
    case key::Alt('T'):
        if (monitor_.State().MonitorUsable && monitor_.ToggleCountDisplay()) menus_.DrawMenuBar();
        break;
    case key::Alt('P'): list_.PrintDirectory(); break;
    case key::Alt('M'): menus_.PrintManual(); break;
    case key::Alt('H'):
    case key::F1:
        menus_.ClosePullDown(MenuId::Action);
        menus_.RunHelp(MenuId::Action);
        menus_.OpenPullDown(MenuId::Action);
        DrawActionMenu(ui_);
        // The menu has just been reopened and redrawn, so the loop must go on.
        return false;
    case key::Left:
        menus_.ClosePullDown(MenuId::Action);
        menus_.DrawMenuBar();
        menus_.HandOver(key::Esc, 0);
        break;
    case key::Right:
        menus_.ClosePullDown(MenuId::Action);
        // This case must end the loop: in this switch Alt+F would mean deleting the unused files.
        menus_.HandOver(0, key::Alt('F'));
        break;
    default: return false;
    }
    return true;
}

void Viewer::RunSend() {
    if (ui_.AskYesNo(OverwriteQuestion) == Answer::No || !monitor_.State().MonitorUsable) return;
    menus_.StartCommand();
    if (!monitor_.SendExclusions(context_.State().Options)) {
        ui_.ShowMessage("In-memory directory in use; try later");
        menus_.HoldCommandMessage();
    }
}

}  // namespace ku::viewer
