#pragma once
// The keyboard BIOS: the end of the INT 09h chain (the code at port 60h read, the key it completes
// into the 16-word ring buffer at 0040:001E, the end of interrupt sent), and the keyboard service
// INT 16h. Host key events come in through Deliver and go to the keyboard controller. Owns the
// ring's data-area fields and the shift status byte; knows nothing of DOS.

#include <cstdint>
#include <optional>

#include "platform/memory.h"
#include "program_interface/program_api.h"

namespace pc {

class Machine;
struct KeyEvent;

namespace keyboard {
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

    // Empties the ring and clears the shift state.
    void Install();

    // A host key event: the shift state goes to 0040:0017 before the keyboard sends the key's
    // codes, so the hooks of INT 09h see the state the key is typed in from its first code on.
    void Deliver(const KeyEvent& key);

    // The BIOS's INT 09h handler, the end of the chain. Reads the code at port 60h, acknowledges
    // it as the PC BIOS does (a pulse of bit 7 of port 61h), stores the key the code completes
    // (nothing for a break code, a prefix, a shift key, or when the ring is full) and sends the
    // end of interrupt. Ctrl+Break stores no key: as the PC BIOS does, it empties the ring, sets
    // bit 7 of 0040:0071 and raises INT 1Bh.
    HandlerResult HardwareInterrupt(Regs& regs);
    // INT 16h.
    HandlerResult Service(Regs& regs);

    KeyRing& ring() { return ring_; }

private:
    uint16_t WaitForKey();
    uint8_t ShiftStatus() const;

    void StoreKey(uint16_t key);

    Machine& machine_;
    KeyRing ring_;
};

}  // namespace pc
