#pragma once
// Host file use, raised in the PC. An event source in front of the run's own: at the PC's safe
// points it takes the accesses the watcher has queued, gives each the DOS path that the drive's
// names give its host path, and reports it as the DOS call a DOS program would have made (an
// open for reading or writing, a create, a load and execute), from the process the PC keeps for
// the host's programs, with the host program's name as that process's program path. A resident
// monitor records those calls by its own rules; nothing else in the PC needs to know.
//
// Safe points: a program waiting for input outside any file operation of DOS (InDOS at most 1,
// no critical error in hand), and entry to INT 21h while DOS is not in a call (InDOS 0). Reports
// wait while a resident monitor is recording (its MonitorBusy word), since it passes on a call
// that arrives then unrecorded; one raised while the viewer holds the monitor's table
// (ViewerLock) is counted, since the monitor records nothing then.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/watch/file_watcher.h"
#include "platform/machine.h"

namespace ku::host {

struct FeedCounts {
    uint64_t Reported = 0;      // raised in the PC as DOS calls
    uint64_t WhileLocked = 0;   // of those, raised while the viewer held the monitor's table
    uint64_t NoDosName = 0;     // in names DOS cannot see (or gone before they were raised)
};

// The program path a report names for the host executable `program` ("cat"): HOST:\ and the
// name in code page 437 ('?' for what it lacks); empty for an unknown program.
std::string HostProgramPath(const std::string& program);

class ActivityFeed : public pc::EventSource {
public:
    // `letters[i]` is the drive of the watcher's folder i. Reports wait until the host programs'
    // process is prepared (pc::dos::HostReports::Prepare).
    ActivityFeed(pc::EventSource& inner, FileWatcher& watcher, std::vector<char> letters);

    void WaitForInput(pc::Machine& machine) override;
    void Poll(pc::Machine& machine) override;
    void PollBusy(pc::Machine& machine) override;

    // {Wait MS}: `length` of wall time passes at this safe point, the host's file use raised as
    // it comes; at the end, what the host did up to then. `check` runs between slices (the run's
    // time limit and signals).
    void Wait(pc::Machine& machine, std::chrono::milliseconds length, const std::function<void()>& check);
    // Raises what is queued when the PC is at a safe point for it; for the end of a run.
    void Flush(pc::Machine& machine);

    FeedCounts Counts() const { return counts_; }

private:
    enum class Point : uint8_t { Waiting, DosEntry };
    void Deliver(pc::Machine& machine, Point point);
    void Report(pc::Machine& machine, const HostAccess& access, bool locked);

    pc::EventSource& inner_;
    FileWatcher& watcher_;
    std::vector<char> letters_;
    std::deque<HostAccess> pending_;
    std::vector<HostAccess> taken_;
    bool delivering_ = false;
    FeedCounts counts_;
};

}  // namespace ku::host
