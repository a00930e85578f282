#pragma once
// The PC BIOS: video (INT 10h), keyboard (INT 09h, INT 16h), timer (INT 08h -> INT 1Ch, INT 1Ah),
// printer 0 (INT 17h), the interval timer on ports 40h-43h and the speaker on 42h/61h, the BIOS
// data area. Its handlers sit at the end of every
// chain, at addresses in the ROM segment. Knows nothing of DOS; the devices live in their own
// files and this class wires them to the vectors and the host.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/interval_timer.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/printer.h"
#include "platform/bios/speaker.h"
#include "platform/bios/video.h"
#include "platform/machine.h"

namespace pc {

// Where the BIOS entry points live, like a ROM at F000h.
constexpr uint16_t BiosSegment = 0xF000;

class Bios {
public:
    explicit Bios(Machine& machine);
    ~Bios();

    // Sets up the data area, the video mode (3, or 7 on a monochrome adapter), the vectors and
    // the ports.
    void Install();

    // Host events. The shift state is stored at 0040:0017 before the keyboard sends the key's
    // codes (each IRQ 1, INT 09h), so hooks of INT 09h see it; the last handler puts the key (if
    // it has a character or scan code) into the keyboard buffer.
    void DeliverKey(const KeyEvent& key);
    // Counter 0 of the interval timer runs out: IRQ 0, whose INT 08h counts the tick, sets the
    // midnight flag, calls INT 1Ch and ends the interrupt.
    void DeliverTick();

    Video& video() { return video_; }
    const Video& video() const { return video_; }
    Keyboard& keyboard() { return keyboard_; }
    Printer& printer() { return printer_; }
    Speaker& speaker() { return speaker_; }
    const Speaker& speaker() const { return speaker_; }

    uint16_t VideoSegment() const { return video_.Segment(); }
    // The 25 text rows of the active page: characters (code page 437 bytes) and attributes.
    std::vector<std::string> ScreenText() const { return video_.ScreenText(); }
    std::vector<std::vector<uint8_t>> ScreenAttributes() const { return video_.ScreenAttributes(); }
    CursorState Cursor() const { return video_.Cursor(video_.ActivePage()); }
    const std::vector<SpeakerEvent>& SpeakerLog() const { return speaker_.Log(); }

    // The ROM address of the BIOS's own handler of `vector`.
    static FarPtr EntryOf(uint8_t vector) { return FarPtr(BiosSegment, uint16_t(0xE000 + vector * 16)); }

private:
    void BindVector(uint8_t vector, HostHandler handler);
    HandlerResult TimerInterrupt();
    HandlerResult TimeOfDay(Regs& regs);
    void StoreTickCount();

    Machine& machine_;
    Speaker speaker_;
    IntervalTimer interval_timer_;
    Video video_;
    Keyboard keyboard_;
    Printer printer_;
};

}  // namespace pc
