// The panel of diskettes and the printer: its keys and its cells.

#include "host/device_panel.h"

#include <string>

namespace ku::host {

namespace {

// Code page 437's single-line box and the pointer before the chosen drive.
constexpr uint8_t BoxTopLeft = 0xDA, BoxTopRight = 0xBF, BoxBottomLeft = 0xC0, BoxBottomRight = 0xD9;
constexpr uint8_t BoxHorizontal = 0xC4, BoxVertical = 0xB3, Pointer = 0x10;
// Black on light grey (reverse video on a monochrome adapter), the chosen drive bright on black.
constexpr uint8_t PanelAttribute = 0x70;
constexpr uint8_t ChosenAttribute = 0x0F;

const char* PrinterText(pc::PrinterSwitch state) {
    switch (state) {
    case pc::PrinterSwitch::On: return "on";
    case pc::PrinterSwitch::Off: return "off";
    case pc::PrinterSwitch::PaperOut: return "out of paper";
    case pc::PrinterSwitch::Busy: return "busy";
    }
    return "";
}

// On, off, out of paper, and on again; a busy printer is switched on.
pc::PrinterSwitch NextPrinterState(pc::PrinterSwitch state) {
    switch (state) {
    case pc::PrinterSwitch::On: return pc::PrinterSwitch::Off;
    case pc::PrinterSwitch::Off: return pc::PrinterSwitch::PaperOut;
    default: return pc::PrinterSwitch::On;
    }
}

std::string DriveLine(const DisketteSets::DriveState& drive) {
    std::string line = std::string(1, drive.Letter) + ":  diskette " + std::to_string(drive.In + 1) + " of " +
                       std::to_string(drive.Count);
    line.resize(22, ' ');
    line += drive.Out ? "taken out  " : "in         ";
    line += drive.Protected ? "write-protected" : "writable";
    return line;
}

// The panel's rows, without the border.
std::vector<std::string> Rows(const DeviceState& state) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < state.Drives.size() && i < DevicePanel::MaxDrives; ++i)
        rows.push_back(DriveLine(state.Drives[i]));
    if (state.Drives.empty()) rows.push_back("No diskette drives");
    rows.push_back(std::string("Printer: ") + PrinterText(state.Printer));
    rows.push_back("");
    rows.push_back("Up, Down  choose a drive   N  the next diskette");
    rows.push_back("E  take it out, put it back   W  write-protect");
    rows.push_back("P  printer on, off, out of paper");
    rows.push_back("Esc or F11  close");
    return rows;
}

void Put(ScreenFrame& frame, int row, int col, uint8_t ch, uint8_t attribute) {
    if (row < 0 || row >= ScreenRows || col < 0 || col >= ScreenColumns) return;
    size_t i = size_t((row * ScreenColumns + col) * 2);
    frame.Cells[i] = ch;
    frame.Cells[i + 1] = attribute;
}

void PutText(ScreenFrame& frame, int row, int col, std::string_view text, int width, uint8_t attribute) {
    for (int k = 0; k < width; ++k) Put(frame, row, col + k, k < int(text.size()) ? uint8_t(text[size_t(k)]) : ' ', attribute);
}

}  // namespace

std::optional<ScriptItem> DevicePanel::Key(const TerminalKey& key, const DeviceState& state) {
    if (key.kind == TerminalKey::Kind::Panel || key == TerminalKey{TerminalKey::Kind::Named, 0, "Esc"}) {
        Close();
        return std::nullopt;
    }
    size_t shown = std::min(state.Drives.size(), MaxDrives);
    if (chosen_ >= shown) chosen_ = 0;
    if (key.kind == TerminalKey::Kind::Named) {
        if (key.Name == "Up" && chosen_ > 0) --chosen_;
        if (key.Name == "Down" && chosen_ + 1 < shown) ++chosen_;
        return std::nullopt;
    }
    if (key.kind != TerminalKey::Kind::Char) return std::nullopt;
    char c = char(key.Char >= 'a' && key.Char <= 'z' ? key.Char - 'a' + 'A' : key.Char);
    if (c == 'P') return ScriptPrinter{NextPrinterState(state.Printer)};
    if (shown == 0) return std::nullopt;
    const DisketteSets::DriveState& drive = state.Drives[chosen_];
    using Action = ScriptDiskette::Action;
    switch (c) {
    case 'N': return ScriptDiskette{drive.Letter, Action::Change, uint32_t((drive.In + 1) % drive.Count + 1)};
    case 'E': return ScriptDiskette{drive.Letter, drive.Out ? Action::Insert : Action::Eject, 1};
    case 'W': return ScriptDiskette{drive.Letter, drive.Protected ? Action::Unprotect : Action::Protect, 1};
    default: return std::nullopt;
    }
}

void DevicePanel::Draw(ScreenFrame& frame, const DeviceState& state) const {
    std::vector<std::string> rows = Rows(state);
    int inner = Width - 2;
    int bottom = Top + int(rows.size()) + 1;
    std::string_view title = " Diskettes and printer ";
    for (int col = 1; col < Width - 1; ++col) {
        size_t t = size_t(col - 2);
        bool in_title = col >= 2 && t < title.size();
        Put(frame, Top, Left + col, in_title ? uint8_t(title[t]) : BoxHorizontal, PanelAttribute);
        Put(frame, bottom, Left + col, BoxHorizontal, PanelAttribute);
    }
    Put(frame, Top, Left, BoxTopLeft, PanelAttribute);
    Put(frame, Top, Left + Width - 1, BoxTopRight, PanelAttribute);
    Put(frame, bottom, Left, BoxBottomLeft, PanelAttribute);
    Put(frame, bottom, Left + Width - 1, BoxBottomRight, PanelAttribute);
    size_t shown = std::min(state.Drives.size(), MaxDrives);
    for (size_t r = 0; r < rows.size(); ++r) {
        int row = Top + 1 + int(r);
        bool chosen = r < shown && r == (chosen_ < shown ? chosen_ : 0);
        Put(frame, row, Left, BoxVertical, PanelAttribute);
        Put(frame, row, Left + 1, chosen ? Pointer : ' ', chosen ? ChosenAttribute : PanelAttribute);
        PutText(frame, row, Left + 2, rows[r], inner - 1, chosen ? ChosenAttribute : PanelAttribute);
        Put(frame, row, Left + Width - 1, BoxVertical, PanelAttribute);
    }
    frame.CursorVisible = false;
}

}  // namespace ku::host
