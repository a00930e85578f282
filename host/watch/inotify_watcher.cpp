// The inotify watcher: a watch on every directory beneath the folders. inotify names neither the
// process nor the kind of open, so an execution of a file shows as an open for reading and is
// reported as a Read, and the program of every access stays unknown.

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/watch/watch_core.h"

namespace ku::host::watch {

namespace {

constexpr uint32_t DirectoryMask = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY | IN_CREATE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR | IN_DONT_FOLLOW;

std::string IdOf(int wd) { return std::string(reinterpret_cast<const char*>(&wd), sizeof wd); }

class InotifyWatcher final : public WatcherBase {
public:
    InotifyWatcher(std::vector<std::string> folders, int fd) : WatcherBase(std::move(folders)), fd_(fd) {}
    ~InotifyWatcher() override {
        StopThread();
        close(fd_);
    }
    WatchMechanism Mechanism() const override { return WatchMechanism::Inotify; }

    pc::Result<void, std::string> Begin() {
        for (size_t i = 0; i < Folders().size(); ++i) {
            auto watched = WatchTree(i, "", false, WatchFailures::Fail);
            if (!watched.Ok()) return watched;
        }
        return StartThread(fd_);
    }

private:
    // Watches the directory `path` beneath folder `folder` and every directory beneath it.
    pc::Result<void, std::string> WatchTree(size_t folder, const std::string& path, bool report_files,
                                            WatchFailures failures) {
        auto watch = [&](const std::string& abs) -> pc::Result<std::string, std::string> {
            int wd = inotify_add_watch(fd_, abs.c_str(), DirectoryMask);
            if (wd < 0) {
                // Running out of watches is a failure to watch the folder.
                int failed = errno;
                std::string failure = "cannot watch " + abs + " with inotify: " + std::strerror(failed) +
                                      (failed == ENOSPC ? " (see fs.inotify.max_user_watches)" : "");
                errno = failed;
                return pc::Fail(std::move(failure));
            }
            return IdOf(wd);
        };
        return WatcherBase::WatchTree(folder, path, report_files, failures, watch);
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
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer_ + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                Handle(*event);
                ++count;
            }
            Flush();
        }
    }

    void Handle(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            CountLost(1);
            return;
        }
        std::string id = IdOf(event.wd);
        if (event.mask & IN_IGNORED) {
            // The watch is gone (its directory was deleted or moved away and unwatched).
            if (const DirTable::Dir* dir = dirs_.Find(id); dir && dirs_.IdOf(dir->Folder, dir->Path) &&
                                                            *dirs_.IdOf(dir->Folder, dir->Path) == id)
                dirs_.RemoveTree(dir->Folder, dir->Path);
            return;
        }
        if (event.len == 0) return;   // the watched directory itself
        const DirTable::Dir* dir = dirs_.Find(id);
        if (!dir) return;
        size_t folder = dir->Folder;
        std::string path = JoinPath(dir->Path, event.name);

        if (event.mask & IN_ISDIR) {
            if (event.mask & (IN_MOVED_FROM | IN_DELETE)) {
                for (const std::string& gone : dirs_.RemoveTree(folder, path)) {
                    int wd = 0;
                    std::memcpy(&wd, gone.data(), sizeof wd);
                    if (event.mask & IN_MOVED_FROM) inotify_rm_watch(fd_, wd);
                }
            }
            // A directory made inside one that was just made may have been watched by its
            // parent's scan already.
            bool known = (event.mask & IN_CREATE) && dirs_.IdOf(folder, path);
            if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && !known)
                (void)WatchTree(folder, path, event.mask & IN_CREATE, WatchFailures::Skip);
            return;
        }
        if (IsBookkeepingName(event.name)) return;
        // A file renamed into place (as editors save) has new contents under that name.
        if ((event.mask & IN_MOVED_TO) && !TakeOwnNote(folder, path))
            Queue(HostAccess{folder, path, HostAccessKind::Create, {}});

        uint32_t bits = 0;
        if (event.mask & IN_CREATE) bits |= events::Create;
        if (event.mask & IN_OPEN) bits |= events::Open;
        if (event.mask & IN_MODIFY) bits |= events::Modify;
        if (event.mask & IN_CLOSE_WRITE) bits |= events::CloseWrite;
        if (event.mask & IN_CLOSE_NOWRITE) bits |= events::CloseNoWrite;
        if (!bits) return;
        FileKey key{folder, std::move(path), 0};
        bool quiet = (bits & (events::Create | events::Open)) && TakeOwnNote(folder, key.Path);
        kinds_.clear();
        tracker_.Apply(key, bits, quiet, kinds_);
        for (HostAccessKind kind : kinds_) Queue(HostAccess{folder, key.Path, kind, {}});
    }

    int fd_;
    std::vector<HostAccessKind> kinds_;
    // Big reads keep the number of system calls per event small.
    alignas(inotify_event) char buffer_[256 * 1024];
};

}  // namespace

WatcherResult StartInotifyWatcher(const std::vector<std::string>& folders) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return pc::Fail(std::string("inotify is not available: ") + std::strerror(errno));
    auto watcher = std::make_unique<InotifyWatcher>(folders, fd);
    auto begun = watcher->Begin();
    if (!begun.Ok()) return pc::Fail(begun.Error());
    return std::unique_ptr<FileWatcher>(std::move(watcher));
}

}  // namespace ku::host::watch
