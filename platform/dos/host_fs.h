#pragma once
// The host file system as the drives see it: every call names a file by a path relative to an
// open drive root, and no call may reach anything outside that root (not through "..", an
// absolute path or a symbolic link). Knows nothing of DOS names, handles or faults.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program_interface/result.h"

namespace pc::dos {

enum class HostError : uint8_t {
    NotFound,      // the file or a directory on the way does not exist
    NotDirectory,  // a component on the way is not a directory
    Exists,
    AccessDenied,  // permission, or the object is of the wrong kind (a directory opened as a file)
    NotEmpty,
    NoSpace,
    Escapes,  // the path would leave the root (a link pointing out, "..")
    Io,
};

template <class T>
using HostResult = pc::Result<T, HostError>;  // HostResult<void> for a step that gives nothing

enum class HostKind : uint8_t { File, Directory, Other };

struct HostEntry {
    std::string Name;
    HostKind Kind = HostKind::File;
    uint64_t Inode = 0;  // of the entry itself (a link's own, not its target's)
};

struct HostStat {
    HostKind Kind = HostKind::File;
    uint64_t Size = 0;
    std::time_t ModifiedSeconds = 0;
    bool Writable = true;  // the owner's write permission bit
    // Which file this is: two names (links, overlapping folders) of one file give the same pair.
    uint64_t Device = 0;
    uint64_t Inode = 0;
};

// When a directory last changed, as the host keeps it. While the stamp is the same, so are the
// directory's entries, provided the stamp was settled when it was read: older than the
// granularity of the host's clock, so that a later change cannot carry the same stamp.
struct DirStamp {
    uint64_t Inode = 0;
    int64_t ChangedNanos = 0;
    bool Settled = false;
    int64_t ReadNanos = 0;  // the host's real time when the stamp was read
    bool Same(const DirStamp& other) const { return Inode == other.Inode && ChangedNanos == other.ChangedNanos; }
};

// How much older than the moment it is read a stamp must be to be settled: far above the coarsest
// clock a file system stamps changes with (a timer tick of the kernel, at most 10 ms).
constexpr int64_t SettleNanos = 100'000'000;

struct HostListing {
    std::vector<HostEntry> Entries;
    DirStamp Stamp;  // read before the entries
};

enum class HostAccess : uint8_t { Read, Write, ReadWrite };

struct HostOpen {
    HostAccess Access = HostAccess::Read;
    bool Create = false;     // create when missing
    bool Exclusive = false;  // fail with Exists when present
    bool Truncate = false;
};

// A host file system rooted in one folder per drive. Roots and files are small integer handles
// owned by the implementation. `relative` is a path of plain names joined by '/', empty for the
// root itself; it never holds "." or "..".
class HostFs {
public:
    virtual ~HostFs() = default;

    virtual HostResult<int> OpenRoot(const std::string& folder) = 0;
    virtual void CloseRoot(int root) = 0;

    virtual HostResult<int> Open(int root, const std::string& relative, const HostOpen& how) = 0;
    virtual void Close(int file) = 0;
    virtual HostResult<uint32_t> ReadAt(int file, uint64_t offset, void* to, uint32_t size) = 0;
    virtual HostResult<uint32_t> WriteAt(int file, uint64_t offset, const void* from, uint32_t size) = 0;
    virtual HostResult<void> Resize(int file, uint64_t size) = 0;
    virtual HostResult<HostStat> StatFile(int file) = 0;
    virtual HostResult<void> SetModified(int file, std::time_t seconds) = 0;

    // The entries of a directory, without "." and "..". Links are followed when their target
    // lies under the root; links that point out of it, dangle or loop are left out.
    virtual HostResult<HostListing> List(int root, const std::string& directory) = 0;
    // The entries of a directory, as List gives them, whose names `wanted` accepts (it sees every
    // name once), with the directory's stamp: one pass that keeps only what it looks for.
    virtual HostResult<HostListing> ListMatching(int root, const std::string& directory,
                                                            const std::function<bool(const std::string&)>& wanted) = 0;
    virtual HostResult<DirStamp> Stamp(int root, const std::string& directory) = 0;
    virtual HostResult<HostStat> Stat(int root, const std::string& relative) = 0;
    virtual HostResult<void> MakeDirectory(int root, const std::string& relative) = 0;
    virtual HostResult<void> RemoveDirectory(int root, const std::string& relative) = 0;
    virtual HostResult<void> Remove(int root, const std::string& relative) = 0;
    // Fails with Exists when `to` is present.
    virtual HostResult<void> Rename(int root, const std::string& from, const std::string& to) = 0;
    virtual HostResult<void> SetWritable(int root, const std::string& relative, bool writable) = 0;
    // A small extended attribute of the file; nothing when the file system has none.
    virtual std::optional<std::string> GetAttribute(int root, const std::string& relative, const std::string& name) = 0;
    virtual bool SetAttribute(int root, const std::string& relative, const std::string& name,
                              const std::string& value) = 0;
    virtual void RemoveAttribute(int root, const std::string& relative, const std::string& name) = 0;
    // The attribute `name` of each of `entries` (plain names in `directory`), in one pass over the
    // directory; nothing for an entry that has none.
    virtual std::vector<std::optional<std::string>> GetAttributes(int root, const std::string& directory,
                                                                  const std::vector<std::string>& entries,
                                                                  const std::string& name) = 0;
    // Total bytes of the regular files under the root (for drives with a size limit).
    virtual uint64_t UsedBytes(int root) = 0;

