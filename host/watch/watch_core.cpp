// The shared part of the host file watchers: access bookkeeping, directory table, reader thread.

#include "host/watch/watch_core.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ku::host::watch {

namespace {

// Maps that only grow when events go missing (an open whose close the kernel dropped, an
// execution whose script the interpreter never read) are cleared past this size.
constexpr size_t StaleLimit = 65536;

// How long the reader lets events gather after a read that found some (milliseconds). The
// kernel queues of inotify (16384 events by default) and fanotify hold far more than a busy host
// makes in that time.
constexpr int GatherMs = 2;
// The events of one drain that make the host count as busy.
constexpr long BusyEvents = 16;

// How long a note of this process's own file use waits for its event.
constexpr auto OwnNoteLifetime = std::chrono::seconds(10);

}  // namespace

// ---- OpenTracker ------------------------------------------------------------------------------

void OpenTracker::Remember(std::unordered_map<FileKey, Expect, FileKeyHash>& map, const FileKey& key,
                           Expect what) {
    if (map.size() >= StaleLimit) map.clear();
    map[key] = what;
}

void OpenTracker::Opened(const FileKey& key, bool quiet, uint32_t opens) {
    if (open_.size() >= StaleLimit) open_.clear();
    auto [it, fresh] = open_.try_emplace(key);
    ++it->second.Opens;
    if (!ended_.empty()) ended_.erase(key);
    if (every_open_) {
        // A quiet open is one of them; the others were ordinary opens merged into its events.
        it->second.Uses += quiet && opens > 0 ? opens - 1 : quiet ? 0 : opens;
    } else if (fresh && !quiet) {
        it->second.Uses = 1;
    }
}

void OpenTracker::ReportWrite(OpenState& state, std::vector<HostAccessKind>& kinds) {
    if (state.Reported >= state.Uses) return;
    kinds.push_back(HostAccessKind::Write);
    ++state.Reported;
}

bool OpenTracker::NoteScannedCreate(const FileKey& key) {
    if (scanned_.size() >= StaleLimit) scanned_.clear();
    return scanned_.insert(FileKey{key.Folder, key.Path, 0}).second;
}

void OpenTracker::Apply(const FileKey& key, uint32_t bits, bool quiet, std::vector<HostAccessKind>& kinds,
                        uint32_t opens) {
    if (!every_open_) opens = 1;
    // Whether a scan already reported this file as created (then the first event seen of it
    // belongs to that creation); used up by the call.
    auto scanned = [&] {
        if (scanned_.empty()) return false;
        return scanned_.erase(FileKey{key.Folder, key.Path, 0}) > 0;
    };

    if (bits & events::Create) {
        bool reported = scanned();
        if (!quiet && !reported) kinds.push_back(HostAccessKind::Create);
        Remember(expect_, key, quiet ? Expect::QuietOpen : Expect::CreationOpen);
    }
    if (bits & events::Exec) {
        if (!quiet) kinds.push_back(HostAccessKind::Execute);
        // The execution's opens (the program's, an interpreter's of its script) add nothing.
        Opened(key, true, 0);
        // The interpreter of a script opens it again under the same process to read it.
        Remember(expect_, key, Expect::ExecOpen);
    } else if (bits & events::Open) {
        bool quiet_open = quiet;
        if (!expect_.empty()) {
            auto it = expect_.find(key);
            if (it != expect_.end()) {
                quiet_open = true;
                expect_.erase(it);
            }
        }
        scanned();   // an open after the scan is ordinary use of the file
        Opened(key, quiet_open, opens);
    }
    if (bits & events::Modify) {
        auto it = open_.find(key);
        if (it == open_.end()) {
            // Opened before the watch began (or by a creation that a scan reported, or counted
            // with the events of an open state that ended).
            bool reported = scanned();
            bool counted = !ended_.empty() && ended_.erase(key) > 0;
            it = open_.try_emplace(key, OpenState{1, true, quiet || reported || counted ? 0u : 1u, 0}).first;
            ReportWrite(it->second, kinds);
        } else if (!it->second.Written) {
            it->second.Written = true;
            ReportWrite(it->second, kinds);
        }
    }
    for (uint32_t close_bit : {events::CloseWrite, events::CloseNoWrite}) {
        if (!(bits & close_bit)) continue;
        bool wrote = close_bit == events::CloseWrite;
        auto it = open_.find(key);
        if (it == open_.end()) {
            // The close of an open that the kernel merged into an earlier event of this file
            // and process (an interpreter's read of its script into the execution), or of an
            // open from before the watch began.
            auto expected = expect_.find(key);
            if (expected != expect_.end()) {
                expect_.erase(expected);
                continue;
            }
            // Counting every open, it was counted with its open's event already.
            if (!scanned() && !quiet && !every_open_) kinds.push_back(wrote ? HostAccessKind::Write : HostAccessKind::Read);
            continue;
        }
        OpenState& state = it->second;
        if (wrote && !state.Written) {
            state.Written = true;
            ReportWrite(state, kinds);
        }
        bool last = --state.Opens == 0;
        // Counting every open, the opens so far end at any close: merged events carry fewer
        // closes than opens, so the state may never come back to none open.
        if (last || every_open_) {
            for (; state.Reported < state.Uses; ++state.Reported)
                kinds.push_back(state.Written ? HostAccessKind::Write : HostAccessKind::Read);
        }
        if (last) {
            open_.erase(it);
            if (every_open_) {
                if (ended_.size() >= StaleLimit) ended_.clear();
                ended_.insert(key);
            }
        } else if (every_open_) {
            state.Written = false;   // the next opens' writes show anew
        }
    }
}

