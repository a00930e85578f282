#pragma once
// The PC speaker: timer channel 2 (port 42h, and the control words for it that the interval timer
// passes on from 43h) gives the tone's divisor, port 61h gates it (bits 0 and 1; the speaker
// sounds while both are set). Owns the ports' state and a log of every audible change by tick;
// touches no memory.

#include <cstdint>
#include <vector>

namespace pc {

class Machine;

namespace speaker {
constexpr uint16_t Channel2Port = 0x42;
constexpr uint16_t PortB = 0x61;
constexpr uint8_t GateBits = 0x03;  // bit 0 timer 2 gate, bit 1 speaker data
// The 8253 input clock; a divisor gives InputHz / divisor (0 stands for 65,536).
constexpr uint32_t InputHz = 1193182;
// The divisor of the BIOS's own beep (about 896 Hz).
constexpr uint16_t BeepDivisor = 0x0533;
}  // namespace speaker

// One audible change: the speaker went on or off, or changed its tone while on. Changes made
// within one tick while it sounds fold into one entry: the ear hears the last tone set.
struct SpeakerEvent {
    uint64_t Tick = 0;     // the clock's TotalTicks() when it happened
    bool On = false;
    uint16_t Divisor = 0;  // channel 2 divisor in force (0 stands for 65,536)
    bool operator==(const SpeakerEvent&) const = default;
};

class Speaker {
public:
    explicit Speaker(Machine& machine);

    // Maps ports 42h and 61h.
    void Install();
    // A control word for channel 2 (port 43h).
    void WriteControl(uint8_t value);

    // The BIOS's beep for BEL: a short tone on and off again, if the speaker is silent.
    void Beep();

    bool Sounding() const { return (port_b_ & speaker::GateBits) == speaker::GateBits; }
    uint16_t Divisor() const { return divisor_; }
    const std::vector<SpeakerEvent>& Log() const { return log_; }

private:
    void WriteChannel2(uint8_t value);
    uint8_t ReadChannel2();
    void WritePortB(uint8_t value);
    void SetDivisor(uint16_t divisor);
    void Record();

    Machine& machine_;
    uint8_t port_b_ = 0;
    uint16_t divisor_ = 0;
    // Access mode of channel 2 from the last control word: 1 low byte, 2 high byte, 3 low then
    // high; `high_next_` says which byte of a low-then-high pair comes next.
    uint8_t access_ = 3;
    bool high_next_ = false;
    bool read_high_next_ = false;
    uint8_t low_byte_ = 0;
    bool logged_on_ = false;
    uint16_t logged_divisor_ = 0;
    std::vector<SpeakerEvent> log_;
};

}  // namespace pc
