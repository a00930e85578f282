// The panel of diskettes and the printer: what each of its keys asks for, given how the drives
// stand, and that it draws only inside its box of the frame.

#include <gtest/gtest.h>

#include "host/device_panel.h"

namespace ku::host {
namespace {

using Kind = TerminalKey::Kind;
using Action = ScriptDiskette::Action;

TerminalKey Char(char c) { return TerminalKey{Kind::Char, uint8_t(c), ""}; }
TerminalKey Named(const char* name) { return TerminalKey{Kind::Named, 0, name}; }

// A: diskette 2 of 3, in, writable; B: its only diskette, taken out, write-protected.
DeviceState TwoDrives() {
    DeviceState state;
    state.Drives = {DisketteSets::DriveState{'A', 3, 1, false, false}, DisketteSets::DriveState{'B', 1, 0, true, true}};
    return state;
}

TEST(DevicePanel, EachKeyAsksForItsItem) {
    struct Case {
        std::vector<TerminalKey> Keys;  // the last one's item is checked
        pc::PrinterSwitch Printer;
        std::optional<ScriptItem> Item;
    } cases[] = {
        {{Char('n')}, pc::PrinterSwitch::On, ScriptDiskette{'A', Action::Change, 3}},
        {{Char('N')}, pc::PrinterSwitch::On, ScriptDiskette{'A', Action::Change, 3}},
        {{Char('e')}, pc::PrinterSwitch::On, ScriptDiskette{'A', Action::Eject, 1}},
        {{Char('w')}, pc::PrinterSwitch::On, ScriptDiskette{'A', Action::Protect, 1}},
        {{Named("Down"), Char('n')}, pc::PrinterSwitch::On, ScriptDiskette{'B', Action::Change, 1}},
        {{Named("Down"), Char('e')}, pc::PrinterSwitch::On, ScriptDiskette{'B', Action::Insert, 1}},
        {{Named("Down"), Char('w')}, pc::PrinterSwitch::On, ScriptDiskette{'B', Action::Unprotect, 1}},
        // Down stops at the last drive, Up at the first.
        {{Named("Down"), Named("Down"), Named("Up"), Char('e')}, pc::PrinterSwitch::On, ScriptDiskette{'A', Action::Eject, 1}},
        {{Char('p')}, pc::PrinterSwitch::On, ScriptPrinter{pc::PrinterSwitch::Off}},
        {{Char('p')}, pc::PrinterSwitch::Off, ScriptPrinter{pc::PrinterSwitch::PaperOut}},
        {{Char('p')}, pc::PrinterSwitch::PaperOut, ScriptPrinter{pc::PrinterSwitch::On}},
        {{Char('p')}, pc::PrinterSwitch::Busy, ScriptPrinter{pc::PrinterSwitch::On}},
        {{Char('x')}, pc::PrinterSwitch::On, std::nullopt},
        {{Named("Enter")}, pc::PrinterSwitch::On, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        DevicePanel panel;
        panel.Open();
        DeviceState state = TwoDrives();
        state.Printer = cases[i].Printer;
        std::optional<ScriptItem> item;
        for (const TerminalKey& key : cases[i].Keys) item = panel.Key(key, state);
        EXPECT_EQ(item, cases[i].Item) << "case " << i;
        EXPECT_TRUE(panel.IsOpen()) << "case " << i;
    }
}

TEST(DevicePanel, EscAndF11CloseAndADriveLessPanelStillSwitchesThePrinter) {
    for (TerminalKey key : {Named("Esc"), TerminalKey{Kind::Panel, 0, ""}}) {
        DevicePanel panel;
        panel.Open();
        EXPECT_EQ(panel.Key(key, TwoDrives()), std::nullopt);
        EXPECT_FALSE(panel.IsOpen());
    }
    DevicePanel panel;
    panel.Open();
    DeviceState none;
    EXPECT_EQ(panel.Key(Char('n'), none), std::nullopt);
    EXPECT_EQ(panel.Key(Char('p'), none), std::optional<ScriptItem>(ScriptPrinter{pc::PrinterSwitch::Off}));
}

std::string RowText(const ScreenFrame& frame, int row) {
    std::string text;
    for (int col = 0; col < ScreenColumns; ++col) text.push_back(char(frame.Char(row, col)));
    return text;
}

TEST(DevicePanel, DrawsTheStateInsideItsBoxAndNothingElse) {
    ScreenFrame frame;
    for (size_t i = 0; i < frame.Cells.size(); i += 2) {
        frame.Cells[i] = '.';
        frame.Cells[i + 1] = 0x07;
    }
    ScreenFrame before = frame;
    DevicePanel panel;
    panel.Open();
    DeviceState state = TwoDrives();
    state.Printer = pc::PrinterSwitch::PaperOut;
    panel.Draw(frame, state);
    EXPECT_FALSE(frame.CursorVisible);
    std::string a = RowText(frame, DevicePanel::Top + 1);
    std::string b = RowText(frame, DevicePanel::Top + 2);
    EXPECT_NE(a.find("A:  diskette 2 of 3"), std::string::npos) << a;
    EXPECT_NE(a.find("writable"), std::string::npos) << a;
    EXPECT_NE(b.find("taken out"), std::string::npos) << b;
    EXPECT_NE(b.find("write-protected"), std::string::npos) << b;
    EXPECT_NE(RowText(frame, DevicePanel::Top + 3).find("Printer: out of paper"), std::string::npos);
    // Every cell outside the box is the screen's own.
    int bottom = DevicePanel::Top + 1;
    for (int row = DevicePanel::Top; row < ScreenRows; ++row)
        if (frame.Char(row, DevicePanel::Left) == 0xC0) bottom = row;
    for (int row = 0; row < ScreenRows; ++row)
        for (int col = 0; col < ScreenColumns; ++col) {
            bool inside = row >= DevicePanel::Top && row <= bottom && col >= DevicePanel::Left &&
                          col < DevicePanel::Left + DevicePanel::Width;
            if (inside) continue;
            EXPECT_EQ(frame.Char(row, col), before.Char(row, col)) << row << "," << col;
            EXPECT_EQ(frame.Attribute(row, col), before.Attribute(row, col)) << row << "," << col;
        }
    EXPECT_LT(bottom, ScreenRows);
}

}  // namespace
}  // namespace ku::host
