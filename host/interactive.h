#pragma once
// The interactive front-end: a pc::EventSource that shows video memory in the terminal, turns
// typed bytes into PC keys and delivers timer ticks at 18.2 a second of wall time; the speaker
// rings the terminal's bell. The PC asks
// it for events at its safe points only (a program waiting for input, entry to INT 21h).
// Bindings: F12 is the hot key (Ctrl + left Shift + right Shift), F11 opens the panel of
// diskettes and the printer (drawn over the screen on its way to the terminal), Ctrl+\ is
// Ctrl+Break, Ctrl+] powers the PC off. The items of a key script come before the terminal's keys,
// each in its turn: keys, the diskette and printer items, and {Wait MS} as a pause.
// A terminal that cannot be written ends the run.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/device_panel.h"
#include "host/diskette_sets.h"
#include "host/input/key_script.h"
#include "host/key_decoder.h"
#include "host/run_guard.h"
#include "host/screen_renderer.h"
#include "host/terminal.h"
#include "platform/machine.h"

namespace ku::host {

// The PC key a decoded terminal key stands for; nothing for keys the PC does not have.
std::optional<pc::KeyEvent> ToPcKey(const TerminalKey& key);

class InteractiveSession : public pc::EventSource {
public:
    using Clock = std::chrono::steady_clock;
    // The wall clock, replaceable in tests.
    using NowFn = std::function<Clock::time_point()>;

    explicit InteractiveSession(Terminal& terminal, NowFn now = &Clock::now);

    void WaitForInput(pc::Machine& machine) override;
    void Poll(pc::Machine& machine) override;
    // Draws the screen now (also at the end of the run, before the terminal is restored).
    void Render(pc::Machine& machine);
    // A key typed before any from the terminal.
    void PreType(const pc::KeyEvent& key) { queue_.push_back(key); }
    // An item of a key script, in its turn after those before it and before the terminal's keys.
    // Ticks and screen snapshots belong to headless runs and are passed over.
    void PreScript(const ScriptItem& item);
    // The diskettes the panel and the script's items act on; none: the panel shows the printer.
    void SetDiskettes(DisketteSets* diskettes) { diskettes_ = diskettes; }
    bool PanelOpen() const { return panel_.IsOpen(); }
    // Lines kupc has to say at the start (how it watches the host), shown over the bottom rows of
    // the screen, like the panel never in video memory, until a key is typed or NoticeTime ends.
    void Notify(std::vector<std::string> lines);
    static constexpr std::chrono::seconds NoticeTime{5};
    // Where a failed write to the terminal is noted; the run then ends at once.
    void SetOutputFailure(OutputFailure* failure) { output_failure_ = failure; }

    // 65536 / 1193180 Hz: the period of the PC's timer interrupt.
    static constexpr std::chrono::nanoseconds TickPeriod{54925416};

private:
    enum class Moment { ProgramWaits, ProgramRuns };
    // Delivers what is due: typed keys and ticks. Returns the number of events delivered.
    int Deliver(pc::Machine& machine, int wait_ms, Moment moment);
    // Hands queued keys to the keyboard while the BIOS buffer has room for them: a typist faster
    // than the program waits, as on a PC, instead of losing keys.
    int DeliverKeys(pc::Machine& machine, Moment moment);
    // Ends the run when the terminal cannot be written: no one sees the PC any more.
    void CheckTerminal();
    // A decoded key: the PC's, the panel's, or a binding of kupc.
    void Route(pc::Machine& machine, const TerminalKey& key);
    // Carries out a diskette or printer item, of the panel or of a script.
    void ApplyDevice(pc::Machine& machine, const ScriptItem& item);
    DeviceState Devices(pc::Machine& machine) const;
    void DrawNotice(ScreenFrame& frame);

    Terminal& terminal_;
    NowFn now_;
    ScreenRenderer renderer_;
    KeyDecoder decoder_;
    // Keys, and the script's diskette, printer and wait items, in order.
    std::deque<ScriptItem> queue_;
    DevicePanel panel_;
    DisketteSets* diskettes_ = nullptr;
    std::optional<Clock::time_point> paused_until_;  // a script's {Wait MS} under way
    std::vector<std::string> notice_;
    Clock::time_point notice_until_;
    Clock::time_point next_tick_;
    Clock::time_point next_poll_;
    Clock::time_point next_render_;
    Clock::time_point last_input_;
    bool too_small_ = false;
    size_t sounds_seen_ = 0;  // speaker log entries already rung
    bool sounding_ = false;
    OutputFailure* output_failure_ = nullptr;
};

}  // namespace ku::host
