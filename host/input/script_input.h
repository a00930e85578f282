#pragma once
// The event source of headless runs and tests: the items of a key script, handed to the PC one
// at a time whenever a program waits for input. A Ctrl+C or Ctrl+Break next in the script also
// reaches a program that runs on without waiting: it is pressed at a safe point once the PC has
// made BreakKeyPolls further DOS calls, so a script can stop a looping batch file. Owns the queue
// of items; touches the PC only through Machine::PressKey, Machine::TimerTick and the screen
// callback. While a {Wait MS} lets wall time pass, the timer ticks at its own rate (18.2 a
// second), so the PC's clock moves with the wall clock and whatever the wait's callback raises
// gets the time it happened at.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "host/input/key_script.h"
#include "platform/machine.h"

namespace ku::host {

class ScriptInput : public pc::EventSource {
public:
    static constexpr uint32_t BreakKeyPolls = 1000;

    using ScreenCallback = std::function<void(pc::Machine&)>;
    using WaitCallback = std::function<void(pc::Machine&, std::chrono::milliseconds)>;
    using DeviceCallback = std::function<void(pc::Machine&, const ScriptItem&)>;

    void Add(const ScriptItem& item) { items_.push_back(item); }
    void Add(const std::vector<ScriptItem>& items) { items_.insert(items_.end(), items.begin(), items.end()); }
    // Called for each {Screen} item, with the screen as the waiting program left it.
    void SetScreenCallback(ScreenCallback callback) { on_screen_ = std::move(callback); }
    // Called during each {Wait MS} item, for the slices of wall time between timer ticks (each
    // at most one tick long); without one the thread sleeps that long.
    void SetWaitCallback(WaitCallback callback) { on_wait_ = std::move(callback); }

    // Called for each diskette and printer item, where the script reaches it: between keys, at
    // the PC's safe point.
    void SetDeviceCallback(DeviceCallback callback) { on_device_ = std::move(callback); }

    bool Empty() const { return items_.empty(); }
    size_t Pending() const { return items_.size(); }

    // Delivers the next key (one INT 09h) or the next run of ticks; {Screen} and {Wait} items on
    // the way are shown and waited out. A spent script ends the run: PowerOff with exit code 99.
    void WaitForInput(pc::Machine& machine) override;
    void Poll(pc::Machine& machine) override;
    void PollBusy(pc::Machine& machine) override;
    // Shows the {Screen} items at the front of the queue: for the end of a run, when the last
    // program left without waiting again.
    void ShowPendingScreens(pc::Machine& machine);

private:
    void WaitWallTime(pc::Machine& machine, std::chrono::milliseconds length);

    std::deque<ScriptItem> items_;
    uint32_t polls_ = 0;  // safe points passed since the last item was handed over
    ScreenCallback on_screen_;
    WaitCallback on_wait_;
    DeviceCallback on_device_;
    // Wall time waited since the last tick a wait gave: short waits add up to ticks too.
    std::chrono::nanoseconds since_tick_{0};
};

}  // namespace ku::host
