#pragma once
// The DOS names a drive has handed out to host files under an alias, kept with the drive so that
// an alias names the same file in every run: a line of the drive's own store file at its root
// records it by the host name (which outlives the file when an editor saves by writing a new file
// over the old), and an extended attribute on the file (as the DOS attributes are kept) by the
// file, which it follows to another name or directory. Knows nothing of how names are chosen;
// touches nothing outside the drive's root.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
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
        bool operator==(const Bound& other) const { return Dos == other.Dos && Inode == other.Inode; }
    };
    // What the drive kept of one entry's DOS name, each of which may be stale.
    struct Kept {
        std::optional<Bound> ByName;       // the store's record of the name (its file may be another now)
        std::optional<Bound> ByAttribute;  // the file's attribute (a copy may carry its original's)
        std::optional<Bound> Moved;        // the record of a name gone whose file this is: renamed on the host
    };
    // What is kept for the entries `hosts` of the host directory `dir`, whose inodes are `inodes`;
    // `present(name)` tells an entry of the directory.
    std::vector<Kept> Read(const std::string& dir, const std::vector<std::string>& hosts,
                           const std::vector<uint64_t>& inodes,
                           const std::function<bool(const std::string&)>& present);
    // The store's record of one name.
    std::optional<Bound> Stored(const std::string& dir, const std::string& host);
    // Records the binding by the name in the store and, unless `shared_inode` (another name of the
    // directory is a link to the same file, which would share it), in the file's attribute.
    void Bind(const std::string& dir, const std::string& host, const std::string& dos, uint64_t inode, bool shared_inode);
    // The file goes or takes a name of its own (DOS renamed it): its binding goes with it.
    void Unbind(const std::string& dir, const std::string& host);
    // Drops the stored bindings of `dir` whose names `keep(name)` no longer wants.
    template <class Keep>
    void Prune(const std::string& dir, const Keep& keep) {
        auto it = store_.find(dir);
        if (it == store_.end()) return;
        for (auto b = it->second.begin(); b != it->second.end();) {
            if (!keep(b->first)) {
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
