// Choosing the watcher for a set of folders.

#include "host/watch/file_watcher.h"

#include <sys/stat.h>

#include "host/watch/watch_core.h"

namespace ku::host {

std::unique_ptr<FileWatcher> StartFileWatcher(const std::vector<std::string>& folders,
                                              std::optional<WatchMechanism> use, std::string& error) {
    if (folders.empty()) {
        error = "no folder to watch";
        return nullptr;
    }
    std::vector<std::string> roots;
    for (const std::string& folder : folders) {
        std::string root = folder;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        struct stat st {};
        if (root.empty() || root[0] != '/') {
            error = "cannot watch " + folder + ": not an absolute path";
            return nullptr;
        }
        if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "cannot watch " + folder + ": not an existing directory";
            return nullptr;
        }
        roots.push_back(root);
    }

    if (use == WatchMechanism::Inotify) return watch::StartInotifyWatcher(roots, error);
    if (use == WatchMechanism::Fanotify) return watch::StartFanotifyWatcher(roots, error);
    std::string fanotify_error;
    if (auto watcher = watch::StartFanotifyWatcher(roots, fanotify_error)) return watcher;
    std::string inotify_error;
    if (auto watcher = watch::StartInotifyWatcher(roots, inotify_error)) return watcher;
    error = fanotify_error + "; " + inotify_error;
    return nullptr;
}

}  // namespace ku::host
