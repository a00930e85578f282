#pragma once
// The keyboard BIOS: the end of the INT 09h chain (the key of the last event into the 16-word
// ring buffer at 0040:001E), the keyboard service INT 16h, and the data port 60h that latches the
// last scan code. Host key events come in through Deliver. Owns the ring's data-area fields and
// the shift status byte; knows nothing of DOS.

#include <cstdint>
#include <optional>

#include "platform/memory.h"
#include "program_interface/program_api.h"

namespace pc {

class Machine;
struct KeyEvent;

namespace keyboard {
constexpr uint16_t DataPort = 0x60;
constexpr uint8_t ExtendedPrefix = 0xE0;
// Scroll Lock's key; with Ctrl held it is Ctrl+Break (Pause/Break on the enhanced keyboard).
constexpr uint8_t BreakScan = 0x46;
}  // namespace keyboard

// A view of the keyboard ring buffer in the BIOS data area: head and tail are offsets in
// segment 0040h, running from the start to the end word (1Eh to 3Eh after boot). The ring is
// empty when head equals tail and full when one more key would make them equal.
class KeyRing {
public:
    explicit KeyRing(Memory& memory) : memory_(memory) {}

    void Reset();
    // Drops every key in the ring.
    void Clear();
    bool Empty() const;
    bool Full() const;
    // A key word: scan code in the high byte, character in the low byte.
    bool Push(uint16_t key);
    std::optional<uint16_t> Peek() const;
    std::optional<uint16_t> Pop();

private:
    uint16_t Start() const;
    uint16_t End() const;
    uint16_t Next(uint16_t at) const;

    Memory& memory_;
};

class Keyboard {
public:
    explicit Keyboard(Machine& machine);

    // Maps the data port and empties the ring.
    void Install();

    // A host key event: the shift state goes to 0040:0017 and the scan code into the data port
    // before INT 09h is raised, so the hooks of INT 09h see them first.
    void Deliver(const KeyEvent& key);

    // The BIOS's INT 09h handler, the end of the chain: the key of the event being delivered
    // into the ring (nothing for a pure shift change, and nothing when the ring is full). Ctrl+Break
    // stores no key: as the PC BIOS does, it empties the ring, sets bit 7 of 0040:0071 and raises
    // INT 1Bh.
    HandlerResult HardwareInterrupt(Regs& regs);
    // INT 16h.
    HandlerResult Service(Regs& regs);

    KeyRing& ring() { return ring_; }

private:
    uint16_t WaitForKey();
    uint8_t ShiftStatus() const;

    Machine& machine_;
    KeyRing ring_;
    uint8_t data_port_ = 0;
    // The key of the event whose INT 09h is running; taken by the BIOS handler.
    bool key_pending_ = false;
    uint8_t pending_char_ = 0;
    uint8_t pending_scan_ = 0;
};

}  // namespace pc
