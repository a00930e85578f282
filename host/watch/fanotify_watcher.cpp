// The fanotify watcher. One group in file-handle mode: a mark on every directory beneath the
// folders for the events of the files in it (so only those reach the queue, and the kernel opens
// no file per event), and a mark on each file system that holds a folder (and on "/") for
// executions only, which keeps a table of the program each process runs: a short-lived process
// is gone by the time its events are read, but its executions came before them in the queue.
//
// The kernel merges the events of an object and process that are still queued, so one event may
// stand for many opens of a file. A second group, in file-descriptor mode, asks for a permission
// event at every open in the same directories: those are never merged (each must be answered),
// so they count the opens apart. A thread of its own answers them (allowed), at once: the opener
// waits for that answer. It notes each open before it answers, and the reader takes the notes
// after each read of the first group: an open's event there is made only after the answer, so
// its note is always in hand. The opens noted of a file and process go with the next event of
// the first group that shows an open of it. Where the second group cannot be had, opens are
// counted from the merged events alone.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "host/watch/watch_core.h"

namespace ku::host::watch {

namespace {

constexpr uint64_t DirectoryMask = FAN_OPEN | FAN_OPEN_EXEC | FAN_MODIFY | FAN_CLOSE_WRITE | FAN_CLOSE_NOWRITE |
                                   FAN_CREATE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_DELETE | FAN_ONDIR |
                                   FAN_EVENT_ON_CHILD;

// How long the answering thread looks for the next open after one before it sleeps: a busy host
// program opens again within microseconds of its answer, and a sleeping thread can take far
// longer than that to wake, a delay every open would wait for.
constexpr std::chrono::microseconds OpenLookout(1000);

// The programs table is pruned of processes that ended past this size.
constexpr size_t ProgramLimit = 32768;

// Dynamic loaders are executed by the kernel after the program they load; they never name it.
bool IsLoader(std::string_view name) {
    if (name == "ld.so") return true;
    return name.substr(0, 3) == "ld-" && name.find(".so") != std::string_view::npos;
}

std::string BaseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The id of a directory in the table: the file system id, then the handle's type and bytes, as
// both name_to_handle_at and the events give them.
void MakeId(std::string& id, const void* fsid, int handle_type, const void* handle, size_t handle_bytes) {
    id.assign(static_cast<const char*>(fsid), sizeof(__kernel_fsid_t));
    id.append(reinterpret_cast<const char*>(&handle_type), sizeof handle_type);
    id.append(static_cast<const char*>(handle), handle_bytes);
}

// The text of a small /proc file; empty when the process is gone. (Read directly: a stream
// throws when the process ends while it reads.)
std::string ReadProcFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ProcName(int32_t pid) {
    std::string base = "/proc/" + std::to_string(pid);
    char target[4096];
    ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string_view path(target, static_cast<size_t>(n));
        constexpr std::string_view Deleted = " (deleted)";
        if (path.size() > Deleted.size() && path.substr(path.size() - Deleted.size()) == Deleted)
            path.remove_suffix(Deleted.size());
        return BaseName(path);
    }
    std::string name = ReadProcFile(base + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

int32_t ParentOf(int32_t pid) {
    std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    // pid (comm) state ppid ...: the command may hold spaces and parentheses, the last ')' ends it.
    size_t close_at = text.rfind(')');
    if (close_at == std::string::npos) return 0;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close_at + 1, " %c %d", &state, &ppid) != 2) return 0;
    return ppid;
}

class FanotifyWatcher final : public WatcherBase {
public:
    // `opens_fd`: the group of permission events at opens, or -1.
    FanotifyWatcher(std::vector<std::string> folders, int fd, int opens_fd)
        : WatcherBase(std::move(folders)), fd_(fd), opens_fd_(opens_fd), own_pid_(getpid()) {
        if (opens_fd_ >= 0) tracker_.CountEveryOpen();
    }
    ~FanotifyWatcher() override {
        StopThread();
        if (answerer_.joinable()) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(answer_wake_, &one, sizeof one);
            answerer_.join();
        }
        // Closing the group answers what is still waiting (allowed).
        if (opens_fd_ >= 0) close(opens_fd_);
        if (answer_wake_ >= 0) close(answer_wake_);
        close(fd_);
    }
    WatchMechanism Mechanism() const override { return WatchMechanism::Fanotify; }
    // Events name their process, and this one's are left out by its pid.
    void NoteOwnAccess(const std::string&) override {}

