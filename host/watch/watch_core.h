#pragma once
// What both watchers share: the table of watched directories, the bookkeeping that turns the
// kernel's open/modify/close events into one access per use of a file, and the reader thread
// with its queue. The kernel interfaces themselves live in fanotify_watcher.cpp and
// inotify_watcher.cpp.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/watch/file_watcher.h"

namespace ku::host::watch {

// A file beneath a watched folder as one process sees it (pid 0 when the kernel does not say).
struct FileKey {
    size_t Folder = 0;
    std::string Path;
    int32_t Pid = 0;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    size_t operator()(const FileKey& key) const {
        size_t h = std::hash<std::string_view>{}(key.Path);
        h ^= (key.Folder + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
        h ^= (static_cast<size_t>(key.Pid) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
        return h;
    }
};

// The events of one file as the watchers report them; a kernel event may carry several at once
// (fanotify merges events of one object and process that are still queued), handled in this
// order.
namespace events {
constexpr uint32_t Create = 1;
constexpr uint32_t Open = 2;
constexpr uint32_t Exec = 4;   // an open for execution (comes with Open)
constexpr uint32_t Modify = 8;
constexpr uint32_t CloseWrite = 16;
constexpr uint32_t CloseNoWrite = 32;
}  // namespace events

// Turns events into accesses: a file made by O_CREAT is one Create, an open ends as one Read or
// one Write (at its first write, or at its close when it was opened for writing), an execution
// is one Execute. Opens that belong to a creation or an execution add nothing.
//
// Where the kernel merges the events of many opens of a file into one, a watcher that counts the
// opens apart (CountEveryOpen) says with each Open how many it stands for: the open state then
// ends as that many accesses, all of the kind the merged events show (Write when any wrote).
class OpenTracker {
public:
    // Appends to `kinds` the accesses these events make. `quiet` leaves the access out, with
    // the open it starts (this process's own use of the file). `opens`: with CountEveryOpen, how
    // many opens the Open (or Exec) bit stands for, 0 when they came with an earlier event;
    // otherwise unused.
    void Apply(const FileKey& key, uint32_t bits, bool quiet, std::vector<HostAccessKind>& kinds, uint32_t opens = 1);
    void CountEveryOpen(bool on = true) { every_open_ = on; }
    // A file a scan of a new directory found, to be reported as created: its creation's events
    // that reach the watcher after the scan add nothing. False when an earlier scan found it
    // already (a parent's scan saw the directory before its own creation event was read).
    bool NoteScannedCreate(const FileKey& key);
    size_t OpenCount() const { return open_.size(); }

private:
    struct OpenState {
        uint32_t Opens = 0;      // opens not yet closed, as the events pair them
        bool Written = false;
        uint64_t Uses = 0;       // accesses the state ends as (0: it belongs to a creation, an
                                 // execution or this process)
        uint64_t Reported = 0;   // of those, reported already (a Write at the first write)
    };
    // An open that is expected next for this file and process and belongs to something already
    // reported: a creation, an execution (an interpreter reads the script it was started for).
    enum class Expect : uint8_t { CreationOpen, ExecOpen, QuietOpen };
    void Opened(const FileKey& key, bool quiet, uint32_t opens);
    static void ReportWrite(OpenState& state, std::vector<HostAccessKind>& kinds);
    void Remember(std::unordered_map<FileKey, Expect, FileKeyHash>& map, const FileKey& key, Expect what);

    std::unordered_map<FileKey, OpenState, FileKeyHash> open_;
    std::unordered_map<FileKey, Expect, FileKeyHash> expect_;
    std::unordered_set<FileKey, FileKeyHash> scanned_;
    // Counting every open: files whose open state ended, so that a write seen after that (of an
    // open counted with an earlier event) adds no access.
    std::unordered_set<FileKey, FileKeyHash> ended_;
    bool every_open_ = false;
};

// The watched directories: a watcher's own id of each (an inotify watch descriptor, a fanotify
// file handle) to the folder and path beneath it, and back. Invariant: both maps hold the same
// directories; a folder's own directory has the empty path.
class DirTable {
public:
    struct Dir {
        size_t Folder = 0;
        std::string Path;
    };
    void Add(const std::string& id, size_t folder, const std::string& path);
    const Dir* Find(std::string_view id) const;
    const std::string* IdOf(size_t folder, const std::string& path) const;
    // Forgets the directory at `path` and every one beneath it; returns their ids. (`path` is
    // a copy: callers pass the path of an entry this removes.)
    std::vector<std::string> RemoveTree(size_t folder, std::string path);
    size_t Size() const { return by_id_.size(); }

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Dir, StringHash, std::equal_to<>> by_id_;
    std::unordered_map<FileKey, std::string, FileKeyHash> by_path_;   // Pid unused (0)
};

// Calls `visit` for every directory beneath `root` (given as host path `abs` and path `rel`
// beneath the folder; the root first, parents before children) and `file` for every other
// entry that is not a symbolic link. Does not follow symbolic links.
void WalkTree(const std::string& abs, const std::string& rel,
              const std::function<bool(const std::string& abs, const std::string& rel)>& visit,
              const std::function<void(const std::string& rel)>& file);

std::string JoinPath(const std::string& dir, std::string_view name);
bool IsBookkeepingName(std::string_view name);

// The reader thread, the queue of accesses and the notes of this process's own file use. A
// watcher supplies the descriptor to poll and reads what it has.
class WatcherBase : public FileWatcher {
public:
    explicit WatcherBase(std::vector<std::string> folders);
    ~WatcherBase() override;
    size_t Take(std::vector<HostAccess>& out) override;
    bool HasAccesses() const override { return queued_.load(std::memory_order_acquire) != 0; }
    WatchCounts Counts() const override;
    void NoteOwnAccess(const std::string& path) override;
    bool Settle(std::chrono::milliseconds timeout) override;

protected:
    // Starts the reader thread; called by the watcher once its descriptor is ready.
    pc::Result<void, std::string> StartThread(int descriptor);
    // Stops and joins the reader thread; the watcher's destructor calls it before it closes
    // its descriptor.
    void StopThread();
    // Reads and handles every event the kernel has queued now (until the descriptor would
    // block). Returns how many, or -1 when the descriptor failed for good.
    virtual long ReadEvents() = 0;

    // For ReadEvents: queue `access` (taken by the next flush), count kernel losses.
    void Queue(HostAccess access) { pending_.push_back(std::move(access)); }
    void Flush();
    void CountLost(uint64_t n) { lost_.fetch_add(n, std::memory_order_relaxed); }
    // Whether this process said it is about to open `folder`/`path` itself (used up by the call
    // unless `keep`).
    bool TakeOwnNote(size_t folder, const std::string& path, bool keep = false);
    const std::vector<std::string>& Folders() const { return folders_; }

    // How one directory is watched: its id for the table of directories, or the failure, with
    // errno left as the failing call set it.
    using WatchOne = std::function<pc::Result<std::string, std::string>(const std::string& abs)>;
    // What a failure to watch a directory of the tree does: fails the whole (when the watch
    // starts), or leaves the directory out (a directory made while watching).
    enum class WatchFailures : uint8_t { Fail, Skip };
    // Watches the directory `path` beneath folder `folder` and every directory beneath it; with
    // `report_files`, the files found in them are reported as created (they were made before the
    // watch could see them, by a program no event names). A directory that vanished or may not
    // be read is left out; with WatchFailures::Fail, the folder's own root, or any other failure,
    // fails the whole.
    pc::Result<void, std::string> WatchTree(size_t folder, const std::string& path, bool report_files,
                                            WatchFailures failures, const WatchOne& watch);

    DirTable dirs_;         // reader thread only
    OpenTracker tracker_;   // reader thread only

private:
    void Run();

    std::vector<std::string> folders_;
    int descriptor_ = -1;
    int wake_ = -1;   // eventfd: a stop or a settle request
    std::thread thread_;
    std::atomic<bool> stop_{false};

    std::vector<HostAccess> pending_;   // reader thread only
    std::mutex queue_mutex_;
    std::vector<HostAccess> queue_;
    std::atomic<size_t> queued_{0};
    std::atomic<uint64_t> accesses_{0};
    std::atomic<uint64_t> lost_{0};

    std::mutex settle_mutex_;
    std::condition_variable settled_cv_;
    uint64_t settle_asked_ = 0;   // guarded by settle_mutex_
    uint64_t settle_done_ = 0;    // guarded by settle_mutex_
    bool dead_ = false;           // guarded by settle_mutex_: the reader stopped

    struct OwnNote {
        size_t Folder;
        std::string Path;
        std::chrono::steady_clock::time_point When;
    };
    std::mutex notes_mutex_;
    std::vector<OwnNote> notes_;
    std::atomic<size_t> note_count_{0};
};

// The two watchers; each fails with a one-line message when it cannot watch `folders`.
WatcherResult StartInotifyWatcher(const std::vector<std::string>& folders);
WatcherResult StartFanotifyWatcher(const std::vector<std::string>& folders, OpenCounting counting);

}  // namespace ku::host::watch
