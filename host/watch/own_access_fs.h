#pragma once
// The host file system of a watched drive: the drive's own, telling the watcher of each file the
// PC itself is about to open or create, so that the PC's own file use (already seen by a resident
// monitor as the DOS call it is) does not come back as host activity. inotify cannot tell
// processes apart; fanotify can, and the note then costs nothing.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "host/watch/file_watcher.h"
#include "platform/dos/host_fs.h"

namespace ku::host {

class OwnAccessFs : public pc::dos::HostFs {
public:
    explicit OwnAccessFs(std::unique_ptr<pc::dos::HostFs> inner) : inner_(std::move(inner)) {}
    // The watcher told from now on (it starts once the drives are mapped).
    void SetWatcher(FileWatcher* watcher) { watcher_ = watcher; }

    pc::dos::HostResult<int> OpenRoot(const std::string& folder) override {
        auto root = inner_->OpenRoot(folder);
        // The folder as the watcher knows it: absolute, links resolved.
        std::error_code ec;
        if (!pc::dos::Failed(root)) folders_[std::get<int>(root)] = std::filesystem::weakly_canonical(folder, ec).string();
        return root;
    }
    void CloseRoot(int root) override {
        folders_.erase(root);
        inner_->CloseRoot(root);
    }
    pc::dos::HostResult<int> Open(int root, const std::string& relative, const pc::dos::HostOpen& how) override {
        Note(root, relative);
        return inner_->Open(root, relative, how);
    }

    void Close(int file) override { inner_->Close(file); }
    pc::dos::HostResult<uint32_t> ReadAt(int file, uint64_t offset, void* to, uint32_t size) override {
        return inner_->ReadAt(file, offset, to, size);
    }
    pc::dos::HostResult<uint32_t> WriteAt(int file, uint64_t offset, const void* from, uint32_t size) override {
        return inner_->WriteAt(file, offset, from, size);
    }
    pc::dos::HostResult<pc::dos::HostOk> Resize(int file, uint64_t size) override { return inner_->Resize(file, size); }
    pc::dos::HostResult<pc::dos::HostStat> StatFile(int file) override { return inner_->StatFile(file); }
    pc::dos::HostResult<pc::dos::HostOk> SetModified(int file, std::time_t seconds) override {
        return inner_->SetModified(file, seconds);
    }
    pc::dos::HostResult<pc::dos::HostListing> List(int root, const std::string& directory) override {
        return inner_->List(root, directory);
    }
    pc::dos::HostResult<pc::dos::DirStamp> Stamp(int root, const std::string& directory) override {
        return inner_->Stamp(root, directory);
    }
    pc::dos::HostResult<pc::dos::HostStat> Stat(int root, const std::string& relative) override {
        return inner_->Stat(root, relative);
    }
    pc::dos::HostResult<pc::dos::HostOk> MakeDirectory(int root, const std::string& relative) override {
        return inner_->MakeDirectory(root, relative);
    }
    pc::dos::HostResult<pc::dos::HostOk> RemoveDirectory(int root, const std::string& relative) override {
        return inner_->RemoveDirectory(root, relative);
    }
    pc::dos::HostResult<pc::dos::HostOk> Remove(int root, const std::string& relative) override {
        return inner_->Remove(root, relative);
    }
    pc::dos::HostResult<pc::dos::HostOk> Rename(int root, const std::string& from, const std::string& to) override {
        Note(root, to);  // a file renamed into place counts as made anew
        return inner_->Rename(root, from, to);
    }
    pc::dos::HostResult<pc::dos::HostOk> SetWritable(int root, const std::string& relative, bool writable) override {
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

private:
    void Note(int root, const std::string& relative) {
        auto folder = folders_.find(root);
        if (watcher_ && folder != folders_.end()) watcher_->NoteOwnAccess(folder->second + "/" + relative);
    }

    std::unique_ptr<pc::dos::HostFs> inner_;
    FileWatcher* watcher_ = nullptr;
    std::unordered_map<int, std::string> folders_;
};

}  // namespace ku::host
