#pragma once
// The panel of diskettes and the printer that F11 opens in the terminal. It is drawn into a
// captured frame of the screen, on its way to the renderer, and never into the PC's video memory:
// closing it leaves the PC's screen as it was, and no screen the PC shows (a key script's
// {Screen}) ever holds it. Its keys become the key script's diskette and printer items, which
// DisketteSets carries out as it does a script's. Owns only which drive is chosen and whether it
// is open.

#include <optional>
#include <vector>

#include "host/diskette_sets.h"
#include "host/input/key_script.h"
#include "host/key_decoder.h"
#include "host/screen_renderer.h"
#include "platform/bios/printer.h"

namespace ku::host {

// What the panel shows: the diskette drives and the printer as they stand now.
struct DeviceState {
    std::vector<DisketteSets::DriveState> Drives;
    pc::PrinterSwitch Printer = pc::PrinterSwitch::On;
};

class DevicePanel {
public:
    bool IsOpen() const { return open_; }
    void Open() { open_ = true; }
    void Close() { open_ = false; }

    // A key typed while the panel is open: the item it stands for, if any. Up and Down choose a
    // drive; N puts in the next diskette of its set, E takes it out or puts it back, W flips its
    // write-protect tab, P switches the printer on, off, out of paper; Esc and F11 close.
    std::optional<ScriptItem> Key(const TerminalKey& key, const DeviceState& state);

    // Draws the panel over `frame`, with the cursor hidden.
    void Draw(ScreenFrame& frame, const DeviceState& state) const;

    static constexpr int Top = 6;
    static constexpr int Left = 14;
    static constexpr int Width = 52;
    // Drives shown at most; the panel never leaves the screen.
    static constexpr size_t MaxDrives = 8;

private:
    bool open_ = false;
    size_t chosen_ = 0;  // index of the chosen drive in DeviceState::Drives
};

}  // namespace ku::host
