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

class OwnAccessFs : public pc::dos::ForwardingHostFs {
public:
    explicit OwnAccessFs(std::unique_ptr<pc::dos::HostFs> inner) : ForwardingHostFs(std::move(inner)) {}
    // The watcher told from now on (it starts once the drives are mapped).
    void SetWatcher(FileWatcher* watcher) { watcher_ = watcher; }

    pc::dos::HostResult<int> OpenRoot(const std::string& folder) override {
        auto root = ForwardingHostFs::OpenRoot(folder);
        // The folder as the watcher knows it: absolute, links resolved.
        std::error_code ec;
        if (root.Ok()) folders_[root.Value()] = std::filesystem::weakly_canonical(folder, ec).string();
        return root;
    }
    void CloseRoot(int root) override {
        folders_.erase(root);
        ForwardingHostFs::CloseRoot(root);
    }
    pc::dos::HostResult<int> Open(int root, const std::string& relative, const pc::dos::HostOpen& how) override {
        Note(root, relative);
        return ForwardingHostFs::Open(root, relative, how);
    }
    pc::dos::HostResult<void> Rename(int root, const std::string& from, const std::string& to) override {
        Note(root, to);  // a file renamed into place counts as made anew
        return ForwardingHostFs::Rename(root, from, to);
    }

private:
    void Note(int root, const std::string& relative) {
        auto folder = folders_.find(root);
        if (watcher_ && folder != folders_.end()) watcher_->NoteOwnAccess(folder->second + "/" + relative);
    }

    FileWatcher* watcher_ = nullptr;
    std::unordered_map<int, std::string> folders_;
};

}  // namespace ku::host
