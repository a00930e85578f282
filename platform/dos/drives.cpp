#include "platform/dos/drives.h"

#include <algorithm>

namespace pc::dos {

namespace {
// DOS keeps at most 128 bytes of a full name (the buffer of function 60h).
constexpr size_t MaxPathText = 127;
}  // namespace

std::string DosPath::PathText() const {
    std::string out;
    for (const std::string& p : Parts) out += "\\" + p;
    return out.empty() ? std::string("\\") : out;
}

std::string DosPath::Text() const { return std::string(1, char('A' + Drive)) + ":" + PathText(); }

Drive::Drive(char letter, HostFs& fs, int root, std::string folder, DriveOptions options)
    : letter_(letter), fs_(fs), root_(root), folder_(std::move(folder)), options_(std::move(options)) {}

Drive::~Drive() { fs_.CloseRoot(root_); }

std::string Drive::DosNameFor(DirTable& table, const std::string& host_name) {
    if (auto name = names::ShortForm(host_name); name && table.ByDos.count(*name) == 0) return *name;
    for (int n = 1;; ++n) {
        std::string alias = names::Alias(host_name, n);
        // An alias must not take the name of a host file that is itself an 8.3 name, listed or not.
        if (table.ByDos.count(alias) == 0 && table.ByHost.count(alias) == 0) return alias;
    }
}

void Drive::Refresh(DirTable& table, const std::vector<HostEntry>& entries) {
    std::vector<const HostEntry*> sorted;
    sorted.reserve(entries.size());
    for (const HostEntry& e : entries) sorted.push_back(&e);
    // Directory order for new names: 8.3 names first so that they keep their own names, then
    // byte order, which makes aliases the same from run to run.
    std::sort(sorted.begin(), sorted.end(), [](const HostEntry* a, const HostEntry* b) {
        bool sa = names::ShortForm(a->Name).has_value(), sb = names::ShortForm(b->Name).has_value();
        if (sa != sb) return sa;
        return a->Name < b->Name;
    });
    std::set<std::string> seen;
    for (const HostEntry* e : sorted) seen.insert(e->Name);
    // Slots whose file went away release their DOS name.
    for (DirSlot& slot : table.Slots) {
        if (slot.Present && seen.count(slot.Host) == 0) {
            slot.Present = false;
            table.ByDos.erase(slot.Dos);
        }
    }
    for (const HostEntry* e : sorted) {
        auto it = table.ByHost.find(e->Name);
        if (it != table.ByHost.end()) {
            DirSlot& slot = table.Slots[it->second];
            slot.Kind = e->Kind;
            if (!slot.Present) {
                slot.Dos = DosNameFor(table, slot.Host);
                slot.Present = true;
                table.ByDos[slot.Dos] = it->second;
            }
            continue;
        }
        DirSlot slot{e->Name, DosNameFor(table, e->Name), e->Kind, true};
        table.ByHost[slot.Host] = table.Slots.size();
        table.ByDos[slot.Dos] = table.Slots.size();
        table.Slots.push_back(std::move(slot));
    }
}

DirTable* Drive::Table(const std::string& host_dir, bool refresh) {
    auto it = tables_.find(host_dir);
    if (it != tables_.end() && !refresh) return &it->second;
    auto entries = fs_.List(root_, host_dir);
    if (Failed(entries)) {
        if (it != tables_.end()) tables_.erase(it);
        return nullptr;
    }
    DirTable& table = tables_[host_dir];
    Refresh(table, std::get<std::vector<HostEntry>>(entries));
    return &table;
}

const DirSlot* Drive::Lookup(const std::string& host_dir, const std::string& dos_name) {
    for (bool refresh : {false, true}) {
        DirTable* table = Table(host_dir, refresh);
        if (!table) return nullptr;
        auto it = table->ByDos.find(dos_name);
        if (it != table->ByDos.end()) return &table->Slots[it->second];
    }
    return nullptr;
}

std::optional<std::string> Drive::ResolveDirectory(const std::vector<std::string>& parts, size_t count) {
    std::string host;
    for (size_t i = 0; i < count; ++i) {
        const DirSlot* slot = Lookup(host, parts[i]);
        if (!slot || slot->Kind != HostKind::Directory) return std::nullopt;
        host = Join(host, slot->Host);
    }
    return host;
}

void Drive::Added(const std::string& host_dir, const std::string& host_name, HostKind kind) {
    auto it = tables_.find(host_dir);
    if (it == tables_.end()) return;  // listed when first needed
    DirTable& table = it->second;
    auto known = table.ByHost.find(host_name);
    if (known != table.ByHost.end()) {
        DirSlot& slot = table.Slots[known->second];
        slot.Kind = kind;
        if (!slot.Present) {
            slot.Dos = DosNameFor(table, host_name);
            slot.Present = true;
            table.ByDos[slot.Dos] = known->second;
        }
        return;
    }
    DirSlot slot{host_name, DosNameFor(table, host_name), kind, true};
    table.ByHost[host_name] = table.Slots.size();
    table.ByDos[slot.Dos] = table.Slots.size();
    table.Slots.push_back(std::move(slot));
}

void Drive::Removed(const std::string& host_dir, const std::string& host_name) {
    auto it = tables_.find(host_dir);
    if (it == tables_.end()) return;
    auto known = it->second.ByHost.find(host_name);
    if (known == it->second.ByHost.end()) return;
    DirSlot& slot = it->second.Slots[known->second];
    if (slot.Present) it->second.ByDos.erase(slot.Dos);
    slot.Present = false;
    // A removed directory takes its subtree's tables with it.
    std::string prefix = Join(host_dir, host_name);
    for (auto t = tables_.begin(); t != tables_.end();) {
        if (t->first == prefix || t->first.rfind(prefix + "/", 0) == 0) t = tables_.erase(t);
        else ++t;
    }
}

Drives::Drives() : host_fs_(MakeHostFs()) {}
Drives::~Drives() = default;

std::optional<std::string> Drives::Map(char letter, const std::string& folder, DriveOptions options) {
    return Map(letter, *host_fs_, folder, std::move(options));
}

std::optional<std::string> Drives::Map(char letter, HostFs& fs, const std::string& folder, DriveOptions options) {
    uint8_t upper = names::Upper(uint8_t(letter));
    if (upper < 'A' || upper > 'Z') return "drive letter must be A to Z";
    auto root = fs.OpenRoot(folder);
    if (Failed(root)) return "cannot open folder " + folder;
    uint8_t index = uint8_t(upper - 'A');
    drives_[index] = std::make_unique<Drive>(char(upper), fs, std::get<int>(root), folder, std::move(options));
    if (!drives_[default_]) default_ = index;
    return std::nullopt;
}

void Drives::Unmap(char letter) {
    uint8_t upper = names::Upper(uint8_t(letter));
    if (upper >= 'A' && upper <= 'Z') drives_[upper - 'A'].reset();
}

Drive* Drives::Get(uint8_t index) { return index < LastDrive ? drives_[index].get() : nullptr; }

Drive* Drives::ByLetter(char letter) {
    uint8_t upper = names::Upper(uint8_t(letter));
    return upper >= 'A' && upper <= 'Z' ? drives_[upper - 'A'].get() : nullptr;
}

std::variant<DosPath, DosError> Drives::Canonicalize(std::string_view path, Wildcards wildcards) {
    DosPath out;
    out.Drive = default_;
    if (path.size() >= 2 && path[1] == ':') {
        uint8_t letter = names::Upper(uint8_t(path[0]));
        if (letter < 'A' || letter > 'Z') return DosError::InvalidDrive;
        out.Drive = uint8_t(letter - 'A');
        path.remove_prefix(2);
    }
    Drive* drive = Get(out.Drive);
    if (!drive) return DosError::InvalidDrive;
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.empty()) {
        out.Parts = drive->Current();
        return out;
    }
    if (separator(path.front())) path.remove_prefix(1);
    else out.Parts = drive->Current();
    // One separator at the end names the directory itself ("C:\DOS\").
    if (!path.empty() && separator(path.back())) path.remove_suffix(1);

    std::vector<std::string_view> raw;
    if (!path.empty()) {
        size_t start = 0;
        for (size_t i = 0; i <= path.size(); ++i) {
            if (i == path.size() || separator(path[i])) {
                raw.push_back(path.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        bool last = i + 1 == raw.size();
        if (raw[i].empty()) return DosError::PathNotFound;
        auto part = names::NormalizeComponent(raw[i], last ? wildcards : Wildcards::Refuse);
        if (!part) return DosError::PathNotFound;
        if (*part == ".") continue;
        if (*part == "..") {
            // Above the root there is nothing: DOS refuses the path.
            if (out.Parts.empty()) return DosError::PathNotFound;
            out.Parts.pop_back();
            continue;
        }
        if (names::Device(*part) != DeviceKind::None) {
            if (!last) return DosError::PathNotFound;
            out.Device = names::Device(*part);
        }
        out.Parts.push_back(*part);
    }
    if (out.Text().size() > MaxPathText) return DosError::PathNotFound;
    return out;
}

}  // namespace pc::dos
