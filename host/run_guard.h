#pragma once
// The bounds of one kupc run: the wall-clock time limit (--time-limit) and a stop asked for by a
// signal (SIGINT, SIGTERM, SIGHUP). An event source in front of the run's own: at every safe
// point of the PC it checks both and ends the run with PowerOff, so the normal end of a run
// (output flushed, the message, the exit code) happens. A watchdog thread ends the process itself
// when the PC reaches no safe point for a while after that. Owns the signal handlers it installs.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/machine.h"

namespace ku::host {

// kupc's exit code when the time limit is over; a signal gives 128 + its number, as a shell shows.
constexpr int TimeLimitReached = 97;
constexpr int SignalExitBase = 128;

// Installs handlers that note SIGINT, SIGTERM and SIGHUP for RunGuard instead of ending the
// process at once. For the kupc program only.
void InstallStopSignals();
// The signal noted so far, 0 for none.
int StopSignal();

class RunGuard : public pc::EventSource {
public:
    using Clock = std::chrono::steady_clock;
    // How long the PC may run past a limit or a signal without reaching a safe point.
    static constexpr std::chrono::seconds Grace{2};

    RunGuard(pc::EventSource& inner, std::optional<std::chrono::seconds> limit);
    ~RunGuard() override;
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    void WaitForInput(pc::Machine& machine) override;
    void Poll(pc::Machine& machine) override;
    // The same check as at a safe point, for a host wait that passes wall time inside one.
    void CheckNow() const { Check(true); }

private:
    void Check(bool read_clock) const;
    void Watch();

    pc::EventSource& inner_;
    std::optional<std::chrono::seconds> limit_;
    Clock::time_point deadline_;
    uint32_t polls_ = 0;
    std::mutex mutex_;
    std::condition_variable done_signal_;
    bool done_ = false;
    std::thread watchdog_;
};

}  // namespace ku::host