    pc::Result<void, std::string> Begin() {
        std::set<dev_t> devices;
        std::vector<std::string> systems = Folders();
        systems.push_back("/");
        for (const std::string& path : systems) {
            struct stat st {};
            if (stat(path.c_str(), &st) != 0 || !devices.insert(st.st_dev).second) continue;
            // Without this mark programs are named from /proc, which misses processes that ended.
            fanotify_mark(fd_, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, FAN_OPEN_EXEC, AT_FDCWD, path.c_str());
        }
        for (const std::string& folder : Folders()) {
            char* real = realpath(folder.c_str(), nullptr);
            roots_.push_back(real ? real : folder);
            free(real);
        }
        for (size_t i = 0; i < Folders().size(); ++i) {
            auto marked = MarkTree(i, "", false, WatchFailures::Fail);
            if (!marked.Ok()) return marked;
        }
        if (opens_fd_ >= 0) {
            answer_wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (answer_wake_ < 0)
                return pc::Fail(std::string("cannot make the watcher's wake-up descriptor: ") + std::strerror(errno));
            answerer_ = std::thread([this] { AnswerOpens(); });
        }
        return StartThread(fd_);
    }

private:
    // Marks the directory `path` beneath folder `folder` and every directory beneath it.
    pc::Result<void, std::string> MarkTree(size_t folder, const std::string& path, bool report_files,
                                           WatchFailures failures) {
        auto mark = [&](const std::string& abs) -> pc::Result<std::string, std::string> {
            const char* failed = nullptr;
            std::string id;
            if (!MarkOpens(abs))
                failed = "cannot mark ";
            else if (fanotify_mark(fd_, FAN_MARK_ADD | FAN_MARK_ONLYDIR | FAN_MARK_DONT_FOLLOW, DirectoryMask,
                                   AT_FDCWD, abs.c_str()) != 0)
                failed = "cannot mark ";
            else if (!HandleOf(abs, id))
                failed = "no file handle for ";
            if (!failed) return id;
            int error = errno;
            std::string failure = std::string(failed) + abs + " for fanotify: " + std::strerror(error);
            errno = error;
            return pc::Fail(std::move(failure));
        };
        return WatchTree(folder, path, report_files, failures, mark);
    }

    // Marks the directory for the permission events at opens (when they are counted).
    bool MarkOpens(const std::string& abs) {
        std::lock_guard lock(group_mutex_);
        return opens_fd_ < 0 || fanotify_mark(opens_fd_, FAN_MARK_ADD | FAN_MARK_ONLYDIR | FAN_MARK_DONT_FOLLOW,
                                              FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, abs.c_str()) == 0;
    }

