#pragma once
// The host file watcher: a thread that watches host folders (fanotify where this process may use
// it, else inotify) and turns what host processes do to the files beneath them into a queue of
// accesses for the PC. Knows nothing of DOS names, the PC or the monitor.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program_interface/result.h"

namespace ku::host {

enum class HostAccessKind : uint8_t { Read, Write, Create, Execute };

struct HostAccess {
    size_t Folder = 0;        // index into the folders given to Start
    std::string Path;         // beneath that folder: host names joined by '/', never empty
    HostAccessKind Kind = HostAccessKind::Read;
    std::string Program;      // file name of the host executable ("cat", "python3.11"); empty when unknown
};

enum class WatchMechanism : uint8_t { Fanotify, Inotify };

struct WatchCounts {
    uint64_t Accesses = 0;       // accesses queued so far (taken or not)
    uint64_t LostByKernel = 0;   // events the kernel's queue dropped (overflow events; an overflow
                                 // whose count is unknown counts as 1)
};

class FileWatcher {
public:
    virtual ~FileWatcher() = default;   // stops the thread, closes descriptors
    virtual WatchMechanism Mechanism() const = 0;
    // Thread-safe and cheap when nothing is queued (an atomic test first): appends the accesses
    // queued so far to `out` in the order they happened, returns how many.
    virtual size_t Take(std::vector<HostAccess>& out) = 0;
    virtual bool HasAccesses() const = 0;   // atomic, for the PC thread's safe points
    virtual WatchCounts Counts() const = 0;
    // Called by this process (the PC's thread) just before it opens or creates the regular file
    // at absolute host path `path` itself: the watcher then leaves out that access (the next
    // open-type event of that path: create/open and its close), so that the PC's own file use
    // is not reported as host activity. Needed for inotify, which cannot name the process; with
    // fanotify the process's own pid is left out anyway (this call may do nothing then).
    virtual void NoteOwnAccess(const std::string& path) = 0;
    // Blocks until every event the kernel had queued when the call began has been read and
    // turned into accesses (or `timeout` passed): lets a caller that just saw a host process
    // finish make sure its accesses are queued. Returns false on time-out.
    virtual bool Settle(std::chrono::milliseconds timeout) = 0;
};

// How repeated opens of one file are counted. The kernel merges an open with the same open of the
// same file by the same process while the first is still queued, so a program that opens a file
// again and again is seen fewer times than it opened it (Merged: every file used is still seen).
// Exact asks fanotify for a permission event at every open, which the kernel never merges: each
// open is counted, and each open beneath the folders waits until kupc has answered it.
enum class OpenCounting : uint8_t { Merged, Exact };

// A watcher that started, or why none could.
using WatcherResult = pc::Result<std::unique_ptr<FileWatcher>, std::string>;

// Starts watching `folders` (absolute, existing directories; recursively, every directory
// beneath, also ones made later). `use`: nothing = fanotify when available, else inotify; a value
// forces that one. Fails with a one-line message when the forced mechanism (or, unforced, both)
// cannot be used or a folder cannot be watched. Exact counting is fanotify's only: with it,
// nothing or Fanotify in `use` starts fanotify or fails.
WatcherResult StartFileWatcher(const std::vector<std::string>& folders, std::optional<WatchMechanism> use,
                               OpenCounting counting = OpenCounting::Merged);

}  // namespace ku::host
