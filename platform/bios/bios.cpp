#include "platform/bios/bios.h"

#include <cstdio>

#include "program_interface/layouts.h"

namespace pc {

namespace {
constexpr FarPtr Bda(uint16_t offset) { return FarPtr(bda::Segment, offset); }

uint8_t Bcd(uint32_t value) { return uint8_t((value / 10 % 10) << 4 | value % 10); }
}  // namespace

Bios::Bios(Machine& machine)
    : machine_(machine),
      speaker_(machine),
      interval_timer_(machine.ports, [this](uint8_t v) { speaker_.WriteControl(v); }),
      video_(machine, speaker_),
      keyboard_(machine),
      printer_(machine) {}

Bios::~Bios() = default;

void Bios::BindVector(uint8_t vector, HostHandler handler) {
    // Each BIOS vector gets its own ROM address.
    FarPtr entry = EntryOf(vector);
    machine_.interrupts.Bind(entry, std::move(handler), nullptr, 0, "BIOS");
    machine_.interrupts.SetVector(vector, entry);
}

void Bios::Install() {
    video_.SetMode(machine_.config().Mono ? 7 : 3);
    keyboard_.Install();
    speaker_.Install();
    interval_timer_.Install();
    printer_.Install();
    StoreTickCount();
    machine_.memory.Write8(Bda(bda::MidnightFlag), 0);

    BindVector(0x08, [this](Regs&) { return TimerInterrupt(); });
    BindVector(0x09, [this](Regs& r) { return keyboard_.HardwareInterrupt(r); });
    BindVector(0x10, [this](Regs& r) { return video_.Service(r); });
    // The equipment list and the memory size, as the power-on test left them: two diskette
    // drives, the video adapter, a printer; 640 KB.
    machine_.memory.Write16(Bda(bda::Equipment),
                            uint16_t(0x4000 | 0x0041 | (machine_.config().Mono ? 0x0030 : 0x0020)));
    machine_.memory.Write16(Bda(bda::MemoryKilobytes), 640);
    BindVector(0x11, [this](Regs& r) {
        r.AX = machine_.memory.Read16(Bda(bda::Equipment));
        return HandlerResult::Answered;
    });
    BindVector(0x12, [this](Regs& r) {
        r.AX = machine_.memory.Read16(Bda(bda::MemoryKilobytes));
        return HandlerResult::Answered;
    });
    BindVector(0x16, [this](Regs& r) { return keyboard_.Service(r); });
    BindVector(0x17, [this](Regs& r) { return printer_.Service(r); });
    BindVector(0x1A, [this](Regs& r) { return TimeOfDay(r); });
    // Ctrl+Break: DOS takes this vector over; the BIOS's own handler only returns.
    BindVector(0x1B, [](Regs&) { return HandlerResult::Answered; });
    // The user timer hook: the default handler only returns.
    BindVector(0x1C, [](Regs&) { return HandlerResult::Answered; });
}

void Bios::DeliverKey(const KeyEvent& key) { keyboard_.Deliver(key); }

void Bios::DeliverTick() {
    interval_timer_.TerminalCount();
    machine_.RequestIrq(0);
}

void Bios::StoreTickCount() { machine_.memory.Write32(Bda(bda::TickCount), machine_.clock.TicksSinceMidnight()); }

HandlerResult Bios::TimerInterrupt() {
    if (machine_.clock.Tick()) machine_.memory.Write8(Bda(bda::MidnightFlag), 1);
    StoreTickCount();
    // The timer interrupt calls the user hook with registers of its own, then ends the interrupt
    // (so a tick that comes while the hook runs waits until the hook is done).
    Regs r;
    machine_.Raise(0x1C, r);
    machine_.ports.Out(pic::MasterCommand, pic::NonSpecificEoi);
    return HandlerResult::Answered;
}

HandlerResult Bios::TimeOfDay(Regs& r) {
    Memory& m = machine_.memory;
    switch (r.AH()) {
    case 0x00: {  // Get tick count: CX:DX ticks since midnight, AL midnight passed (then cleared)
        uint32_t ticks = machine_.clock.TicksSinceMidnight();
        r.CX = uint16_t(ticks >> 16);
        r.DX = uint16_t(ticks);
        r.SetAL(m.Read8(Bda(bda::MidnightFlag)));
        m.Write8(Bda(bda::MidnightFlag), 0);
        break;
    }
    case 0x01: {  // Set tick count from CX:DX
        uint32_t ticks = uint32_t(r.CX) << 16 | r.DX;
        if (ticks >= Clock::TicksPerDay) ticks = Clock::TicksPerDay - 1;
        // The clock keeps time of day; the tick that a time converts back to is the one set.
        uint64_t centis = uint64_t(ticks) * 8640000 / Clock::TicksPerDay;
        machine_.clock.SetTime(uint8_t(centis / 360000), uint8_t(centis / 6000 % 60), uint8_t(centis / 100 % 60),
                               uint8_t(centis % 100));
        m.Write8(Bda(bda::MidnightFlag), 0);
        StoreTickCount();
        break;
    }
    case 0x02: {  // Real-time clock time in BCD: CH hours, CL minutes, DH seconds
        DateTime now = machine_.clock.Now();
        r.SetCH(Bcd(now.Hour));
        r.SetCL(Bcd(now.Minute));
        r.SetDH(Bcd(now.Second));
        r.SetDL(0);
        r.SetCF(false);
        break;
    }
    case 0x04: {  // Real-time clock date in BCD: CH century, CL year, DH month, DL day
        DateTime now = machine_.clock.Now();
        r.SetCH(Bcd(now.Year / 100));
        r.SetCL(Bcd(now.Year % 100));
        r.SetDH(Bcd(now.Month));
        r.SetDL(Bcd(now.Day));
        r.SetCF(false);
        break;
    }
    default: {
        char line[48];
        std::snprintf(line, sizeof line, "INT 1Ah function %02Xh is not implemented", r.AH());
        machine_.LogOnce(line);
        break;
    }
    }
    return HandlerResult::Answered;
}

}  // namespace pc