    static bool HandleOf(const std::string& path, std::string& id) {
        alignas(file_handle) unsigned char buffer[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
        auto* handle = reinterpret_cast<file_handle*>(buffer);
        handle->handle_bytes = MAX_HANDLE_SZ;
        int mount_id = 0;
        struct statfs fs {};
        if (name_to_handle_at(AT_FDCWD, path.c_str(), handle, &mount_id, 0) != 0 || statfs(path.c_str(), &fs) != 0)
            return false;
        MakeId(id, &fs.f_fsid, handle->handle_type, handle->f_handle, handle->handle_bytes);
        return true;
    }

    // The program `pid` runs: the last one its executions named, else what /proc says now.
    const std::string& ProgramOf(int32_t pid) {
        auto it = programs_.find(pid);
        if (it != programs_.end()) return it->second;
        return Remember(pid, ProcName(pid));
    }

    // The program `pid` ran before the execution being read: a process not seen executing
    // anything was forked, and runs its parent's program until then.
    std::string ProgramBeforeExec(int32_t pid) {
        auto it = programs_.find(pid);
        if (it != programs_.end()) return it->second;
        int32_t parent = ParentOf(pid);
        return parent > 0 ? ProgramOf(parent) : std::string();
    }

    const std::string& Remember(int32_t pid, std::string name) {
        if (programs_.size() >= ProgramLimit) {
            for (auto it = programs_.begin(); it != programs_.end();) {
                if (kill(it->first, 0) != 0 && errno == ESRCH)
                    it = programs_.erase(it);
                else
                    ++it;
            }
        }
        std::string& slot = programs_[pid];
        slot = std::move(name);
        return slot;
    }

    long ReadEvents() override {
        long count = 0;
        for (;;) {
            ssize_t n = read(fd_, buffer_, sizeof buffer_);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno == EAGAIN ? count : -1;
            }
            if (n == 0) return count;
            // The opens noted before these events were made.
            TakeOpenNotes();
            // Records follow one another at their own lengths, so they are copied out rather
            // than addressed in place: only the first one is sure to be aligned.
            for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= static_cast<size_t>(n);) {
                fanotify_event_metadata event;
                std::memcpy(&event, buffer_ + at, sizeof event);
                if (event.vers != FANOTIFY_METADATA_VERSION) return -1;
                if (event.event_len < sizeof event || at + event.event_len > static_cast<size_t>(n)) break;
                if (event.fd >= 0) close(event.fd);
                Handle(event, buffer_ + at);
                ++count;
                at += event.event_len;
            }
            Flush();
        }
    }

    // The thread that answers the permission events. Each open is noted (its path and process)
    // before it is answered; the event's descriptor is closed at once.
    void AnswerOpens() {
        using Steady = std::chrono::steady_clock;
        alignas(fanotify_event_metadata) static thread_local char buffer[16 * 1024];
        std::vector<OpenNote> notes;
        std::vector<int> answers;
        pollfd fds[2] = {{opens_fd_, POLLIN, 0}, {answer_wake_, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return FailOpens();
            if (fds[1].revents & POLLIN) break;   // stop
            Steady::time_point until = Steady::now() + OpenLookout;
            for (;;) {
                ssize_t n = read(opens_fd_, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno == EAGAIN) {
                    if (Steady::now() >= until) break;
                    continue;
                }
                if (n <= 0) return FailOpens();
                notes.clear();
                answers.clear();
                for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= static_cast<size_t>(n);) {
                    fanotify_event_metadata event;
                    std::memcpy(&event, buffer + at, sizeof event);
                    if (event.vers != FANOTIFY_METADATA_VERSION || event.event_len < sizeof event) return FailOpens();
                    at += event.event_len;
                    if (event.fd < 0) continue;
                    if ((event.mask & FAN_OPEN_PERM) && event.pid != own_pid_) {
                        char target[4096];
                        ssize_t length =
                            readlink(("/proc/self/fd/" + std::to_string(event.fd)).c_str(), target, sizeof target);
                        if (length > 0) notes.push_back(OpenNote{std::string(target, size_t(length)), event.pid});
                    }
                    answers.push_back(event.fd);
                }
                if (!notes.empty()) {
                    std::lock_guard lock(notes_mutex_);
                    for (OpenNote& note : notes) open_notes_.push_back(std::move(note));
                }
                for (int fd : answers) {
                    fanotify_response response{fd, FAN_ALLOW};
                    bool answered = write(opens_fd_, &response, sizeof response) == sizeof response;
                    close(fd);
                    if (!answered) return FailOpens();
                }
                until = Steady::now() + OpenLookout;
            }
        }
    }

    // The permission group failed: closing it lets every opener on (an open left unanswered
    // would wait for good), and the reader counts opens from the merged events from then on.
    void FailOpens() {
        std::lock_guard lock(group_mutex_);
        close(opens_fd_);
        opens_fd_ = -1;
        opens_failed_.store(true);
    }

    // For the reader: counts the opens noted so far.
    void TakeOpenNotes() {
        if (!counting_opens_) return;
        if (opens_failed_.load()) {
            counting_opens_ = false;
            opens_.clear();
            tracker_.CountEveryOpen(false);
            return;
        }
        {
            std::lock_guard lock(notes_mutex_);
            taken_notes_.swap(open_notes_);
        }
        for (const OpenNote& note : taken_notes_) CountOpen(note.Path, note.Pid);
        taken_notes_.clear();
    }

    // The file at absolute path `path`, opened by `pid`, as a key of the watched folders: one
    // more open.
    void CountOpen(std::string_view path, int32_t pid) {
        for (size_t i = 0; i < roots_.size(); ++i) {
            const std::string& root = roots_[i];
            if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
                continue;
            std::string_view rel = path.substr(root.size() + 1);
            size_t slash = rel.rfind('/');
            std::string dir(slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash));
            std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
            const std::string* id = dirs_.IdOf(i, dir);
            const DirTable::Dir* known = id ? dirs_.Find(*id) : nullptr;
            if (!known || IsBookkeepingName(name)) continue;
            if (opens_.size() >= 65536) opens_.clear();   // opens whose events never came
            ++opens_[FileKey{known->Folder, JoinPath(known->Path, name), pid}];
            return;
        }
    }

    // The opens of `key` counted since its last event that showed one.
    uint32_t TakeOpens(const FileKey& key) {
        auto it = opens_.find(key);
        if (it == opens_.end()) return 0;
        uint32_t n = it->second;
        opens_.erase(it);
        return n;
    }

    void Handle(const fanotify_event_metadata& event, const char* bytes) {
        if (event.mask & FAN_Q_OVERFLOW) {
            CountLost(1);
            return;
        }
        // The directory and name of the object: the record of directory id and name, laid out as
        // header, file system id, file_handle (its size, its type, its bytes), name.
        const char* at = bytes + event.metadata_len;
        const char* end = bytes + event.event_len;
        const char* fid = nullptr;
        while (at + sizeof(fanotify_event_info_header) <= end) {
            fanotify_event_info_header header;
            std::memcpy(&header, at, sizeof header);
            if (header.len == 0 || at + header.len > end) break;
            if (header.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME) {
                fid = at;
                end = at + header.len;
                break;
            }
            at += header.len;
        }
        constexpr size_t FsidAt = offsetof(fanotify_event_info_fid, fsid);
        constexpr size_t HandleAt = offsetof(fanotify_event_info_fid, handle);
        constexpr size_t HandleBytesAt = HandleAt + offsetof(file_handle, f_handle);
        if (!fid || fid + HandleBytesAt > end) return;
        uint32_t handle_bytes = 0;
        int handle_type = 0;
        std::memcpy(&handle_bytes, fid + HandleAt + offsetof(file_handle, handle_bytes), sizeof handle_bytes);
        std::memcpy(&handle_type, fid + HandleAt + offsetof(file_handle, handle_type), sizeof handle_type);
        const char* name = fid + HandleBytesAt + handle_bytes;
        if (name >= end) return;
        std::string_view file_name(name, strnlen(name, static_cast<size_t>(end - name)));
        int32_t pid = event.pid;
        bool is_dir = event.mask & FAN_ONDIR;

        MakeId(id_, fid + FsidAt, handle_type, fid + HandleBytesAt, handle_bytes);
        const DirTable::Dir* dir = dirs_.Find(id_);
        std::string program_before;
        if ((event.mask & FAN_OPEN_EXEC) && !is_dir) {
            if (dir && pid != own_pid_) program_before = ProgramBeforeExec(pid);
            if (!IsLoader(file_name)) Remember(pid, std::string(file_name));
        }
        if (!dir || file_name.empty() || file_name == ".") return;
        size_t folder = dir->Folder;
        std::string path = JoinPath(dir->Path, file_name);

        if (is_dir) {
            if (event.mask & (FAN_MOVED_FROM | FAN_DELETE)) dirs_.RemoveTree(folder, path);
            // A directory made inside one that was just made may have been marked by its
            // parent's scan already.
            bool known = (event.mask & FAN_CREATE) && dirs_.IdOf(folder, path);
            if ((event.mask & (FAN_CREATE | FAN_MOVED_TO)) && !known)
                (void)MarkTree(folder, path, (event.mask & FAN_CREATE) && pid != own_pid_, WatchFailures::Skip);
            return;
        }
        if (pid == own_pid_ || IsBookkeepingName(file_name)) return;
        // A file renamed into place (as editors save) has new contents under that name.
        if (event.mask & FAN_MOVED_TO) Queue(HostAccess{folder, path, HostAccessKind::Create, ProgramOf(pid)});

        uint32_t bits = 0;
        if (event.mask & FAN_CREATE) bits |= events::Create;
        if (event.mask & FAN_OPEN) bits |= events::Open;
        if (event.mask & FAN_OPEN_EXEC) bits |= events::Exec;
        if (event.mask & FAN_MODIFY) bits |= events::Modify;
        if (event.mask & FAN_CLOSE_WRITE) bits |= events::CloseWrite;
        if (event.mask & FAN_CLOSE_NOWRITE) bits |= events::CloseNoWrite;
        if (!bits) return;
        FileKey key{folder, std::move(path), pid};
        kinds_.clear();
        uint32_t opens = bits & (events::Open | events::Exec) ? TakeOpens(key) : 0;
        tracker_.Apply(key, bits, false, kinds_, opens);
        for (HostAccessKind kind : kinds_) {
            Queue(HostAccess{folder, key.Path, kind,
                             kind == HostAccessKind::Execute ? program_before : ProgramOf(pid)});
        }
    }

    struct OpenNote {
        std::string Path;
        int32_t Pid;
    };

    int fd_;
    int opens_fd_;          // the answering thread's once it runs; closed under group_mutex_
    std::mutex group_mutex_;
    int answer_wake_ = -1;  // eventfd: stops the answering thread
    int32_t own_pid_;
    std::thread answerer_;
    std::atomic<bool> opens_failed_{false};
    std::mutex notes_mutex_;
    std::vector<OpenNote> open_notes_;   // guarded by notes_mutex_
    // Reader thread only:
    bool counting_opens_ = opens_fd_ >= 0;
    std::vector<OpenNote> taken_notes_;
    std::vector<std::string> roots_;   // the folders as the kernel names them (no symbolic links)
    std::unordered_map<FileKey, uint32_t, FileKeyHash> opens_;
    std::vector<HostAccessKind> kinds_;
    std::unordered_map<int32_t, std::string> programs_;
    std::string id_;   // reused for every event
    alignas(fanotify_event_metadata) char buffer_[256 * 1024];
};

}  // namespace

