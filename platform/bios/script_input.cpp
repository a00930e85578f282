#include "platform/bios/script_input.h"

namespace pc {

void ScriptInput::WaitForInput(Machine& machine) {
    polls_ = 0;
    for (;;) {
        if (items_.empty()) throw PowerOff(InputSpentExit, "the key script is spent");
        ScriptItem item = items_.front();
        items_.pop_front();
        if (std::holds_alternative<ScriptScreen>(item)) {
            if (on_screen_) on_screen_(machine);
            continue;
        }
        if (const KeyEvent* key = std::get_if<KeyEvent>(&item)) {
            machine.PressKey(*key);
            return;
        }
        uint32_t count = std::get<ScriptTicks>(item).Count;
        for (uint32_t i = 0; i < count; ++i) machine.TimerTick();
        if (count > 0) return;
    }
}

void ScriptInput::Poll(Machine& machine) {
    if (items_.empty() || ++polls_ < BreakKeyPolls) return;
    const KeyEvent* key = std::get_if<KeyEvent>(&items_.front());
    if (!key || !keys::IsBreak(*key)) return;
    KeyEvent press = *key;
    items_.pop_front();
    polls_ = 0;
    machine.PressKey(press);
}

void ScriptInput::ShowPendingScreens(Machine& machine) {
    while (!items_.empty() && std::holds_alternative<ScriptScreen>(items_.front())) {
        items_.pop_front();
        if (on_screen_) on_screen_(machine);
    }
}

}  // namespace pc
