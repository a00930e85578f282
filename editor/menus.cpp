// The menu bar (File, Edit, Search) and its pull-downs. Alt with a title's letter opens its
// pull-down at once; F10 puts the cursor keys on the bar. In a pull-down Up and Down move the
// bar of the chosen item, Enter or the item's letter runs it, Left and Right go to the
// neighbouring menu, Esc closes it.
#include "common/keys.h"
#include "common/text.h"
#include "editor/editor.h"

namespace ku::editor {

namespace {

struct MenuItem {
    const char* Text;
    uint8_t Hot;  // index of the hot letter in Text
    const char* Keys;
    Command Runs;
};

struct Menu {
    const char* Title;
    uint8_t Column;
    uint8_t Width;  // inside the box
    const MenuItem* Items;
    uint8_t Count;
};

constexpr MenuItem FileItems[] = {
    {"New", 0, "", Command::New},         {"Open...", 0, "", Command::Open},
    {"Save", 0, "", Command::Save},       {"Save As...", 5, "", Command::SaveAs},
    {"Exit", 1, "", Command::Exit},
};
constexpr MenuItem EditItems[] = {
    {"Cut", 2, "Shift+Del", Command::Cut},
    {"Copy", 0, "Ctrl+Ins", Command::Copy},
    {"Paste", 0, "Shift+Ins", Command::Paste},
    {"Clear", 2, "Del", Command::Clear},
};
constexpr MenuItem SearchItems[] = {
    {"Find...", 0, "", Command::Find},
    {"Repeat Last Find", 0, "F3", Command::RepeatFind},
    {"Change...", 0, "", Command::Change},
};
constexpr Menu Menus[] = {
    {"File", 2, 14, FileItems, 5},
    {"Edit", 8, 19, EditItems, 4},
    {"Search", 14, 22, SearchItems, 3},
};
constexpr uint8_t MenuCount = 3;

Rect BoxOf(const Menu& menu) {
    return Rect{place::FrameTop, uint8_t(menu.Column - 1), uint8_t(place::FrameTop + menu.Count + 1),
                uint8_t(menu.Column + menu.Width)};
}

int8_t MenuOfAltKey(uint8_t scan) {
    for (uint8_t m = 0; m < MenuCount; ++m)
        if (scan == key::Alt(Menus[m].Title[0])) return int8_t(m);
    return -1;
}

// The item whose hot letter is `c` (either case), or -1.
int8_t ItemOfLetter(const Menu& menu, uint8_t c) {
    for (uint8_t i = 0; i < menu.Count; ++i)
        if (Upper(menu.Items[i].Text[menu.Items[i].Hot]) == Upper(char(c))) return int8_t(i);
    return -1;
}

}  // namespace

void Editor::DrawMenuBar(int8_t chosen) {
    ui_.SetColour(ku::colours::MenuText);
    ui_.GotoRowCol(place::MenuRow, 0);
    ui_.WriteRepeated(' ', ScreenColumns);
    for (uint8_t m = 0; m < MenuCount; ++m) {
        const Menu& menu = Menus[m];
        ui_.SetColour(m == chosen ? colours::Chosen : ku::colours::MenuText);
        ui_.GotoRowCol(place::MenuRow, uint8_t(menu.Column - 1));
        ui_.PutCell(' ');
        ui_.GotoRowCol(place::MenuRow, menu.Column);
        ui_.WriteText(menu.Title);
        ui_.GotoRowCol(place::MenuRow, uint8_t(menu.Column + TextLength(menu.Title)));
        ui_.PutCell(' ');
        if (m != chosen) ui_.PaintAt(place::MenuRow, menu.Column, ui_.Pick(ku::colours::Hot));
    }
}

void Editor::DrawPullDown(uint8_t m, uint8_t chosen) {
    const Menu& menu = Menus[m];
    for (uint8_t i = 0; i < menu.Count; ++i) {
        const MenuItem& item = menu.Items[i];
        uint8_t row = uint8_t(place::FrameTop + 1 + i);
        ui_.SetColour(i == chosen ? colours::Chosen : ku::colours::MenuText);
        ui_.GotoRowCol(row, menu.Column);
        ui_.WriteRepeated(' ', menu.Width);
        ui_.GotoRowCol(row, uint8_t(menu.Column + 1));
        ui_.WriteText(item.Text);
        ui_.GotoRowCol(row, uint8_t(menu.Column + menu.Width - 1 - TextLength(item.Keys)));
        ui_.WriteText(item.Keys);
        if (i != chosen) ui_.PaintAt(row, uint8_t(menu.Column + 1 + item.Hot), ui_.Pick(ku::colours::Hot));
    }
}

// One pull-down's key loop. `menu` changes with Left and Right (and the pull-down is left to
// open the next one); `leave` is set when the menus are done with, by a command or by Esc.
Command Editor::PullDown(uint8_t& m, bool& leave) {
    const Menu& menu = Menus[m];
    Rect box = BoxOf(menu);
    DrawMenuBar(int8_t(m));
    ui_.SetColour(ku::colours::MenuText);
    ui_.OpenPullDown(box);
    ui_.SetCursorShape(CursorShape::Hidden);
    uint8_t chosen = 0;
    Command command = Command::None;
    leave = true;
    for (;;) {
        DrawPullDown(m, chosen);
        ReadEditKey();
        uint8_t c = uint8_t(ui_.KeyChar);
        int8_t letter = c != 0 ? ItemOfLetter(menu, c) : -1;
        int8_t other = c == 0 ? MenuOfAltKey(uint8_t(ui_.KeyScan)) : -1;
        if (c == key::Esc) break;
        if (c == key::Enter || letter >= 0) {
            command = menu.Items[letter >= 0 ? letter : chosen].Runs;
            break;
        }
        if (ui_.ScanIs(key::Up)) chosen = uint8_t(chosen == 0 ? menu.Count - 1 : chosen - 1);
        else if (ui_.ScanIs(key::Down)) chosen = uint8_t(chosen + 1 == menu.Count ? 0 : chosen + 1);
        else if (ui_.ScanIs(key::Left) || ui_.ScanIs(key::Right) || other >= 0) {
            m = other >= 0 ? uint8_t(other) : ui_.ScanIs(key::Left) ? uint8_t((m + MenuCount - 1) % MenuCount)
                                                                     : uint8_t((m + 1) % MenuCount);
            leave = false;
            break;
        }
    }
    ui_.ClosePullDown(box);
    DrawMenuBar(-1);
    return command;
}

// The menus from Alt+letter (`open` the menu to show at once) or F10 (`open` -1: the bar only).
Command Editor::MenuBar(int8_t open) {
    uint8_t m = open < 0 ? 0 : uint8_t(open);
    if (open < 0) {
        ui_.SetCursorShape(CursorShape::Hidden);
        for (;;) {
            DrawMenuBar(int8_t(m));
            ReadEditKey();
            uint8_t c = uint8_t(ui_.KeyChar);
            int8_t other = c == 0 ? MenuOfAltKey(uint8_t(ui_.KeyScan)) : -1;
            for (uint8_t k = 0; c != 0 && k < MenuCount; ++k)
                if (Upper(char(c)) == Menus[k].Title[0]) other = int8_t(k);
            if (c == key::Esc || ui_.ScanIs(key::F10)) {
                DrawMenuBar(-1);
                return Command::None;
            }
            if (ui_.ScanIs(key::Left)) m = uint8_t((m + MenuCount - 1) % MenuCount);
            else if (ui_.ScanIs(key::Right)) m = uint8_t((m + 1) % MenuCount);
            else if (other >= 0 || c == key::Enter || ui_.ScanIs(key::Down)) {
                if (other >= 0) m = uint8_t(other);
                break;
            }
        }
    }
    for (;;) {
        bool leave = true;
        Command command = PullDown(m, leave);
        if (leave) return command;
    }
}

}  // namespace ku::editor
