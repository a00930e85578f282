#include "host/input/script_input.h"

#include <algorithm>
#include <thread>

namespace ku::host {

void ScriptInput::WaitForInput(pc::Machine& machine) {
    polls_ = 0;
    for (;;) {
        if (items_.empty()) throw pc::PowerOff(pc::InputSpentExit, "the key script is spent");
        ScriptItem item = items_.front();
        items_.pop_front();
        if (std::holds_alternative<ScriptScreen>(item)) {
            if (on_screen_) on_screen_(machine);
            continue;
        }
        if (const ScriptWait* wait = std::get_if<ScriptWait>(&item)) {
            WaitWallTime(machine, std::chrono::milliseconds(wait->Milliseconds));
            continue;
        }
        if (std::holds_alternative<ScriptDiskette>(item) || std::holds_alternative<ScriptPrinter>(item)) {
            if (on_device_) on_device_(machine, item);
            continue;
        }
        if (const pc::KeyEvent* key = std::get_if<pc::KeyEvent>(&item)) {
            machine.PressKey(*key);
            return;
        }
        uint32_t count = std::get<ScriptTicks>(item).Count;
        for (uint32_t i = 0; i < count; ++i) machine.TimerTick();
        if (count > 0) return;
    }
}

void ScriptInput::WaitWallTime(pc::Machine& machine, std::chrono::milliseconds length) {
    using Steady = std::chrono::steady_clock;
    constexpr std::chrono::nanoseconds Period(pc::Clock::TickNanoseconds);
    Steady::time_point start = Steady::now();
    Steady::time_point end = start + length;
    Steady::time_point next_tick = start + (Period - since_tick_);
    // The ticks keep to their schedule from the start: a slice that took longer is caught up.
    for (;;) {
        bool last = next_tick > end;
        Steady::time_point slice_end = last ? end : next_tick;
        Steady::time_point now = Steady::now();
        auto slice = std::chrono::ceil<std::chrono::milliseconds>(std::max<Steady::duration>(slice_end - now, {}));
        // The callback sees the end of every wait, even of one that is already over.
        if (on_wait_ && (slice.count() > 0 || last)) on_wait_(machine, slice);
        std::this_thread::sleep_until(slice_end);  // what the callback left of the slice
        if (last) break;
        machine.TimerTick();
        next_tick += Period;
    }
    since_tick_ = Period - (next_tick - end);
}

void ScriptInput::Poll(pc::Machine& machine) {
    if (items_.empty() || ++polls_ < BreakKeyPolls) return;
    const pc::KeyEvent* key = std::get_if<pc::KeyEvent>(&items_.front());
    if (!key || !keys::IsBreak(*key)) return;
    pc::KeyEvent press = *key;
    items_.pop_front();
    polls_ = 0;
    machine.PressKey(press);
}

void ScriptInput::PollBusy(pc::Machine& machine) {
    polls_ = std::max(polls_, BreakKeyPolls - 1);
    Poll(machine);
}

void ScriptInput::ShowPendingScreens(pc::Machine& machine) {
    while (!items_.empty() && std::holds_alternative<ScriptScreen>(items_.front())) {
        items_.pop_front();
        if (on_screen_) on_screen_(machine);
    }
}

}  // namespace ku::host
