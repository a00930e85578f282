#include "platform/devices/keyboard_controller.h"

#include <array>

#include "platform/machine.h"

namespace pc {

namespace {
// The shift and lock keys by their bit of the BIOS's shift status byte (0040:0017), with the
// make code of the key that holds or toggles it (the left Ctrl and Alt).
struct ShiftKey {
    uint8_t Bit;
    uint8_t Make;
};
constexpr ShiftKey HeldKeys[] = {{0x01, 0x36}, {0x02, 0x2A}, {0x04, 0x1D}, {0x08, 0x38}};
constexpr ShiftKey LockKeys[] = {{0x10, 0x46}, {0x20, 0x45}, {0x40, 0x3A}, {0x80, 0x52}};

// Key-word scan codes 72h-A6h, which the BIOS makes from a key and the shift keys held, back to
// the key's make code (IBM PC AT Technical Reference, keyboard BIOS). Bit 7 marks a key that
// comes after E0h; 0, a code no key gives.
constexpr uint8_t ExtendedMark = 0x80;
constexpr uint8_t FirstCombined = 0x72;
constexpr std::array<uint8_t, 0xA7 - FirstCombined> CombinedMakes = {
    0x37, 0x4B, 0x4D, 0x4F, 0x51, 0x47,                                      // 72h Ctrl+PrtSc .. 77h Ctrl+Home
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,  // 78h Alt+1 .. 83h Alt+=
    0x49, 0x57, 0x58, 0x57, 0x58, 0x57, 0x58, 0x57, 0x58,                    // 84h Ctrl+PgUp, F11/F12 forms
    0x48, 0x4A, 0x4C, 0x4E, 0x50, 0x52, 0x53, 0x0F, 0x35 | ExtendedMark, 0x37,  // 8Dh Ctrl+Up .. 96h Ctrl+*
    0x47, 0x48, 0x49, 0x00, 0x4B, 0x00, 0x4D, 0x00, 0x4F,                    // 97h Alt+Home .. 9Fh Alt+End
    0x50, 0x51, 0x52, 0x53, 0x35 | ExtendedMark, 0x0F, 0x1C | ExtendedMark,  // A0h Alt+Down .. A6h Alt+Enter
};
// Shift+, Ctrl+ and Alt+F1 to F10 are 54h, 5Eh and 68h onwards in the key word; F1 is 3Bh.
constexpr uint8_t ShiftF1 = 0x54;
constexpr uint8_t F1 = 0x3B;
constexpr uint8_t FunctionKeys = 10;
}  // namespace

std::optional<WireCode> WireCodeOf(uint8_t scan, uint8_t character) {
    if (scan == kbc::ExtendedPrefix) return WireCode{uint8_t(character == '/' ? 0x35 : 0x1C), true};  // keypad
    bool grey = character == kbc::ExtendedPrefix;
    if (scan == 0) return std::nullopt;
    if (scan < ShiftF1) return WireCode{scan, grey};
    if (scan < FirstCombined) return WireCode{uint8_t(F1 + (scan - ShiftF1) % FunctionKeys), grey};
    if (scan - FirstCombined >= int(CombinedMakes.size())) return std::nullopt;
    uint8_t entry = CombinedMakes[scan - FirstCombined];
    if (entry == 0) return std::nullopt;
    return WireCode{uint8_t(entry & ~ExtendedMark), grey || (entry & ExtendedMark) != 0};
}

void KeyboardController::Map(Ports& ports) {
    ports.Map(kbc::DataPort, [this] { return ReadData(); }, [this](uint8_t v) { WriteData(v); });
    ports.Map(kbc::StatusPort, [this] { return ReadStatus(); }, [this](uint8_t v) { WriteCommand(v); });
}

void KeyboardController::Send(uint8_t code, std::optional<uint16_t> key) {
    if (queue_.size() < kbc::KeyboardBufferCodes) queue_.push_back(KeyCode{code, key});
}

void KeyboardController::SendShiftChanges(uint8_t before, uint8_t after, bool shifts_only, uint8_t own_make) {
    for (const ShiftKey& k : HeldKeys)
        if ((before & k.Bit) && !(after & k.Bit)) Send(uint8_t(k.Make | kbc::BreakBit));
    for (const ShiftKey& k : HeldKeys)
        if ((after & k.Bit) && (shifts_only || !(before & k.Bit))) Send(k.Make);
    for (const ShiftKey& k : LockKeys) {
        if (((before ^ after) & k.Bit) == 0 || k.Make == own_make) continue;
        Send(k.Make);
        Send(uint8_t(k.Make | kbc::BreakBit));
    }
}

void KeyboardController::Press(const KeyEvent& key) {
    bool shifts_only = key.Char == 0 && key.Scan == 0;
    std::optional<WireCode> wire = WireCodeOf(key.Scan, key.Char);
    SendShiftChanges(shift_, key.Shift, shifts_only, wire ? wire->Make : 0);
    shift_ = key.Shift;
    if (!shifts_only) {
        uint16_t word = uint16_t(key.Scan << 8 | key.Char);
        if (!wire) {
            Send(uint8_t(kbc::AltMake | kbc::BreakBit), word);
        } else {
            if (wire->Extended) Send(kbc::ExtendedPrefix);
            Send(wire->Make, word);
            if (wire->Extended) Send(kbc::ExtendedPrefix);
            Send(uint8_t(wire->Make | kbc::BreakBit));
        }
    }
    Advance();
}

bool KeyboardController::SendNext() {
    if (!enabled_ || (may_send_ && !may_send_())) return false;
    KeyCode next = queue_.front();
    queue_.pop_front();
    data_ = next.Code;
    key_ = next.Key;
    full_ = true;
    raise_irq_();
    return true;
}

std::optional<uint16_t> KeyboardController::TakeKey() {
    std::optional<uint16_t> key = key_;
    key_.reset();
    return key;
}

uint8_t KeyboardController::ReadData() {
    // The byte stays in the register until the next one comes, so every handler of a chain that
    // reads the port sees the same code.
    full_ = false;
    status_reads_ = 0;
    return data_;
}

uint8_t KeyboardController::ReadStatus() {
    if (!full_ && ++status_reads_ >= kbc::StatusReadsPerCode) Advance();
    return uint8_t(kbc::SystemFlag | kbc::NotInhibited | (full_ ? kbc::OutputFull : 0));
}

void KeyboardController::Output(uint8_t value) {
    data_ = value;
    key_.reset();
    full_ = true;
}

void KeyboardController::WriteData(uint8_t value) {
    if (command_byte_next_) {
        command_byte_next_ = false;
        command_byte_ = value;
        return;
    }
    // A command to the keyboard itself (LEDs, typematic rate, enable): it acknowledges each
    // byte; a reset also reports that its self test passed.
    Send(kbc::Ack);
    if (value == 0xFF) Send(0xAA);
    Advance();
}

void KeyboardController::WriteCommand(uint8_t value) {
    switch (value) {
    case 0x20:  // Read the command byte
        Output(command_byte_);
        break;
    case 0x60:  // Write the command byte: the next byte at port 60h
        command_byte_next_ = true;
        break;
    case 0xAA:  // Self test: 55h means passed
        Output(0x55);
        break;
    case 0xAD:  // Disable the keyboard: its codes wait
        enabled_ = false;
        break;
    case 0xAE:  // Enable the keyboard
        enabled_ = true;
        Advance();
        break;
    default:
        break;
    }
}

}  // namespace pc
