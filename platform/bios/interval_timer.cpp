#include "platform/bios/interval_timer.h"

namespace pc {

void IntervalTimer::Install() {
    ports_.Map(pit::Counter0Port, [this] { return Read(counters_[0]); }, [this](uint8_t v) { Write(counters_[0], v); });
    ports_.Map(pit::Counter1Port, [this] { return Read(counters_[1]); }, [this](uint8_t v) { Write(counters_[1], v); });
    // The control register is write-only; a read floats.
    ports_.Map(pit::ControlPort, nullptr, [this](uint8_t v) { WriteControl(v); });
}

uint16_t IntervalTimer::CountOf(const Counter& counter) const {
    // Counting down from the divisor, reloading at zero.
    uint32_t period = counter.Divisor == 0 ? 0x10000 : counter.Divisor;
    return uint16_t(period - counter.Elapsed % period);
}

uint8_t IntervalTimer::Read(Counter& counter) {
    // A read that starts a count (not the second byte of one) finds time gone by.
    if (!counter.Latched) {
        counter.Elapsed += pit::CountsPerRead;
        counter.Latched = CountOf(counter);
        if (counter.Access != 3) {
            uint16_t count = *counter.Latched;
            counter.Latched.reset();
            return counter.Access == 2 ? uint8_t(count >> 8) : uint8_t(count);
        }
    }
    uint16_t count = *counter.Latched;
    bool high = counter.ReadHighNext;
    counter.ReadHighNext = !high;
    if (high || counter.Access != 3) counter.Latched.reset();
    if (counter.Access == 2) return uint8_t(count >> 8);
    if (counter.Access == 1) return uint8_t(count);
    return high ? uint8_t(count >> 8) : uint8_t(count);
}

void IntervalTimer::Write(Counter& counter, uint8_t value) {
    switch (counter.Access) {
    case 1:
        counter.Divisor = value;
        break;
    case 2:
        counter.Divisor = uint16_t(value << 8);
        break;
    default:
        // The counter takes a new divisor only when both bytes have come.
        if (!counter.WriteHighNext) {
            counter.LowByte = value;
            counter.WriteHighNext = true;
            return;
        }
        counter.WriteHighNext = false;
        counter.Divisor = uint16_t(counter.LowByte | value << 8);
        break;
    }
    counter.Elapsed = 0;
}

void IntervalTimer::WriteControl(uint8_t value) {
    // Bits 7-6 select the counter, bits 5-4 the access (0 latches the count).
    unsigned index = value >> 6;
    if (index == 2) {
        counter2_control_(value);
        return;
    }
    if (index == 3) return;  // the read-back command of later chips
    Counter& counter = counters_[index];
    uint8_t access = uint8_t((value >> 4) & 3);
    if (access == 0) {
        counter.Latched = CountOf(counter);
        counter.ReadHighNext = false;
        return;
    }
    counter.Access = access;
    counter.WriteHighNext = false;
    counter.ReadHighNext = false;
    counter.Latched.reset();
}

}  // namespace pc