WatcherResult StartFanotifyWatcher(const std::vector<std::string>& folders, OpenCounting counting) {
    int fd = fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_UNLIMITED_QUEUE | FAN_CLOEXEC | FAN_NONBLOCK,
                           O_RDONLY | O_LARGEFILE | O_CLOEXEC);
    if (fd < 0)
        return pc::Fail(std::string("fanotify is not available: ") + std::strerror(errno) +
                        (errno == EPERM ? " (it needs CAP_SYS_ADMIN)" : ""));
    // The opens apart, when every one is to be counted: a group of permission events.
    int opens_fd = -1;
    if (counting == OpenCounting::Exact) {
        opens_fd = fanotify_init(FAN_CLASS_CONTENT | FAN_UNLIMITED_QUEUE | FAN_CLOEXEC | FAN_NONBLOCK,
                                 O_RDONLY | O_NONBLOCK | O_LARGEFILE | O_CLOEXEC);
        if (opens_fd < 0) {
            int error = errno;
            close(fd);
            return pc::Fail(std::string("fanotify cannot count every open here (no permission events): ") +
                            std::strerror(error));
        }
    }
    auto watcher = std::make_unique<FanotifyWatcher>(folders, fd, opens_fd);
    auto begun = watcher->Begin();
    if (!begun.Ok()) return pc::Fail(begun.Error());
    return std::unique_ptr<FileWatcher>(std::move(watcher));
}

}  // namespace ku::host::watch
