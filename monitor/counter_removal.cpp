// The counter in the top right corner, the refusal beep, and the hot-key removal: the timer and
// keyboard handlers of the monitor.

#include "monitor/monitor.h"
#include "program_interface/layouts.h"

namespace ku::monitor {

namespace {
constexpr uint8_t CounterAttribute = 0x70;  // black on light grey
constexpr uint16_t ProbeInterval = 40;      // the screen is read again when the count taken exceeds it
constexpr uint16_t RefusalBeepTicks = 27;
constexpr uint16_t ShortBeepRounds = 30000;
constexpr uint8_t HookedVectors[] = {0x09, 0x1C, 0x21, 0x2F};
constexpr uint8_t HotKeyBits = pc::keyboard_status::RightShift | pc::keyboard_status::LeftShift |
                               pc::keyboard_status::Ctrl;

// The speaker: 8253 timer channel 2, gated by the two low bits of port 61h (IBM PC/AT technical
// reference). 1,193,181 Hz / 440 Hz, rounded down.
constexpr uint16_t SpeakerGatePort = 0x61;
constexpr uint16_t TimerControlPort = 0x43;
constexpr uint16_t TimerChannel2Port = 0x42;
constexpr uint8_t Channel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr uint16_t Divisor440Hz = 2711;

void SpeakerOn() {
    uint8_t gate = pc::InPort(SpeakerGatePort);
    if ((gate & 3) == 0) {
        pc::OutPort(SpeakerGatePort, uint8_t(gate | 3));
        pc::OutPort(TimerControlPort, Channel2SquareWave);
    }
    pc::OutPort(TimerChannel2Port, uint8_t(Divisor440Hz & 0xFF));
    pc::OutPort(TimerChannel2Port, uint8_t(Divisor440Hz >> 8));
}

void SpeakerOff() { pc::OutPort(SpeakerGatePort, uint8_t(pc::InPort(SpeakerGatePort) & ~3)); }

void FreeBlock(uint16_t segment) {
    pc::Regs r;
    r.AX = 0x4900;
    r.ES = segment;
    pc::Interrupt(0x21, r);
}
}  // namespace

pc::HandlerResult Monitor::OnKeyboard(void* self, pc::Regs&) {
    auto* me = static_cast<Monitor*>(self);
    uint8_t status = pc::Read8(pc::FarPtr(pc::bda::Segment, pc::bda::KeyboardStatus));
    if ((status & HotKeyBits) == HotKeyBits) me->removal_request_ = 1;
    return pc::HandlerResult::PassOn;
}

pc::HandlerResult Monitor::OnTimer(void* self, pc::Regs&) {
    auto* me = static_cast<Monitor*>(self);
    // A tick that arrives while this handler runs (its own DOS calls are safe points) only goes
    // on down the chain.
    if (!me->in_timer_) {
        me->in_timer_ = true;
        me->Tick();
        me->in_timer_ = false;
    }
    return pc::HandlerResult::PassOn;
}

void Monitor::Tick() {
    if (HeaderWord(offsetof(ResidentHeader, CountDisplay)) != 0) {
        uint16_t taken = screen_probe_ticks_;
        screen_probe_ticks_ = uint16_t(taken + 1);
        if (taken > ProbeInterval) {
            ProbeScreen();
            screen_probe_ticks_ = 0;
        }
        PaintCounter();
    }
    if (beep_ticks_ != 0) {
        ++beep_ticks_;
        removal_request_ = 0;
        if (beep_ticks_ > RefusalBeepTicks) {
            SpeakerOff();
            beep_ticks_ = 0;
        }
    }
    // A request waits for a tick at which DOS can take the calls of a removal.
    if (removal_request_ != 0 && RemovalMomentIsSafe()) {
        if (RemovalCheck()) {
            Remove();
        } else {
            SpeakerOn();
            beep_ticks_ = 1;
            removal_request_ = 0;
        }
    }
}

void Monitor::ProbeScreen() {
    if (mono_counter_) {
        video_segment_ = 0xB000;
        columns_ = 80;
        return;
    }
    pc::Regs r;
    r.AX = 0x0F00;
    pc::Interrupt(0x10, r);
    video_segment_ = r.AL() == 7 ? 0xB000 : 0xB800;
    // A column count too small for three cells would put them before the row; keep 80 then.
    columns_ = r.AH() >= 3 ? r.AH() : 80;
}

void Monitor::PaintCounter() {
    uint16_t count = HeaderWord(offsetof(ResidentHeader, EntryCount));
    char digits[3] = {char('0' + count / 100 % 10), char('0' + count / 10 % 10), char('0' + count % 10)};
    uint16_t cell = uint16_t((columns_ - 3) * 2);
    for (char digit : digits) {
        pc::Write8(pc::FarPtr(video_segment_, cell), uint8_t(digit));
        pc::Write8(pc::FarPtr(video_segment_, uint16_t(cell + 1)), CounterAttribute);
        cell = uint16_t(cell + 2);
    }
}

// A removal sets vectors and frees memory through DOS, from inside the timer interrupt. That is
// safe when no DOS call is in progress, or when the one in progress is a console function waiting
// for a key (DOS then takes calls above 0Ch, as for INT 28h), no critical error is being handled,
// and no recording of the monitor is running.
bool Monitor::RemovalMomentIsSafe() const { return !recording_ && DosIsFree(); }

// Everything after the table must be free, and the four vectors must still point into the
// monitor's code.
bool Monitor::RemovalCheck() const {
    pc::MemoryBlockView block = pc::MemoryBlockView::OfBlock(table_segment_);
    while (!block.IsLast()) {
        uint32_t next = block.NextHeader();
        if (next > 0xFFFF) return false;
        block = pc::MemoryBlockView(uint16_t(next));
        if (!block.IsValid()) return false;  // a damaged chain
        // A block with an owner after the table, the last one included, is a program that
        // stayed after the monitor (or memory it holds).
        if (block.Owner() != pc::block::FreeOwner) return false;
    }
    // All four entries lie in the monitor's code segment, which is its PSP only for a program
    // whose code starts in the PSP's segment.
    for (uint8_t vector : HookedVectors)
        if (pc::Read16(pc::FarPtr(0, uint16_t(vector * 4 + 2))) != dos_hook_.Entry.Segment) return false;
    return true;
}

void Monitor::Remove() {
    SpeakerOn();
    volatile uint16_t rounds = 0;
    while (rounds < ShortBeepRounds) rounds = uint16_t(rounds + 1);
    pc::UnhookVector(0x09, keyboard_hook_);
    pc::UnhookVector(0x2F, multiplex_hook_);
    pc::UnhookVector(0x1C, timer_hook_);
    pc::UnhookVector(0x21, dos_hook_);
    if (HeaderWord(offsetof(ResidentHeader, TableAllocated)) == 1) FreeBlock(table_segment_);
    SpeakerOff();
    FreeBlock(environment_);
    removal_request_ = 0;
    // The program block holds this code and the chain slot of the tick: nothing may run in it
    // between the free and the pass-on to the previous INT 1Ch handler.
    pc::DisableInterrupts();
    FreeBlock(psp_);
}

}  // namespace ku::monitor