    // The file system the root lies on and where the root is on the host.
    // Bytes the file system holding the root still has for an ordinary user; nothing when the
    // host cannot say.
    virtual std::optional<uint64_t> FreeBytes(int root) = 0;
    // The absolute host path of the root folder as it is now, every link resolved; nothing when
    // the host cannot say. Two drives on one folder, or one inside the other, are found by it.
    virtual std::optional<std::string> FolderPath(int root) = 0;
    // Whether the root folder is still there (not removed since it was opened).
    virtual bool RootPresent(int root) { return FolderPath(root).has_value(); }
};

// The file system of this host (Linux: openat2 with RESOLVE_BENEATH).
std::unique_ptr<HostFs> MakeHostFs();

// A host file system that passes every call on to another it owns: the base of one that changes
// or watches a few of them.
class ForwardingHostFs : public HostFs {
public:
    explicit ForwardingHostFs(std::unique_ptr<HostFs> inner) : inner_(std::move(inner)) {}

    HostResult<int> OpenRoot(const std::string& folder) override { return inner_->OpenRoot(folder); }
    void CloseRoot(int root) override { inner_->CloseRoot(root); }
    HostResult<int> Open(int root, const std::string& relative, const HostOpen& how) override {
        return inner_->Open(root, relative, how);
    }
    void Close(int file) override { inner_->Close(file); }
    HostResult<uint32_t> ReadAt(int file, uint64_t offset, void* to, uint32_t size) override {
        return inner_->ReadAt(file, offset, to, size);
    }
    HostResult<uint32_t> WriteAt(int file, uint64_t offset, const void* from, uint32_t size) override {
        return inner_->WriteAt(file, offset, from, size);
    }
    HostResult<void> Resize(int file, uint64_t size) override { return inner_->Resize(file, size); }
    HostResult<HostStat> StatFile(int file) override { return inner_->StatFile(file); }
    HostResult<void> SetModified(int file, std::time_t seconds) override { return inner_->SetModified(file, seconds); }
    HostResult<HostListing> List(int root, const std::string& directory) override { return inner_->List(root, directory); }
    HostResult<HostListing> ListMatching(int root, const std::string& directory,
                                                    const std::function<bool(const std::string&)>& wanted) override {
        return inner_->ListMatching(root, directory, wanted);
    }
    HostResult<DirStamp> Stamp(int root, const std::string& directory) override { return inner_->Stamp(root, directory); }
    HostResult<HostStat> Stat(int root, const std::string& relative) override { return inner_->Stat(root, relative); }
    HostResult<void> MakeDirectory(int root, const std::string& relative) override {
        return inner_->MakeDirectory(root, relative);
    }
    HostResult<void> RemoveDirectory(int root, const std::string& relative) override {
        return inner_->RemoveDirectory(root, relative);
    }
    HostResult<void> Remove(int root, const std::string& relative) override { return inner_->Remove(root, relative); }
    HostResult<void> Rename(int root, const std::string& from, const std::string& to) override {
        return inner_->Rename(root, from, to);
    }
    HostResult<void> SetWritable(int root, const std::string& relative, bool writable) override {
        return inner_->SetWritable(root, relative, writable);
    }
    std::optional<std::string> GetAttribute(int root, const std::string& relative, const std::string& name) override {
        return inner_->GetAttribute(root, relative, name);
    }
    bool SetAttribute(int root, const std::string& relative, const std::string& name, const std::string& value) override {
        return inner_->SetAttribute(root, relative, name, value);
    }
    void RemoveAttribute(int root, const std::string& relative, const std::string& name) override {
        inner_->RemoveAttribute(root, relative, name);
    }
    std::vector<std::optional<std::string>> GetAttributes(int root, const std::string& directory,
                                                          const std::vector<std::string>& entries,
                                                          const std::string& name) override {
        return inner_->GetAttributes(root, directory, entries, name);
    }
    uint64_t UsedBytes(int root) override { return inner_->UsedBytes(root); }

    std::optional<uint64_t> FreeBytes(int root) override { return inner_->FreeBytes(root); }
    std::optional<std::string> FolderPath(int root) override { return inner_->FolderPath(root); }
    bool RootPresent(int root) override { return inner_->RootPresent(root); }

private:
    std::unique_ptr<HostFs> inner_;
};

}  // namespace pc::dos
