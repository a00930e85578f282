#pragma once
// The interval timer (8253): counters 0 (the time-of-day tick, IRQ 0) and 1 (memory refresh) at
// ports 40h and 41h, and the control register at 43h, whose words for counter 2 go to the
// speaker. The counters run on the virtual clock: a tick is counter 0 reaching zero, and each
// read moves a counter on, so a program that polls one for a delay sees it change. Owns the
// counters' state; touches no memory.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ports.h"

namespace pc {

namespace pit {
constexpr uint16_t Counter0Port = 0x40;
constexpr uint16_t Counter1Port = 0x41;
constexpr uint16_t ControlPort = 0x43;
// What one read of a counter moves it on by, in counts of the 1.19 MHz input: about the time
// an IN instruction and the loop around it take on an AT.
constexpr uint32_t CountsPerRead = 16;
}  // namespace pit

class IntervalTimer {
public:
    // `counter2_control` takes the control words for counter 2.
    IntervalTimer(Ports& ports, std::function<void(uint8_t)> counter2_control)
        : ports_(ports), counter2_control_(std::move(counter2_control)) {}

    // Maps ports 40h, 41h and 43h.
    void Install();

    // Counter 0 reached zero, which raises IRQ 0: it starts its period again.
    void TerminalCount() { counters_[0].Elapsed = 0; }

private:
    struct Counter {
        uint16_t Divisor = 0;  // 0 stands for 65,536
        uint32_t Elapsed = 0;  // counts since it was loaded or last reached zero
        uint8_t Access = 3;    // 1 low byte, 2 high byte, 3 low then high
        bool WriteHighNext = false;
        bool ReadHighNext = false;
        uint8_t LowByte = 0;
        std::optional<uint16_t> Latched;  // a count latched, or the one a low-high read began on
    };
    uint16_t CountOf(const Counter& counter) const;
    uint8_t Read(Counter& counter);
    void Write(Counter& counter, uint8_t value);
    void WriteControl(uint8_t value);

    Ports& ports_;
    std::function<void(uint8_t)> counter2_control_;
    std::array<Counter, 2> counters_{};
};

}  // namespace pc