// ---- DirTable ---------------------------------------------------------------------------------

void DirTable::Add(const std::string& id, size_t folder, const std::string& path) {
    FileKey key{folder, path, 0};
    auto old = by_path_.find(key);
    if (old != by_path_.end() && old->second != id) by_id_.erase(old->second);
    auto old_id = by_id_.find(id);
    if (old_id != by_id_.end()) by_path_.erase(FileKey{old_id->second.Folder, old_id->second.Path, 0});
    by_id_[id] = Dir{folder, path};
    by_path_[key] = id;
}

const DirTable::Dir* DirTable::Find(std::string_view id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : &it->second;
}

const std::string* DirTable::IdOf(size_t folder, const std::string& path) const {
    auto it = by_path_.find(FileKey{folder, path, 0});
    return it == by_path_.end() ? nullptr : &it->second;
}

std::vector<std::string> DirTable::RemoveTree(size_t folder, std::string path) {
    std::vector<std::string> ids;
    for (auto it = by_path_.begin(); it != by_path_.end();) {
        const std::string& p = it->first.Path;
        bool inside = it->first.Folder == folder &&
                      (path.empty() || p == path ||
                       (p.size() > path.size() && p.compare(0, path.size(), path) == 0 && p[path.size()] == '/'));
        if (inside) {
            ids.push_back(it->second);
            by_id_.erase(it->second);
            it = by_path_.erase(it);
        } else {
            ++it;
        }
    }
    return ids;
}

// ---- Tree walk and names ----------------------------------------------------------------------

std::string JoinPath(const std::string& dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path = dir;
    if (!path.empty()) path += '/';
    path += name;
    return path;
}

bool IsBookkeepingName(std::string_view name) {
    // The drive mapping's store of DOS names for host names, and its temporary copy.
    return name == ".ku-names" || name == ".ku-names~";
}

void WalkTree(const std::string& abs, const std::string& rel,
              const std::function<bool(const std::string& abs, const std::string& rel)>& visit,
              const std::function<void(const std::string& rel)>& file) {
    if (!visit(abs, rel)) return;
    DIR* dir = opendir(abs.c_str());
    if (!dir) return;
    std::vector<std::string> subdirs;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR)
            subdirs.emplace_back(name);
        else if (type != DT_LNK && !IsBookkeepingName(name))
            file(JoinPath(rel, name));
    }
    closedir(dir);
    for (const std::string& name : subdirs) WalkTree(abs + "/" + name, JoinPath(rel, name), visit, file);
}

// ---- WatcherBase ------------------------------------------------------------------------------

WatcherBase::WatcherBase(std::vector<std::string> folders) : folders_(std::move(folders)) {}

WatcherBase::~WatcherBase() {
    StopThread();
    if (wake_ >= 0) close(wake_);
}

pc::Result<void, std::string> WatcherBase::StartThread(int descriptor) {
    descriptor_ = descriptor;
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return pc::Fail(std::string("cannot make the watcher's wake-up descriptor: ") + std::strerror(errno));
    thread_ = std::thread([this] { Run(); });
    return {};
}

void WatcherBase::StopThread() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
    thread_.join();
}

