#pragma once
// The DOS names a drive has handed out to host files under an alias, kept with the drive so that
// an alias names the same file in every run: an extended attribute on the file (as the DOS
// attributes are kept), or a line of the drive's own store file at its root where the file system
// keeps no attributes, or for a second link of one file (whose attribute the first link shares).
// Knows nothing of how names are chosen; touches nothing outside the drive's root.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/dos/host_fs.h"

namespace pc::dos {

class NameBindings {
public:
    // The store file at the root of the drive; the drive never shows it to DOS.
    static constexpr char StoreName[] = ".ku-names";
    static constexpr char StoreNewName[] = ".ku-names~";
    static bool IsStoreName(const std::string& host_name) { return host_name == StoreName || host_name == StoreNewName; }

    // `persist` false (a read-only drive): bindings are read but never written.
    NameBindings(HostFs& fs, int root, bool persist) : fs_(fs), root_(root), persist_(persist) {}

    struct Bound {
        std::string Dos;
        uint64_t Inode = 0;  // of the file when it was bound: a copy with its attributes has another
    };
    // The bound names of the entries `hosts` of the host directory `dir`, whose inodes are
    // `inodes`. A stored binding of a name no longer in `present` moves to the entry with its
    // inode: the host renamed the file.
    std::vector<std::optional<Bound>> Read(const std::string& dir, const std::vector<std::string>& hosts,
                                           const std::vector<uint64_t>& inodes,
                                           const std::unordered_set<std::string>& present);
    // `shared_inode`: another name of the directory is a link to the same file.
    void Bind(const std::string& dir, const std::string& host, const std::string& dos, uint64_t inode, bool shared_inode);
    // The file goes or takes a name of its own (DOS renamed it): its binding goes with it.
    void Unbind(const std::string& dir, const std::string& host);
    // Drops the stored bindings of `dir` whose files are no longer among `present`.
    template <class Set>
    void Prune(const std::string& dir, const Set& present) {
        auto it = store_.find(dir);
        if (it == store_.end()) return;
        for (auto b = it->second.begin(); b != it->second.end();) {
            if (present.count(b->first) == 0) {
                b = it->second.erase(b);
                dirty_ = true;
            } else {
                ++b;
            }
        }
    }
    // Writes the store file when it changed.
    void Flush();

    static constexpr char AttributeName[] = "user.DOSNAME";

private:
    void Load();
    static std::optional<Bound> Parse(const std::string& text);
    static std::string Format(const std::string& dos, uint64_t inode);

    HostFs& fs_;
    int root_;
    bool persist_;
    bool loaded_ = false;
    bool dirty_ = false;
    std::map<std::string, std::map<std::string, std::string>> store_;  // directory, name: "DOS inode"
};

}  // namespace pc::dos
