#include "host/run_guard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace ku::host {

namespace {
std::atomic<int> stop_signal{0};

// The first signal counts. A second one changes nothing: timeout(1) sends its signal to the
// process and to its group, so one request may arrive twice; the watchdog ends a PC that does
// not stop.
extern "C" void NoteStopSignal(int number) {
    int expected = 0;
    stop_signal.compare_exchange_strong(expected, number);
}

std::string LimitText(std::chrono::seconds limit) {
    return "the time limit of " + std::to_string(limit.count()) + " s is over";
}

// The last words of a process whose PC did not stop by itself: no stdio and no locks, which the
// stuck thread may hold.
[[noreturn]] void EndNow(const std::string& message, int code) {
    std::string line = "kupc: " + message + " (the PC did not stop)\n";
    ssize_t ignored = write(2, line.data(), line.size());
    (void)ignored;
    _exit(code);
}
}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = &NoteStopSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

int StopSignal() { return stop_signal.load(); }

void OutputFailure::Note(const std::string& what, int error) {
    if (Failed()) return;
    what_ = what;
    error_ = error != 0 ? error : EIO;
}

int OutputFailure::ExitCode() const { return error_ == EPIPE ? SignalExitBase + SIGPIPE : OutputFailed; }

std::string OutputFailure::Message() const {
    if (!Failed() || error_ == EPIPE) return std::string();
    return "cannot write " + what_ + ": " + std::strerror(error_);
}

RunGuard::RunGuard(pc::EventSource& inner, std::optional<std::chrono::seconds> limit, const OutputFailure* output)
    : inner_(inner), limit_(limit), output_(output), deadline_(Clock::now() + limit.value_or(std::chrono::seconds(0))) {
    watchdog_ = std::thread([this] { Watch(); });
}

RunGuard::~RunGuard() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    done_signal_.notify_all();
    watchdog_.join();
}

void RunGuard::Check(bool read_clock) const {
    if (int number = StopSignal()) throw pc::PowerOff(SignalExitBase + number, "stopped by signal " + std::to_string(number));
    if (output_ && output_->Failed()) throw pc::PowerOff(output_->ExitCode(), output_->Message());
    if (limit_ && read_clock && Clock::now() >= deadline_) throw pc::PowerOff(TimeLimitReached, LimitText(*limit_));
}

void RunGuard::WaitForInput(pc::Machine& machine) {
    Check(true);
    inner_.WaitForInput(machine);
}

void RunGuard::Poll(pc::Machine& machine) {
    // Every DOS call polls; reading the clock at every 64th keeps the check cheap.
    Check((++polls_ & 63) == 0);
    inner_.Poll(machine);
}

void RunGuard::PollBusy(pc::Machine& machine) {
    Check(true);
    inner_.PollBusy(machine);
}

void RunGuard::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<Clock::time_point> signal_seen;
    while (!done_) {
        done_signal_.wait_for(lock, std::chrono::milliseconds(100));
        if (done_) return;
        Clock::time_point now = Clock::now();
        if (int number = StopSignal()) {
            if (!signal_seen) signal_seen = now;
            if (now >= *signal_seen + Grace) EndNow("stopped by signal " + std::to_string(number), SignalExitBase + number);
        }
        if (limit_ && now >= deadline_ + Grace) EndNow(LimitText(*limit_), TimeLimitReached);
    }
}

}  // namespace ku::host
