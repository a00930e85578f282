#include "host/input/script_input.h"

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
            std::chrono::milliseconds length(wait->Milliseconds);
            if (on_wait_) on_wait_(machine, length);
            else std::this_thread::sleep_for(length);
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

void ScriptInput::Poll(pc::Machine& machine) {
    if (items_.empty() || ++polls_ < BreakKeyPolls) return;
    const pc::KeyEvent* key = std::get_if<pc::KeyEvent>(&items_.front());
    if (!key || !keys::IsBreak(*key)) return;
    pc::KeyEvent press = *key;
    items_.pop_front();
    polls_ = 0;
    machine.PressKey(press);
}

void ScriptInput::ShowPendingScreens(pc::Machine& machine) {
    while (!items_.empty() && std::holds_alternative<ScriptScreen>(items_.front())) {
        items_.pop_front();
        if (on_screen_) on_screen_(machine);
    }
}

}  // namespace ku::host
