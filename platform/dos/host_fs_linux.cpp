// The host file system on Linux. Every path is resolved by the kernel relative to the drive's
// root descriptor with openat2(RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS), so neither "..", an
// absolute link nor a link that points out of the folder can leave it. On a kernel without
// openat2 the fallback walks the path one component at a time with O_NOFOLLOW and refuses every
// symbolic link on the way. A few files read again and again stay open between a close and the
// next open of the same name, as long as the host has changed nothing on the way to them.

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>
#include <algorithm>

#include "platform/dos/host_fs.h"

namespace pc::dos {

namespace {

HostError FromErrno(int e) {
    switch (e) {
    case ENOENT: return HostError::NotFound;
    case ENOTDIR: return HostError::NotDirectory;
    case EEXIST: return HostError::Exists;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY: return HostError::AccessDenied;
    case ENOTEMPTY: return HostError::NotEmpty;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return HostError::NoSpace;
    case EXDEV:
    case ELOOP: return HostError::Escapes;
    default: return HostError::Io;
    }
}

// A relative path of plain names: no leading '/', no empty, "." or ".." component.
bool PlainRelative(const std::string& path) {
    if (path.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        std::string_view part(path.data() + start, (slash == std::string::npos ? path.size() : slash) - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (part.find('\0') != std::string_view::npos) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool g_no_openat2 = false;

// Opens `relative` beneath `root`. Returns the descriptor or -errno.
int OpenBeneath(int root, const std::string& relative, int flags, mode_t mode = 0) {
    if (!PlainRelative(relative)) return -EXDEV;
    const char* path = relative.empty() ? "." : relative.c_str();
    if (!g_no_openat2) {
        open_how how{};
        how.flags = uint64_t(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        for (;;) {
            long fd = ::syscall(SYS_openat2, root, path, &how, sizeof how);
            if (fd >= 0) return int(fd);
            if (errno == EAGAIN || errno == EINTR) continue;  // a rename raced the lookup
            if (errno == ENOSYS) break;
            return -errno;
        }
        g_no_openat2 = true;
    }
    // Fallback: component by component, no link followed anywhere.
    if (relative.empty()) return ::openat(root, ".", flags | O_CLOEXEC);
    int dir = ::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -errno;
    size_t start = 0;
    for (;;) {
        size_t slash = relative.find('/', start);
        std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        bool last = slash == std::string::npos;
        int next = last ? ::openat(dir, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                        : ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        ::close(dir);
        if (next < 0) return error == ELOOP ? -EXDEV : -error;
        if (last) return next;
        dir = next;
        start = slash + 1;
    }
}

// The parent directory of `relative` and its last name.
struct Parent {
    int fd;  // or -errno
    std::string name;
};
Parent OpenParent(int root, const std::string& relative) {
    if (relative.empty() || !PlainRelative(relative)) return {-EXDEV, {}};
    size_t slash = relative.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return {OpenBeneath(root, dir, O_PATH | O_DIRECTORY), name};
}

HostKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return HostKind::File;
    if (S_ISDIR(mode)) return HostKind::Directory;
    return HostKind::Other;
}

HostStat StatOf(const struct stat& st) {
    HostStat s;
    s.Kind = KindOf(st.st_mode);
    s.Size = uint64_t(st.st_size);
    s.ModifiedSeconds = st.st_mtim.tv_sec;
    s.Writable = (st.st_mode & S_IWUSR) != 0;
    s.Device = uint64_t(st.st_dev);
    s.Inode = uint64_t(st.st_ino);
    return s;
}

DirStamp StampOf(const struct stat& st) {
    DirStamp stamp;
    stamp.Inode = uint64_t(st.st_ino);
    // The change time moves with every entry made, removed or renamed, and cannot be set back.
    stamp.ChangedNanos = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    int64_t now_nanos = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    // File systems stamp changes with a coarse clock: a stamp settled when it is read cannot be
    // shared by a later change.
    stamp.Settled = now_nanos - stamp.ChangedNanos >= SettleNanos;
    stamp.ReadNanos = now_nanos;
    return stamp;
}

// One plain name of a directory entry: no separator, not "." or "..".
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

class LinuxHostFs : public HostFs {
public:
    HostResult<int> OpenRoot(const std::string& folder) override {
        int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return FromErrno(errno);
        return fd;
    }
    void CloseRoot(int root) override {
        DropKept(root);
        // A file still open under the root is not kept once closed: the root's number may come
        // back for another folder.
        for (Reading& reading : readings_)
            if (reading.active && reading.root == root) {
                ReleaseSteps(reading);
                reading.root = -1;
            }
        ::close(root);
    }

    ~LinuxHostFs() override {
        for (Kept& kept : kept_) Release(kept.fd, kept.reading);
    }

    HostResult<int> Open(int root, const std::string& relative, const HostOpen& how) override {
        bool reads_only = how.Access == HostAccess::Read && !how.Create && !how.Exclusive && !how.Truncate;
        if (reads_only)
            if (int fd = Reopen(root, relative); fd >= 0) return fd;
        int flags = how.Access == HostAccess::Read ? O_RDONLY : how.Access == HostAccess::Write ? O_WRONLY : O_RDWR;
        // Non-blocking so that a FIFO in the folder cannot hang the PC; refused below anyway.
        flags |= O_NONBLOCK;
        if (how.Create) flags |= O_CREAT;
        if (how.Exclusive) flags |= O_EXCL;
        if (how.Truncate) flags |= O_TRUNC;
        int fd = OpenBeneath(root, relative, flags, 0666);
        if (fd < 0) return FromErrno(-fd);
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return HostError::AccessDenied;
        }
        opened_ = Opened{fd, st};
        sizes_[fd] = uint64_t(st.st_size);
        if (reads_only) {
            Reading& reading = ReadingOf(fd);
            reading.active = true;
            reading.root = root;
            reading.relative = relative;
            reading.st = st;
            reading.unchanging = StampOf(st).Settled;
            reading.steps.clear();
        }
        return fd;
    }
    void Close(int file) override {
        Touched(file);
        sizes_.erase(file);
        if (file >= 0 && size_t(file) < readings_.size() && readings_[size_t(file)].active) {
            Reading& reading = readings_[size_t(file)];
            reading.active = false;
            if (Keep(file, reading)) return;
            ReleaseSteps(reading);
        }
        ::close(file);
    }

    HostResult<uint32_t> ReadAt(int file, uint64_t offset, void* to, uint32_t size) override {
        uint32_t done = 0;
        while (done < size) {
            ssize_t n = ::pread(file, static_cast<char*>(to) + done, size - done, off_t(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return FromErrno(errno);
            }
            if (n == 0) break;
            done += uint32_t(n);
            // A read that stops at or past the size the file had at its open has found the end:
            // a file system gives less than asked before the end only now and then, and only
            // then is it asked again.
            auto known = sizes_.find(file);
            if (known != sizes_.end() && offset + done >= known->second) break;
        }
        return done;
    }
    HostResult<uint32_t> WriteAt(int file, uint64_t offset, const void* from, uint32_t size) override {
        Touched(file);
        uint32_t done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(file, static_cast<const char*>(from) + done, size - done, off_t(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                if (done > 0) break;
                return FromErrno(errno);
            }
            done += uint32_t(n);
        }
        auto known = sizes_.find(file);
        if (known != sizes_.end()) known->second = std::max(known->second, offset + done);
        return done;
    }
    HostResult<void> Resize(int file, uint64_t size) override {
        Touched(file);
        if (::ftruncate(file, off_t(size)) != 0) return FromErrno(errno);
        auto known = sizes_.find(file);
        if (known != sizes_.end()) known->second = size;
        return {};
    }
    HostResult<HostStat> StatFile(int file) override {
        if (opened_ && opened_->fd == file) {
            HostStat stat = StatOf(opened_->st);
            opened_.reset();
            return stat;
        }
        struct stat st;
        if (::fstat(file, &st) != 0) return FromErrno(errno);
        return StatOf(st);
    }
    HostResult<void> SetModified(int file, std::time_t seconds) override {
        Touched(file);
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = seconds;
        times[1].tv_nsec = 0;
        if (::futimens(file, times) != 0) return FromErrno(errno);
        return {};
    }

    HostResult<HostListing> List(int root, const std::string& directory) override {
        HostListing listing;
        auto listed = ListEntries(root, directory, nullptr, listing);
        if (!listed.Ok()) return listed.Error();
        return listing;
    }
    HostResult<HostListing> ListMatching(int root, const std::string& directory,
                                                    const std::function<bool(const std::string&)>& wanted) override {
        HostListing listing;
        auto listed = ListEntries(root, directory, &wanted, listing);
        if (!listed.Ok()) return listed.Error();
        return listing;
    }

    HostResult<DirStamp> Stamp(int root, const std::string& directory) override {
        struct stat st;
        auto got = StatBeneath(root, directory, O_PATH | O_DIRECTORY, st);
        if (!got.Ok()) return got.Error();
        return StampOf(st);
    }

    HostResult<HostStat> Stat(int root, const std::string& relative) override {
        struct stat st;
        auto got = StatBeneath(root, relative, O_PATH, st);
        if (!got.Ok()) return got.Error();
        return StatOf(st);
    }

    HostResult<void> MakeDirectory(int root, const std::string& relative) override {
        Parent p = OpenParent(root, relative);
        if (p.fd < 0) return FromErrno(-p.fd);
        Descriptor parent(p.fd);
        if (::mkdirat(parent.get(), p.name.c_str(), 0777) != 0) return FromErrno(errno);
        return {};
    }
    HostResult<void> RemoveDirectory(int root, const std::string& relative) override {
        return Unlink(root, relative, AT_REMOVEDIR);
    }
    HostResult<void> Remove(int root, const std::string& relative) override { return Unlink(root, relative, 0); }

    HostResult<void> Rename(int root, const std::string& from, const std::string& to) override {
        DropKept(root);
        Parent a = OpenParent(root, from);
        if (a.fd < 0) return FromErrno(-a.fd);
        Descriptor pa(a.fd);
        Parent b = OpenParent(root, to);
        if (b.fd < 0) return FromErrno(-b.fd);
        Descriptor pb(b.fd);
        if (::renameat2(pa.get(), a.name.c_str(), pb.get(), b.name.c_str(), RENAME_NOREPLACE) == 0) return {};
        if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno);
        // A file system without RENAME_NOREPLACE: test first (a race here only loses a file that
        // the host made in the same instant under the new name).
        struct stat st;
        if (::fstatat(pb.get(), b.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return HostError::Exists;
        if (::renameat(pa.get(), a.name.c_str(), pb.get(), b.name.c_str()) != 0) return FromErrno(errno);
        return {};
    }

    HostResult<void> SetWritable(int root, const std::string& relative, bool writable) override {
        Descriptor fd(OpenBeneath(root, relative, O_PATH));
        if (fd.get() < 0) return FromErrno(-fd.get());
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return FromErrno(errno);
        mode_t mode = st.st_mode & 07777;
        mode = writable ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
        if (::chmod(ProcPath(fd.get()).c_str(), mode) != 0) return FromErrno(errno);
        return {};
    }

    std::optional<std::string> GetAttribute(int root, const std::string& relative, const std::string& name) override {
        Descriptor fd(OpenBeneath(root, relative, O_PATH));
        if (fd.get() < 0) return std::nullopt;
        char value[64];
        ssize_t n = ::getxattr(ProcPath(fd.get()).c_str(), name.c_str(), value, sizeof value);
        if (n < 0) return std::nullopt;
        return std::string(value, size_t(n));
    }
    bool SetAttribute(int root, const std::string& relative, const std::string& name,
                      const std::string& value) override {
        Descriptor fd(OpenBeneath(root, relative, O_PATH));
        if (fd.get() < 0) return false;
        return ::setxattr(ProcPath(fd.get()).c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
    }
    void RemoveAttribute(int root, const std::string& relative, const std::string& name) override {
        Descriptor fd(OpenBeneath(root, relative, O_PATH));
        if (fd.get() >= 0) ::removexattr(ProcPath(fd.get()).c_str(), name.c_str());
    }
    std::vector<std::optional<std::string>> GetAttributes(int root, const std::string& directory,
                                                          const std::vector<std::string>& entries,
                                                          const std::string& name) override {
        std::vector<std::optional<std::string>> values(entries.size());
        Descriptor dir(OpenBeneath(root, directory, O_PATH | O_DIRECTORY));
        if (dir.get() < 0) return values;
        // Each entry is one plain name inside the directory already opened beneath the root, and
        // lgetxattr does not follow a link in the last step: nothing outside is read.
        std::string base = ProcPath(dir.get()) + "/";
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!PlainName(entries[i])) continue;
            char value[64];
            ssize_t n = ::lgetxattr((base + entries[i]).c_str(), name.c_str(), value, sizeof value);
            if (n >= 0) values[i] = std::string(value, size_t(n));
        }
        return values;
    }

    uint64_t UsedBytes(int root) override {
        int fd = ::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd < 0 ? 0 : SumTree(fd, 0);
    }

    std::optional<uint64_t> FreeBytes(int root) override {
        struct statvfs st;
        if (::fstatvfs(root, &st) != 0) return std::nullopt;
        return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
    }
    std::optional<std::string> FolderPath(int root) override {
        // The kernel's own name of the open folder: it follows a rename of the folder and holds
        // no link.
        char path[4096];
        ssize_t n = ::readlink(ProcPath(root).c_str(), path, sizeof path);
        if (n <= 0 || size_t(n) >= sizeof path || path[0] != '/') return std::nullopt;
        std::string text(path, size_t(n));
        // A folder removed meanwhile is nowhere any more (the kernel names it "... (deleted)").
        struct stat st;
        if (::fstat(root, &st) != 0 || st.st_nlink == 0) return std::nullopt;
        return text;
    }

    bool RootPresent(int root) override {
        // A folder removed keeps its descriptor, with no link left to it.
        struct stat st;
        return ::fstat(root, &st) == 0 && st.st_nlink != 0;
    }

private:
    // The status of `relative` beneath the root, opened with `flags`; the root itself is the
    // folder its own descriptor holds, asked without opening it again.
    static HostResult<void> StatBeneath(int root, const std::string& relative, int flags, struct stat& st) {
        if (relative.empty()) {
            if (::fstat(root, &st) != 0) return FromErrno(errno);
            return {};
        }
        Descriptor fd(OpenBeneath(root, relative, flags));
        if (fd.get() < 0) return FromErrno(-fd.get());
        if (::fstat(fd.get(), &st) != 0) return FromErrno(errno);
        return {};
    }

    // The status Open took of the file it opened, which the opener asks for next: good until the
    // file is written, resized, stamped or closed.
    struct Opened {
        int fd;
        struct stat st;
    };
    std::optional<Opened> opened_;
    // The size of each open file as of its open, and as this file system's own writes and
    // resizes changed it since.
    std::unordered_map<int, uint64_t> sizes_;
    void Touched(int file) {
        if (opened_ && opened_->fd == file) opened_.reset();
    }

    // A file read again and again (a program opening, reading and closing it each time) is kept
    // open once DOS closes it, and opened again by its descriptor while nothing on the way to it
    // has changed: each folder on the way keeps the stamp it had before the next name was looked
    // up in it, and the file itself its change time. A file changed, renamed, replaced or removed
    // on the host is opened afresh, as it would be without the keeping; as a fresh open does, the
    // keeping only ever holds files opened beneath the root.
    struct Step {
        int fd;  // the folder's descriptor (the root's own for the root)
        DirStamp stamp;
    };
    struct Reading {
        bool active = false;  // the file is open
        int root = -1;  // -1: the root was closed meanwhile
        std::string relative;
        struct stat st {};  // at its open
        bool unchanging = false;  // its change time was settled at its open: a later change moves it
        std::vector<Step> steps;  // the way to it, once known to hold
    };
    std::vector<Reading> readings_;  // by descriptor: the open files opened to be read only
    Reading& ReadingOf(int fd) {
        if (size_t(fd) >= readings_.size()) readings_.resize(size_t(fd) + 1);
        return readings_[size_t(fd)];
    }
    struct Kept {
        int fd;
        Reading reading;
    };
    std::vector<Kept> kept_;  // oldest first
    static constexpr size_t MostKept = 4;
    // The files read and closed lately: the second close of one keeps it.
    std::vector<std::pair<int, std::string>> closed_;
    size_t next_closed_ = 0;
    static constexpr size_t MostClosed = 8;

    // The kept file `relative`, opened again, when nothing on the way to it changed; -1 otherwise
    // (and it is no longer kept).
    int Reopen(int root, const std::string& relative) {
        for (size_t i = 0; i < kept_.size(); ++i) {
            if (kept_[i].reading.root != root || kept_[i].reading.relative != relative) continue;
            Kept kept = std::move(kept_[i]);
            kept_.erase(kept_.begin() + std::ptrdiff_t(i));
            bool holds = true;
            for (const Step& step : kept.reading.steps) {
                struct stat dir;
                holds = holds && ::fstat(step.fd, &dir) == 0 && StampOf(dir).Same(step.stamp);
            }
            struct stat st;
            const struct stat& was = kept.reading.st;
            holds = holds && ::fstat(kept.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == was.st_ino &&
                    st.st_dev == was.st_dev && st.st_ctim.tv_sec == was.st_ctim.tv_sec &&
                    st.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
            if (!holds) {
                Release(kept.fd, kept.reading);
                return -1;
            }
            kept.reading.st = st;
            opened_ = Opened{kept.fd, st};
            sizes_[kept.fd] = uint64_t(st.st_size);
            ReadingOf(kept.fd) = std::move(kept.reading);
            readings_[size_t(kept.fd)].active = true;
            return kept.fd;
        }
        return -1;
    }

    // Keeps the file `fd`, read only, that DOS closes; false when it is not kept.
    bool Keep(int fd, Reading& reading) {
        if (reading.root < 0 || !reading.unchanging) return false;
        if (reading.steps.empty() && (!ClosedBefore(reading) || !FindWay(reading))) return false;
        if (kept_.size() >= MostKept) {
            Release(kept_.front().fd, kept_.front().reading);
            kept_.erase(kept_.begin());
        }
        kept_.push_back(Kept{fd, std::move(reading)});
        return true;
    }

    // Whether the file was read and closed lately; notes it when not.
    bool ClosedBefore(const Reading& reading) {
        for (const auto& [root, relative] : closed_)
            if (root == reading.root && relative == reading.relative) return true;
        if (closed_.size() < MostClosed) closed_.emplace_back(reading.root, reading.relative);
        else closed_[next_closed_] = {reading.root, reading.relative};
        next_closed_ = (next_closed_ + 1) % MostClosed;
        return false;
    }

    // The way to the open file: each folder from the root on, its stamp read (and settled) before
    // the next name is looked up in it, and the file's own name last, which must still name the
    // file open.
    bool FindWay(Reading& reading) {
        const std::string& relative = reading.relative;
        int dir = reading.root;
        size_t start = 0;
        for (;;) {
            struct stat st;
            if (::fstat(dir, &st) != 0) break;
            DirStamp stamp = StampOf(st);
            reading.steps.push_back(Step{dir, stamp});
            if (!stamp.Settled) break;
            size_t slash = relative.find('/', start);
            if (slash == std::string::npos) {
                struct stat named;
                if (::fstatat(dir, relative.c_str() + start, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                    named.st_dev != reading.st.st_dev || named.st_ino != reading.st.st_ino)
                    break;
                return true;
            }
            dir = OpenBeneath(reading.root, relative.substr(0, slash), O_PATH | O_DIRECTORY);
            if (dir < 0) break;
            start = slash + 1;
        }
        ReleaseSteps(reading);
        return false;
    }

    static void ReleaseSteps(Reading& reading) {
        for (size_t i = 1; i < reading.steps.size(); ++i) ::close(reading.steps[i].fd);
        reading.steps.clear();
    }
    static void Release(int fd, Reading& reading) {
        ReleaseSteps(reading);
        ::close(fd);
    }
    void DropKept(int root) {
        for (auto it = kept_.begin(); it != kept_.end();) {
            if (it->reading.root != root) {
                ++it;
                continue;
            }
            Release(it->fd, it->reading);
            it = kept_.erase(it);
        }
    }

    // The entries of `directory` into `listing`, only those `wanted` accepts when it is given: a
    // name left out costs no more than reading it.
    HostResult<void> ListEntries(int root, const std::string& directory,
                                 const std::function<bool(const std::string&)>* wanted, HostListing& listing) {
        int fd = OpenBeneath(root, directory, O_RDONLY | O_DIRECTORY);
        if (fd < 0) return FromErrno(-fd);
        struct stat dir_stat;
        if (::fstat(fd, &dir_stat) != 0) {
            ::close(fd);
            return HostError::Io;
        }
        listing.Stamp = StampOf(dir_stat);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return HostError::Io;
        }
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || (wanted && !(*wanted)(name))) continue;
            auto kind = EntryKind(root, directory, name, e->d_type);
            if (!kind || *kind == HostKind::Other) continue;
            listing.Entries.push_back(HostEntry{std::move(name), *kind, uint64_t(e->d_ino)});
        }
        ::closedir(dir);
        return {};
    }

    // The kind of one entry as the directory gives it; a link is resolved by the kernel under the
    // root, and one that leaves it gives nothing.
    static std::optional<HostKind> EntryKind(int root, const std::string& directory, const std::string& name,
                                             unsigned char type) {
        if (type == DT_REG) return HostKind::File;
        if (type == DT_DIR) return HostKind::Directory;
        if (type != DT_LNK && type != DT_UNKNOWN) return std::nullopt;
        std::string path = directory.empty() ? name : directory + "/" + name;
        int target = OpenBeneath(root, path, O_PATH);
        if (target < 0) return std::nullopt;
        struct stat st;
        bool ok = ::fstat(target, &st) == 0;
        ::close(target);
        if (!ok) return std::nullopt;
        return KindOf(st.st_mode);
    }

    HostResult<void> Unlink(int root, const std::string& relative, int flags) {
        DropKept(root);  // a file removed is not held on to
        Parent p = OpenParent(root, relative);
        if (p.fd < 0) return FromErrno(-p.fd);
        Descriptor parent(p.fd);
        if (::unlinkat(parent.get(), p.name.c_str(), flags) != 0) return FromErrno(errno);
        return {};
    }

    // Sums regular files below the directory `fd` (which it closes). Links are not followed.
    uint64_t SumTree(int fd, int depth) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return 0;
        }
        uint64_t total = 0;
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            struct stat st;
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
            else if (S_ISDIR(st.st_mode) && depth < 64) {
                int sub = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) total += SumTree(sub, depth + 1);
            }
        }
        ::closedir(dir);
        return total;
    }
};

}  // namespace

std::unique_ptr<HostFs> MakeHostFs() { return std::make_unique<LinuxHostFs>(); }

}  // namespace pc::dos