void WatcherBase::Run() {
    pollfd fds[2] = {{descriptor_, POLLIN, 0}, {wake_, POLLIN, 0}};
    bool alive = true;
    while (alive) {
        int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stop_.load()) break;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
        }
        uint64_t asked = 0;
        {
            std::lock_guard lock(settle_mutex_);
            asked = settle_asked_;
        }
        // Every settle request made before `asked` was read began before this drain, which
        // reads until the kernel has nothing more.
        long count = ReadEvents();
        alive = count >= 0;
        Flush();
        {
            std::lock_guard lock(settle_mutex_);
            settle_done_ = asked;
        }
        settled_cv_.notify_all();
        // While host processes are busy, let their events gather for a moment before the next
        // read: a reader asleep in poll() is woken by each event, a cost the host process pays
        // in every open and close. Sparse events are read at once (a new directory is watched
        // the sooner), and a stop or a settle request ends the pause at once.
        if (count >= BusyEvents) {
            pollfd wake = {wake_, POLLIN, 0};
            poll(&wake, 1, GatherMs);
        }
    }
    {
        std::lock_guard lock(settle_mutex_);
        dead_ = true;
    }
    settled_cv_.notify_all();
}

void WatcherBase::Flush() {
    if (pending_.empty()) return;
    size_t n = pending_.size();
    {
        std::lock_guard lock(queue_mutex_);
        if (queue_.empty()) {
            queue_.swap(pending_);
        } else {
            for (HostAccess& access : pending_) queue_.push_back(std::move(access));
        }
        queued_.store(queue_.size(), std::memory_order_release);
    }
    pending_.clear();
    accesses_.fetch_add(n, std::memory_order_relaxed);
}

size_t WatcherBase::Take(std::vector<HostAccess>& out) {
    if (queued_.load(std::memory_order_acquire) == 0) return 0;
    std::lock_guard lock(queue_mutex_);
    size_t n = queue_.size();
    for (HostAccess& access : queue_) out.push_back(std::move(access));
    queue_.clear();
    queued_.store(0, std::memory_order_release);
    return n;
}

WatchCounts WatcherBase::Counts() const {
    WatchCounts counts;
    counts.Accesses = accesses_.load(std::memory_order_relaxed);
    counts.LostByKernel = lost_.load(std::memory_order_relaxed);
    return counts;
}

bool WatcherBase::Settle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(settle_mutex_);
    if (dead_) return false;
    uint64_t mine = ++settle_asked_;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
    return settled_cv_.wait_for(lock, timeout, [&] { return settle_done_ >= mine || dead_; }) &&
           settle_done_ >= mine;
}

pc::Result<void, std::string> WatcherBase::WatchTree(size_t folder, const std::string& path, bool report_files,
                                                     WatchFailures failures, const WatchOne& watch) {
    const std::string& root = folders_[folder];
    pc::Result<void, std::string> result;
    WalkTree(
        path.empty() ? root : root + "/" + path, path,
        [&](const std::string& abs, const std::string& rel) {
            pc::Result<std::string, std::string> id = watch(abs);
            if (!id.Ok()) {
                if (failures == WatchFailures::Fail && (rel.empty() || (errno != ENOENT && errno != EACCES)))
                    result = pc::Fail(id.Error());
                return false;
            }
            dirs_.Add(id.Value(), folder, rel);
            return result.Ok();
        },
        [&](const std::string& rel) {
            if (!report_files || TakeOwnNote(folder, rel, true)) return;
            if (!tracker_.NoteScannedCreate(FileKey{folder, rel, 0})) return;
            Queue(HostAccess{folder, rel, HostAccessKind::Create, {}});
        });
    return result;
}

void WatcherBase::NoteOwnAccess(const std::string& path) {
    for (size_t i = 0; i < folders_.size(); ++i) {
        const std::string& root = folders_[i];
        size_t skip = root == "/" ? 1 : root.size() + 1;
        if (path.size() > skip && path.compare(0, root.size(), root) == 0 && path[skip - 1] == '/') {
            auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(notes_mutex_);
            std::erase_if(notes_, [&](const OwnNote& note) { return now - note.When > OwnNoteLifetime; });
            notes_.push_back(OwnNote{i, path.substr(skip), now});
            note_count_.store(notes_.size(), std::memory_order_release);
            return;
        }
    }
}

bool WatcherBase::TakeOwnNote(size_t folder, const std::string& path, bool keep) {
    if (note_count_.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard lock(notes_mutex_);
    auto now = std::chrono::steady_clock::now();
    bool found = false;
    for (auto it = notes_.begin(); it != notes_.end();) {
        if (now - it->When > OwnNoteLifetime) {
            it = notes_.erase(it);   // its open never came (it failed)
        } else if (!found && it->Folder == folder && it->Path == path) {
            found = true;
            if (keep)
                ++it;
            else
                it = notes_.erase(it);
        } else {
            ++it;
        }
    }
    note_count_.store(notes_.size(), std::memory_order_release);
    return found;
}

}  // namespace ku::host::watch
