#include "platform/bios/speaker.h"

#include "platform/machine.h"

namespace pc {

Speaker::Speaker(Machine& machine) : machine_(machine) {}

void Speaker::Install() {
    Ports& ports = machine_.ports;
    ports.Map(speaker::Channel2Port, [this] { return ReadChannel2(); }, [this](uint8_t v) { WriteChannel2(v); });
    ports.Map(speaker::PortB, [this] { return port_b_; }, [this](uint8_t v) { WritePortB(v); });
}

void Speaker::WriteControl(uint8_t value) {
    // Bits 7-6 select the channel; only channel 2 drives the speaker. Bits 5-4 are the access
    // mode (0 latches the count, which changes nothing here).
    if ((value >> 6) != 2) return;
    uint8_t access = uint8_t((value >> 4) & 3);
    if (access == 0) return;
    access_ = access;
    high_next_ = false;
    read_high_next_ = false;
}

void Speaker::WriteChannel2(uint8_t value) {
    switch (access_) {
    case 1:
        SetDivisor(uint16_t((divisor_ & 0xFF00) | value));
        break;
    case 2:
        SetDivisor(uint16_t((divisor_ & 0x00FF) | (value << 8)));
        break;
    default:
        // The counter takes a new divisor only when both bytes have come.
        if (!high_next_) {
            low_byte_ = value;
            high_next_ = true;
        } else {
            high_next_ = false;
            SetDivisor(uint16_t(low_byte_ | (value << 8)));
        }
        break;
    }
}

uint8_t Speaker::ReadChannel2() {
    if (access_ == 2) return uint8_t(divisor_ >> 8);
    if (access_ == 1) return uint8_t(divisor_);
    read_high_next_ = !read_high_next_;
    return read_high_next_ ? uint8_t(divisor_) : uint8_t(divisor_ >> 8);
}

void Speaker::WritePortB(uint8_t value) {
    port_b_ = value;
    Record();
}

void Speaker::SetDivisor(uint16_t divisor) {
    divisor_ = divisor;
    Record();
}

void Speaker::Record() {
    bool on = Sounding();
    uint64_t tick = machine_.clock.TotalTicks();
    if (on == logged_on_ && (!on || divisor_ == logged_divisor_)) return;
    if (on && logged_on_ && !log_.empty() && log_.back().Tick == tick) {
        log_.back().Divisor = divisor_;  // a new tone within the tick it started in
    } else {
        log_.push_back(SpeakerEvent{tick, on, divisor_});
    }
    logged_on_ = on;
    logged_divisor_ = divisor_;
}

void Speaker::Beep() {
    if (Sounding()) return;
    uint8_t saved = port_b_;
    WriteControl(0xB6);
    SetDivisor(speaker::BeepDivisor);
    WritePortB(uint8_t(saved | speaker::GateBits));
    WritePortB(uint8_t(saved & ~speaker::GateBits));
    port_b_ = saved;
}

}  // namespace pc
