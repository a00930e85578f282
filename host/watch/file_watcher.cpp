// Choosing the watcher for a set of folders.

#include "host/watch/file_watcher.h"

#include <sys/stat.h>

#include "host/watch/watch_core.h"

namespace ku::host {

// Checks every folder before any watcher starts, then passes the trimmed paths on in the same
// order, so an index into them is also an index into `folders`.
WatcherResult StartFileWatcher(const std::vector<std::string>& folders, std::optional<WatchMechanism> use,
                               OpenCounting counting) {
    if (folders.empty()) return pc::Fail("no folder to watch");
    std::vector<std::string> roots;
    for (const std::string& folder : folders) {
        // "/srv/data//" becomes "/srv/data"; the size test keeps "/" from being trimmed to
        // nothing.
        std::string root = folder;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        struct stat st {};
        if (root.empty() || root[0] != '/') return pc::Fail("cannot watch " + folder + ": not an absolute path");
        // stat follows symbolic links, so a link to a directory is accepted.
        if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return pc::Fail("cannot watch " + folder + ": not an existing directory");
        roots.push_back(root);
    }

    if (use == WatchMechanism::Inotify) {
        if (counting == OpenCounting::Exact) return pc::Fail("inotify cannot count every open (fanotify can)");
        return watch::StartInotifyWatcher(roots);
    }
    // No fallback here: inotify cannot count exactly, so a fanotify failure goes straight to the
    // caller.
    if (use == WatchMechanism::Fanotify || counting == OpenCounting::Exact)
        return watch::StartFanotifyWatcher(roots, counting);
    // Reached only with no forced mechanism and merged counting; the failed result is kept so its
    // message can join inotify's.
    WatcherResult fanotify = watch::StartFanotifyWatcher(roots, counting);
    if (fanotify.Ok()) return fanotify;
    WatcherResult inotify = watch::StartInotifyWatcher(roots);
    if (inotify.Ok()) return inotify;
    return pc::Fail(fanotify.Error() + "; " + inotify.Error());
}

}  // namespace ku::host
