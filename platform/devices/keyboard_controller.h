#pragma once
// The keyboard and its controller (8042): the codes a keyboard sends for a host key (make codes,
// break codes with bit 7 set, E0h before the grey keys) wait in the keyboard's own buffer and move
// one at a time into the output buffer at port 60h, each raising IRQ 1. Port 64h gives the status
// and takes the controller's few commands. Owns those buffers; touches no memory (the BIOS keeps
// the shift state and the ring).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/ports.h"

namespace pc {

struct KeyEvent;

namespace kbc {
constexpr uint16_t DataPort = 0x60;
constexpr uint16_t StatusPort = 0x64;
constexpr uint8_t OutputFull = 0x01;    // status bit 0: a byte waits at port 60h
constexpr uint8_t SystemFlag = 0x04;    // status bit 2: the power-on test passed
constexpr uint8_t NotInhibited = 0x10;  // status bit 4: the keylock is open
constexpr uint8_t BreakBit = 0x80;
constexpr uint8_t ExtendedPrefix = 0xE0;
constexpr uint8_t Ack = 0xFA;
constexpr uint8_t AltMake = 0x38;
// A keyboard holds 16 codes while the controller is not taking them; more are lost.
constexpr size_t KeyboardBufferCodes = 16;
// A code takes about a millisecond on the keyboard's serial line: a program polling the status
// (with interrupts off) sees the next one after this many reads; an interrupt handler that
// checks the status once after reading the code still finds the buffer empty.
constexpr int StatusReadsPerCode = 8;
}  // namespace kbc

// The host's keyboard layout has already turned each key into the BIOS's key word (scan code in
// the high byte, character in the low byte); the make code that completes a key carries it, so
// the BIOS's interrupt handler stores exactly the key the host meant.
struct KeyCode {
    uint8_t Code = 0;
    std::optional<uint16_t> Key;
};

// The make code a keyboard sends for a key word's scan code (F11 is 85h in the word and 57h on
// the wire, Alt+1 78h and 02h), with whether E0h comes first. Nothing for a word no key gives.
struct WireCode {
    uint8_t Make = 0;
    bool Extended = false;
};
std::optional<WireCode> WireCodeOf(uint8_t scan, uint8_t character);

class KeyboardController {
public:
    // `raise_irq` raises IRQ 1. `may_send` says whether the keyboard may send its next code: not
    // while the keyboard's interrupt is handled, so that every handler of the chain, before and
    // after the end of interrupt, reads the code of its own interrupt.
    explicit KeyboardController(std::function<void()> raise_irq, std::function<bool()> may_send = nullptr)
        : raise_irq_(std::move(raise_irq)), may_send_(std::move(may_send)) {}

    void Map(Ports& ports);

    // A host key: the shift keys pressed or released since the last one (its `Shift` is the state
    // after it; an event of shift keys alone repeats the make codes of those still held, as a held
    // key repeats), lock keys whose state changed, then the key's make and break codes. A key
    // without a scan code (a character typed with Alt and the keypad) comes as the Alt release
    // that ends such a character. Codes past the keyboard's buffer are lost.
    void Press(const KeyEvent& key);
    // The keyboard sends its next code once the one in the output buffer has been read; true
    // when it did. Called between interrupts and when a program waits; a program polling the
    // status brings it too, after a few reads.
    bool Advance() { return !full_ && !queue_.empty() && SendNext(); }

    // The key word of the code in the output buffer, once: the BIOS stores it for that code.
    std::optional<uint16_t> TakeKey();

    bool OutputBufferFull() const { return full_; }
    size_t CodesWaiting() const { return queue_.size(); }

private:
    bool SendNext();
    void Send(uint8_t code, std::optional<uint16_t> key = std::nullopt);
    void SendShiftChanges(uint8_t before, uint8_t after, bool shifts_only, uint8_t own_make);
    uint8_t ReadData();
    uint8_t ReadStatus();
    void WriteData(uint8_t value);
    void WriteCommand(uint8_t value);
    void Output(uint8_t value);

    std::function<void()> raise_irq_;
    std::function<bool()> may_send_;
    std::deque<KeyCode> queue_;
    uint8_t data_ = 0;
    bool full_ = false;
    int status_reads_ = 0;  // since the output buffer was last read
    std::optional<uint16_t> key_;
    bool enabled_ = true;
    uint8_t shift_ = 0;  // the shift state of the last host key
    // The controller's command byte (read with 20h, written with 60h then a data byte):
    // keyboard interrupt on, system flag, translation to PC codes.
    uint8_t command_byte_ = 0x45;
    bool command_byte_next_ = false;
};

}  // namespace pc
