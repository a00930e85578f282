#pragma once
// The bounds of one kupc run: the wall-clock time limit (--time-limit), a stop asked for by a
// signal (SIGINT, SIGTERM, SIGHUP) and output that could not be written. An event source in front
// of the run's own: at every safe point of the PC it checks them and ends the run with PowerOff,
// so the normal end of a run (output flushed, the message, the exit code) happens. A watchdog
// thread ends the process itself when the PC reaches no safe point for a while after a limit or a
// signal. Owns the signal handlers it installs.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/machine.h"

namespace ku::host {

// kupc's exit code when the time limit is over; a signal gives 128 + its number, as a shell shows.
constexpr int TimeLimitReached = 97;
constexpr int SignalExitBase = 128;
// kupc's exit code when output cannot be written (standard output, the printer's file, the
// terminal). A pipe closed by its reader gives 128 + SIGPIPE instead, what a shell expects of a
// program that signal ended.
constexpr int OutputFailed = 96;

// The first write of the run's output that failed. A sink that fails notes it here and writes
// nothing more; RunGuard ends the run with it at the PC's next safe point.
class OutputFailure {
public:
    // `what` names the output ("standard output"); `error` is the errno of the failed write.
    void Note(const std::string& what, int error);
    bool Failed() const { return error_ != 0; }
    int ExitCode() const;
    // The line for standard error, without "kupc: " and the line end. Empty for a pipe closed
    // by its reader: that is how a reader such as head(1) says it has read enough.
    std::string Message() const;

private:
    std::string what_;
    int error_ = 0;
};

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

    // `output`, when given, is checked at every safe point.
    RunGuard(pc::EventSource& inner, std::optional<std::chrono::seconds> limit, const OutputFailure* output = nullptr);
    ~RunGuard() override;
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    void WaitForInput(pc::Machine& machine) override;
    void Poll(pc::Machine& machine) override;
    void PollBusy(pc::Machine& machine) override;
    // The same check as at a safe point, for a host wait that passes wall time inside one.
    void CheckNow() const { Check(true); }

private:
    void Check(bool read_clock) const;
    void Watch();

    pc::EventSource& inner_;
    std::optional<std::chrono::seconds> limit_;
    const OutputFailure* output_;
    Clock::time_point deadline_;
    uint32_t polls_ = 0;
    std::mutex mutex_;
    std::condition_variable done_signal_;
    bool done_ = false;
    std::thread watchdog_;
};

}  // namespace ku::host
