#include "platform/dos/name_bindings.h"

#include <cstdlib>

namespace pc::dos {

namespace {
constexpr uint64_t StoreLimit = 16u << 20;

std::string Join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

// A path that can stand on one line of the store.
bool Storable(const std::string& path) { return path.find_first_of("\t\n") == std::string::npos; }
}  // namespace

std::optional<NameBindings::Bound> NameBindings::Parse(const std::string& text) {
    size_t space = text.find(' ');
    Bound bound;
    bound.Dos = text.substr(0, space);
    if (bound.Dos.empty()) return std::nullopt;
    if (space != std::string::npos) bound.Inode = std::strtoull(text.c_str() + space + 1, nullptr, 10);
    return bound;
}

std::string NameBindings::Format(const std::string& dos, uint64_t inode) { return dos + " " + std::to_string(inode); }

void NameBindings::Load() {
    if (loaded_) return;
    loaded_ = true;
    // A store left half replaced by an interrupted flush is read from its new copy.
    for (const char* name : {StoreName, StoreNewName}) {
        auto file = fs_.Open(root_, name, HostOpen{});
        if (!file.Ok()) continue;
        int fd = file.Value();
        std::string text;
        auto stat = fs_.StatFile(fd);
        uint64_t size = !stat.Ok() ? 0 : stat.Value().Size;
        if (size <= StoreLimit) {
            text.resize(size_t(size));
            auto read = fs_.ReadAt(fd, 0, text.data(), uint32_t(size));
            text.resize(!read.Ok() ? 0 : read.Value());
        }
        fs_.Close(fd);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            size_t tab = line.find('\t');
            if (tab == std::string::npos || tab == 0) continue;
            std::string path = line.substr(0, tab);
            size_t slash = path.rfind('/');
            std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
            std::string host = slash == std::string::npos ? path : path.substr(slash + 1);
            store_[dir][host] = line.substr(tab + 1);
        }
        return;
    }
}

std::vector<NameBindings::Kept> NameBindings::Read(const std::string& dir, const std::vector<std::string>& hosts,
                                                   const std::vector<uint64_t>& inodes,
                                                   const std::function<bool(const std::string&)>& present) {
    Load();
    std::vector<Kept> out(hosts.size());
    auto stored = store_.find(dir);
    auto values = fs_.GetAttributes(root_, dir, hosts, AttributeName);
    // The records of names gone, by the inode of their file. A name still there that stands for
    // a new file leaves its record with the name: the old file's inode may already be a new one's.
    std::map<uint64_t, Bound> moved;
    if (stored != store_.end())
        for (const auto& [host, value] : stored->second) {
            auto bound = Parse(value);
            if (bound && bound->Inode != 0 && !present(host)) moved.emplace(bound->Inode, *bound);
        }
    for (size_t i = 0; i < hosts.size(); ++i) {
        if (stored != store_.end()) {
            auto it = stored->second.find(hosts[i]);
            if (it != stored->second.end()) out[i].ByName = Parse(it->second);
        }
        if (i < values.size() && values[i]) out[i].ByAttribute = Parse(*values[i]);
        if (i < inodes.size()) {
            auto it = moved.find(inodes[i]);
            if (it != moved.end()) out[i].Moved = it->second;
        }
    }
    return out;
}

std::optional<NameBindings::Bound> NameBindings::Stored(const std::string& dir, const std::string& host) {
    Load();
    auto stored = store_.find(dir);
    if (stored == store_.end()) return std::nullopt;
    auto it = stored->second.find(host);
    if (it == stored->second.end()) return std::nullopt;
    return Parse(it->second);
}

void NameBindings::Bind(const std::string& dir, const std::string& host, const std::string& dos, uint64_t inode,
                        bool shared_inode) {
    if (!persist_) return;
    Load();
    std::string value = Format(dos, inode);
    std::string path = Join(dir, host);
    if (!shared_inode) fs_.SetAttribute(root_, path, AttributeName, value);
    if (!Storable(path)) return;  // kept in the attribute, or for this run only
    std::string& line = store_[dir][host];
    if (line == value) return;
    line = value;
    dirty_ = true;
}

void NameBindings::Unbind(const std::string& dir, const std::string& host) {
    if (!persist_) return;
    Load();
    fs_.RemoveAttribute(root_, Join(dir, host), AttributeName);
    auto stored = store_.find(dir);
    if (stored != store_.end() && stored->second.erase(host) > 0) dirty_ = true;
}

void NameBindings::Flush() {
    if (!dirty_ || !persist_) return;
    dirty_ = false;
    std::string text;
    for (const auto& [dir, entries] : store_)
        for (const auto& [host, value] : entries) text += Join(dir, host) + "\t" + value + "\n";
    if (text.empty()) {
        fs_.Remove(root_, StoreName);
        return;
    }
    // The new store is written whole beside the old one and then takes its name.
    HostOpen how;
    how.Access = HostAccess::Write;
    how.Create = true;
    how.Truncate = true;
    auto file = fs_.Open(root_, StoreNewName, how);
    if (!file.Ok()) return;
    int fd = file.Value();
    auto written = fs_.WriteAt(fd, 0, text.data(), uint32_t(text.size()));
    fs_.Close(fd);
    if (!written.Ok() || written.Value() != text.size()) {
        fs_.Remove(root_, StoreNewName);
        return;
    }
    fs_.Remove(root_, StoreName);
    fs_.Rename(root_, StoreNewName, StoreName);
}

}  // namespace pc::dos
