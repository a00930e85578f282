#include "platform/dos/drives.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace pc::dos {

namespace {
// DOS keeps at most 128 bytes of a full name (the buffer of function 60h).
constexpr size_t MaxPathText = 127;
}  // namespace

size_t DosPath::TextSize() const {
    size_t size = 2;  // "C:"
    for (const std::string& p : Parts) size += 1 + p.size();
    return Parts.empty() ? 3 : size;
}

std::string DosPath::PathText() const {
    std::string out = Text();
    out.erase(0, 2);  // "C:"
    return out;
}

size_t DosPath::CopyText(char* out) const {
    size_t n = 0;
    out[n++] = char('A' + Drive);
    out[n++] = ':';
    if (Parts.empty()) out[n++] = '\\';
    for (const std::string& p : Parts) {
        out[n++] = '\\';
        std::memcpy(out + n, p.data(), p.size());
        n += p.size();
    }
    return n;
}

std::string DosPath::Text() const {
    std::string out(TextSize(), '\0');
    CopyText(out.data());
    return out;
}

Drive::Drive(char letter, HostFs& fs, int root, std::string folder, DriveOptions options)
    : letter_(letter),
      fs_(fs),
      root_(root),
      folder_(std::move(folder)),
      options_(std::move(options)),
      bindings_(fs, root, !options_.ReadOnly) {}

Drive::~Drive() { fs_.CloseRoot(root_); }

namespace {
// A bound name that can still stand for a file.
bool UsableName(const std::string& dos) { return names::IsFileName(dos); }
// Aliases go up to NAME~999999 (one character of the name left).
constexpr int LastAliasNumber = 999999;
}  // namespace

namespace {
constexpr char AttributeName[] = "user.DOSATTRIB";
}  // namespace

std::optional<uint8_t> Drive::KeptAttributes(const std::string& host) {
    auto it = kept_.find(host);
    if (it != kept_.end()) return it->second;
    auto text = fs_.GetAttribute(root_, host, AttributeName);
    unsigned value = 0;
    if (text && std::sscanf(text->c_str(), "0x%x", &value) == 1) return uint8_t(value);
    return std::nullopt;
}

void Drive::KeepAttributes(const std::string& host, uint8_t attributes) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%x", unsigned(attributes));
    if (fs_.SetAttribute(root_, host, AttributeName, text)) kept_.erase(host);
    else kept_[host] = attributes;
}

void Drive::Name(DirTable& table, size_t slot, const std::string& dos) {
    table.Slots[slot].Dos = dos;
    table.ByDos[dos] = slot;
}

std::optional<std::string> Drive::NewAlias(DirTable& table, const std::string& host_name) {
    // Host names with the same first alias share the whole sequence of aliases.
    std::string basis = names::Alias(host_name, 1);
    int& next = table.NextAlias.try_emplace(basis, 1).first->second;
    for (; next <= LastAliasNumber; ++next) {
        std::string alias = names::Alias(host_name, next);
        // An alias must not take the name of a host file that is itself an 8.3 name.
        if (table.ByDos.count(alias) == 0 && table.ShortNames.count(alias) == 0) {
            ++next;
            return alias;
        }
    }
    return std::nullopt;
}

namespace {
// A slot named by an alias rather than by its host name.
bool Aliased(const DirSlot& slot) {
    auto own = names::ShortForm(slot.Host);
    return !own || *own != slot.Dos;
}

// How strongly a file claims a DOS name kept for it, strongest first.
enum class Claim : uint8_t {
    SameFile,      // kept for this name and this very file
    FollowsFile,   // kept by the file itself, or by the name it had before the host renamed it
    NameReplaced,  // kept for this name, whose file is gone: the name was written anew (a new file saved over it)
    Name,          // kept for this name while its file lives on (under another name, or its inode is a new file's)
    Copied,        // the attribute of another file, which a copy took along
};
}  // namespace

// What a fresh listing of a directory brings to its table, as the steps of Refresh pass it on.
struct Drive::Relisting {
    std::unordered_map<uint64_t, uint32_t> links;    // names per inode
    std::vector<size_t> unnamed;                     // slots new to the table or back in it
    std::vector<size_t> rebind;                      // present slots whose name stands for a new file
    std::unordered_map<size_t, NameBindings::Bound> earlier;  // slots back: the name and file they had
    std::vector<size_t> claimants;                   // slots that may take a kept name
    std::vector<size_t> pending;                     // slots left for a new alias
};

void Drive::Refresh(const std::string& host_dir, DirTable& table, HostListing& listing,
                    const std::vector<std::string>& made) {
    Relisting r;
    size_t first_new = table.Slots.size();
    MatchListing(host_dir, table, listing, r);
    GiveOwnNames(table, r);
    GiveKeptNames(host_dir, table, r);
    GiveNewAliases(table, r);
    KeepAliases(host_dir, table, r);
    OrderNewSlots(table, first_new, made);
}

// The slots of the table set against the listing: gone ones release their names, and the ones
// that need a name are gathered.
void Drive::MatchListing(const std::string& host_dir, DirTable& table, HostListing& listing, Relisting& r) {
    std::vector<HostEntry>& entries = listing.Entries;
    if (host_dir.empty())
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const HostEntry& e) { return NameBindings::IsStoreName(e.Name); }),
                      entries.end());
    table.Stamp = listing.Stamp;
    // Which slots the listing holds still, marked by slot rather than kept by name.
    std::vector<bool> listed(table.Slots.size(), false);
    r.links.reserve(entries.size());
    for (const HostEntry& e : entries) {
        ++r.links[e.Inode];
        auto it = table.ByHost.find(e.Name);
        if (it != table.ByHost.end()) listed[it->second] = true;
    }
    table.Slots.reserve(table.Slots.size() + entries.size());
    // Slots whose file went away release their DOS name; the slot remembers it for this run.
    for (size_t i = 0; i < listed.size(); ++i) {
        DirSlot& slot = table.Slots[i];
        if (slot.Present && !listed[i]) {
            slot.Present = false;
            table.ByDos.erase(slot.Dos);
        }
    }
    table.ShortNames.clear();
    // The slots that need a name: files new to the table or back in it. Slots still present keep
    // the names they have; those whose name now stands for a new file record it anew.
    for (const HostEntry& e : entries) {
        if (auto short_form = names::ShortForm(e.Name)) ++table.ShortNames[*short_form];
        auto it = table.ByHost.find(e.Name);
        if (it != table.ByHost.end()) {
            DirSlot& slot = table.Slots[it->second];
            slot.Kind = e.Kind;
            if (!slot.Present) {
                if (!slot.Dos.empty()) r.earlier[it->second] = NameBindings::Bound{slot.Dos, slot.Inode};
                slot.Present = true;
                r.unnamed.push_back(it->second);
            } else if (slot.Inode != e.Inode && Aliased(slot)) {
                r.rebind.push_back(it->second);
            }
            slot.Inode = e.Inode;
            continue;
        }
        table.ByHost[e.Name] = table.Slots.size();
        r.unnamed.push_back(table.Slots.size());
        table.Slots.push_back(DirSlot{e.Name, std::string(), e.Kind, true, e.Inode});
    }
    // Byte order of the host names makes new names the same from run to run.
    std::sort(r.unnamed.begin(), r.unnamed.end(),
              [&](size_t a, size_t b) { return table.Slots[a].Host < table.Slots[b].Host; });
}

void Drive::GiveOwnNames(DirTable& table, Relisting& r) {
    // 1. Host names that DOS can hold take them: a host file always has its own 8.3 name, even
    //    from the file that held it as an alias, unless another spelling of it has it already.
    for (size_t slot : r.unnamed) {
        auto own = names::ShortForm(table.Slots[slot].Host);
        if (!own) {
            r.claimants.push_back(slot);
            continue;
        }
        auto holder = table.ByDos.find(*own);
        if (holder != table.ByDos.end() && Aliased(table.Slots[holder->second])) {
            r.pending.push_back(holder->second);
            table.ByDos.erase(holder);
        }
        if (table.ByDos.count(*own) == 0) Name(table, slot, *own);
        else r.claimants.push_back(slot);
    }
}

void Drive::GiveKeptNames(const std::string& host_dir, DirTable& table, Relisting& r) {
    // 2. Names kept for the others, strongest claim first; among equals, byte order. No kept name
    //    takes the name of a host file that is an 8.3 name.
    if (r.claimants.empty()) return;
    std::vector<std::string> hosts;
    std::vector<uint64_t> inodes;
    for (size_t slot : r.claimants) {
        hosts.push_back(table.Slots[slot].Host);
        inodes.push_back(table.Slots[slot].Inode);
    }
    // Every slot present now is one the listing holds.
    auto present = [&](const std::string& host) {
        auto it = table.ByHost.find(host);
        return it != table.ByHost.end() && table.Slots[it->second].Present;
    };
    auto kept = bindings_.Read(host_dir, hosts, inodes, present);
    struct Want {
        Claim claim;
        std::string dos;
        size_t index;
    };
    std::vector<Want> wants;
    auto want = [&](size_t i, const std::optional<NameBindings::Bound>& bound, Claim claim) {
        if (bound && UsableName(bound->Dos) && table.ShortNames.count(bound->Dos) == 0)
            wants.push_back(Want{claim, bound->Dos, i});
    };
    auto by_name = [&](uint64_t kept_inode, uint64_t inode) {
        if (kept_inode == inode) return Claim::SameFile;
        return r.links.count(kept_inode) == 0 ? Claim::NameReplaced : Claim::Name;
    };
    for (size_t i = 0; i < r.claimants.size(); ++i) {
        const NameBindings::Kept& k = kept[i];
        if (k.ByName) want(i, k.ByName, by_name(k.ByName->Inode, inodes[i]));
        auto before = r.earlier.find(r.claimants[i]);
        if (before != r.earlier.end()) want(i, before->second, by_name(before->second.Inode, inodes[i]));
        want(i, k.Moved, Claim::FollowsFile);
        if (k.ByAttribute)
            want(i, k.ByAttribute, k.ByAttribute->Inode == inodes[i] ? Claim::FollowsFile : Claim::Copied);
    }
    std::sort(wants.begin(), wants.end(), [](const Want& a, const Want& b) {
        if (a.claim != b.claim) return a.claim < b.claim;
        if (a.dos != b.dos) return a.dos < b.dos;
        return a.index < b.index;
    });
    std::vector<bool> named(r.claimants.size(), false);
    for (const Want& w : wants) {
        if (named[w.index] || table.ByDos.count(w.dos)) continue;
        Name(table, r.claimants[w.index], w.dos);
        named[w.index] = true;
    }
    for (size_t i = 0; i < r.claimants.size(); ++i)
        if (!named[i]) r.pending.push_back(r.claimants[i]);
}

void Drive::GiveNewAliases(DirTable& table, Relisting& r) {
    // 3. New aliases.
    std::sort(r.pending.begin(), r.pending.end(),
              [&](size_t a, size_t b) { return table.Slots[a].Host < table.Slots[b].Host; });
    for (size_t slot : r.pending) {
        DirSlot& s = table.Slots[slot];
        auto alias = NewAlias(table, s.Host);
        if (!alias) {  // no number left: the file is not offered to DOS
            s.Present = false;
            continue;
        }
        Name(table, slot, *alias);
    }
}

void Drive::KeepAliases(const std::string& host_dir, DirTable& table, Relisting& r) {
    // 4. Every alias is kept as it now stands, for its name and its file.
    auto keep = [&](size_t slot) {
        const DirSlot& s = table.Slots[slot];
        if (!s.Present || !Aliased(s)) return;
        auto stored = bindings_.Stored(host_dir, s.Host);
        if (stored && *stored == NameBindings::Bound{s.Dos, s.Inode}) return;
        bindings_.Bind(host_dir, s.Host, s.Dos, s.Inode, r.links[s.Inode] > 1);
    };
    for (size_t slot : r.claimants) keep(slot);
    for (size_t slot : r.pending) keep(slot);
    for (size_t slot : r.rebind) keep(slot);
    bindings_.Prune(host_dir, [&](const std::string& host) {
        auto it = table.ByHost.find(host);
        return it != table.ByHost.end() && table.Slots[it->second].Present && Aliased(table.Slots[it->second]);
    });
    bindings_.Flush();
}

void Drive::OrderNewSlots(DirTable& table, size_t first, const std::vector<std::string>& made) {
    // 5. The slots new to the table go in name order after the others, the way DOS lists a
    //    directory written name by name; a slot left without a name goes last. Slots already
    //    there keep their places, so a search under way and the order of what DOS listed before
    //    stay as they are. What DOS made before the directory was first listed comes after the
    //    rest, in the order it was made, as it would had the directory been listed first.
    if (table.Slots.size() - first < 2) return;
    std::unordered_map<std::string_view, size_t> made_rank;  // 1 for the first made
    for (size_t i = 0; i < made.size(); ++i) made_rank.emplace(made[i], i + 1);
    auto ranked_of = [&](const DirSlot& slot) {
        if (made_rank.empty()) return size_t(0);
        auto it = made_rank.find(slot.Host);
        return it == made_rank.end() ? size_t(0) : it->second;
    };
    std::sort(table.Slots.begin() + std::ptrdiff_t(first), table.Slots.end(), [&](const DirSlot& x, const DirSlot& y) {
        size_t rx = ranked_of(x), ry = ranked_of(y);
        if (rx != ry) return rx < ry;
        if (x.Dos.empty() != y.Dos.empty()) return y.Dos.empty();
        if (x.Dos != y.Dos) return x.Dos < y.Dos;
        return x.Host < y.Host;
    });
    for (size_t slot = first; slot < table.Slots.size(); ++slot) {
        table.ByHost[table.Slots[slot].Host] = slot;
        if (table.Slots[slot].Present) table.ByDos[table.Slots[slot].Dos] = slot;
    }
}

DirTable* Drive::Table(const std::string& host_dir, Listing listing) {
    auto it = tables_.find(host_dir);
    if (it != tables_.end()) {
        if (listing == Listing::Known) return &it->second;
        if (it->second.Stamp.Settled) {
            auto stamp = fs_.Stamp(root_, host_dir);
            if (stamp.Ok() && stamp.Value().Same(it->second.Stamp)) return &it->second;
        }
    }
    bool known = it != tables_.end();
    auto entries = fs_.List(root_, host_dir);
    if (!entries.Ok()) {
        if (known) tables_.erase(it);
        return nullptr;
    }
    DirTable& table = tables_[host_dir];
    short_forms_.erase(host_dir);  // the table tells misses from now on
    // The host changed the directory: it may have changed what the drive holds as well.
    if (known && !entries.Value().Stamp.Same(table.Stamp)) used_.reset();
    auto made = made_unlisted_.find(host_dir);
    Refresh(host_dir, table, entries.Value(), made == made_unlisted_.end() ? std::vector<std::string>() : made->second);
    if (made != made_unlisted_.end()) made_unlisted_.erase(made);
    return &table;
}

const DirSlot* Drive::Lookup(const std::string& host_dir, const std::string& dos_name) {
    if (auto unlisted = LookupUnlisted(host_dir, dos_name)) return *unlisted;
    for (Listing listing : {Listing::Known, Listing::Checked}) {
        // A directory whose stamp cannot be trusted (DOS or the host changed it a moment ago) is
        // listed anew for a miss only when a host name may hold the name: a copy into it would
        // otherwise list it once a file.
        if (listing == Listing::Checked) {
            auto known = tables_.find(host_dir);
            if (known != tables_.end() && !known->second.Stamp.Settled && MissingOnHost(host_dir, dos_name))
                return nullptr;
        }
        DirTable* table = Table(host_dir, listing);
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

std::optional<std::vector<Drive::NamedPart>> Drive::NamedPartsOf(const std::string& host) {
    std::vector<NamedPart> parts;
    std::string dir;
    for (size_t start = 0; start < host.size();) {
        size_t slash = host.find('/', start);
        bool last = slash == std::string::npos;
        std::string name = host.substr(start, last ? std::string::npos : slash - start);
        if (name.empty()) return std::nullopt;
        const DirSlot* slot = nullptr;
        for (Listing listing : {Listing::Known, Listing::Checked}) {
            DirTable* table = Table(dir, listing);
            if (!table) return std::nullopt;
            auto it = table->ByHost.find(name);
            if (it != table->ByHost.end() && table->Slots[it->second].Present) {
                slot = &table->Slots[it->second];
                break;
            }
        }
        if (!slot || (!last && slot->Kind != HostKind::Directory)) return std::nullopt;
        parts.push_back({slot->Dos, slot->Kind});
        if (last) break;
        dir = Join(dir, slot->Host);
        start = slash + 1;
    }
    return parts;
}

std::optional<std::string> Drive::DosPathOf(const std::string& host) {
    auto parts = NamedPartsOf(host);
    if (!parts || parts->empty() || parts->back().Kind != HostKind::File) return std::nullopt;
    std::string dos;
    for (const NamedPart& part : *parts) dos += "\\" + part.Dos;
    if (dos.size() + 2 > MaxPathText) return std::nullopt;  // with its drive
    return dos;
}

std::optional<std::vector<std::string>> Drive::DosPartsOf(const std::string& host) {
    auto parts = NamedPartsOf(host);
    if (!parts) return std::nullopt;
    std::vector<std::string> names;
    for (NamedPart& part : *parts) names.push_back(std::move(part.Dos));
    return names;
}

DirStamp Drive::Restamped(const std::string& host_dir, const DirStamp& before) {
    // What DOS knows of the directory already holds its change. A host change in the same instant
    // would share the new stamp; what DOS knows stays as trusted as it was.
    auto stamp = fs_.Stamp(root_, host_dir);
    if (!stamp.Ok()) return DirStamp{};
    DirStamp after = stamp.Value();
    after.Settled = before.Settled;
    return after;
}

void Drive::Restamp(const std::string& host_dir, DirTable& table) { table.Stamp = Restamped(host_dir, table.Stamp); }

void Drive::Added(const std::string& host_dir, const std::string& host_name, HostKind kind, Origin origin) {
    unlisted_.clear();
    ShortFormAdded(host_dir, host_name);
    // A file DOS names has no binding of its own; one that came along with a renamed file goes.
    if (origin == Origin::Renamed) bindings_.Unbind(host_dir, host_name);
    auto it = tables_.find(host_dir);
    if (it == tables_.end()) {  // listed when first needed, with this name after the others
        std::vector<std::string>& made = made_unlisted_[host_dir];
        if (std::find(made.begin(), made.end(), host_name) == made.end()) made.push_back(host_name);
        return;
    }
    DirTable& table = it->second;
    size_t index;
    auto known = table.ByHost.find(host_name);
    if (known != table.ByHost.end()) {
        index = known->second;
        DirSlot& slot = table.Slots[index];
        slot.Kind = kind;
        if (slot.Present) {
            Restamp(host_dir, table);
            return;
        }
        slot.Present = true;
    } else {
        index = table.Slots.size();
        table.ByHost[host_name] = index;
        table.Slots.push_back(DirSlot{host_name, std::string(), kind, true, 0});
    }
    auto short_form = names::ShortForm(host_name);
    if (short_form) ++table.ShortNames[*short_form];
    if (short_form && table.ByDos.count(*short_form) == 0) {
        Name(table, index, *short_form);
    } else if (auto alias = NewAlias(table, host_name)) {
        Name(table, index, *alias);
        auto stat = fs_.Stat(root_, Join(host_dir, host_name));
        if (stat.Ok()) table.Slots[index].Inode = stat.Value().Inode;
        bindings_.Bind(host_dir, host_name, *alias, table.Slots[index].Inode, false);
        bindings_.Flush();
    } else {
        table.Slots[index].Present = false;
    }
    Restamp(host_dir, table);
}

void Drive::Removed(const std::string& host_dir, const std::string& host_name) {
    unlisted_.clear();
    // The name's 8.3 form may stay among the directory's: it only sends a later miss to the host.
    if (auto forms = short_forms_.find(host_dir); forms != short_forms_.end())
        forms->second.Stamp = Restamped(host_dir, forms->second.Stamp);
    short_forms_.erase(Join(host_dir, host_name));
    bindings_.Unbind(host_dir, host_name);
    bindings_.Flush();
    auto it = tables_.find(host_dir);
    if (it == tables_.end()) {
        auto made = made_unlisted_.find(host_dir);
        if (made != made_unlisted_.end()) std::erase(made->second, host_name);
        return;
    }
    auto known = it->second.ByHost.find(host_name);
    if (known == it->second.ByHost.end()) return;
    DirSlot& slot = it->second.Slots[known->second];
    if (slot.Present) it->second.ByDos.erase(slot.Dos);
    slot.Present = false;
    if (auto short_form = names::ShortForm(host_name)) {
        auto count = it->second.ShortNames.find(*short_form);
        if (count != it->second.ShortNames.end() && --count->second == 0) it->second.ShortNames.erase(count);
    }
    Restamp(host_dir, it->second);
    // A removed directory takes its subtree's tables with it.
    std::string prefix = Join(host_dir, host_name);
    for (auto t = tables_.begin(); t != tables_.end();) {
        if (t->first == prefix || t->first.rfind(prefix + "/", 0) == 0) t = tables_.erase(t);
        else ++t;
    }
}

Drives::Drives() : host_fs_(MakeHostFs()) {}
Drives::~Drives() = default;

Result<void, std::string> Drives::Map(char letter, const std::string& folder, DriveOptions options) {
    return Map(letter, *host_fs_, folder, std::move(options));
}

Result<void, std::string> Drives::Map(char letter, HostFs& fs, const std::string& folder, DriveOptions options) {
    uint8_t upper = names::Upper(uint8_t(letter));
    if (upper < 'A' || upper > 'Z') return Fail("drive letter must be A to Z");
    auto root = fs.OpenRoot(folder);
    if (!root.Ok()) return "cannot open folder " + folder;
    uint8_t index = uint8_t(upper - 'A');
    drives_[index] = std::make_unique<Drive>(char(upper), fs, root.Value(), folder, std::move(options));
    if (!drives_[default_]) default_ = index;
    ++changes_;
    FindOverlaps();
    return {};
}

Result<void, std::string> Drives::ChangeMedium(char letter, const std::string& folder) {
    Drive* drive = ByLetter(letter);
    if (!drive) return Fail("no such drive");
    if (!drive->Options().Removable) return Fail("not a diskette drive");
    DriveOptions options = drive->Options();
    DriveFaults faults = drive->Faults();
    uint8_t index = uint8_t(drive->Letter() - 'A');
    auto mapped = Map(drive->Letter(), drive->fs(), folder, std::move(options));
    if (!mapped.Ok()) return mapped;
    drives_[index]->Faults() = std::move(faults);
    ++media_[index];
    return {};
}

void Drives::Unmap(char letter) {
    uint8_t upper = names::Upper(uint8_t(letter));
    if (upper >= 'A' && upper <= 'Z') drives_[upper - 'A'].reset();
    ++changes_;
    FindOverlaps();
}

namespace {
// Where a drive's folder is on the host.
struct FolderPlace {
    std::optional<std::string> Path;  // every link resolved
    std::optional<HostStat> Root;
};

size_t Depth(const std::string& host_path) {
    return host_path.empty() ? 0 : size_t(std::count(host_path.begin(), host_path.end(), '/')) + 1;
}
}  // namespace

void Drives::FindOverlaps() {
    overlaps_.clear();
    std::array<FolderPlace, LastDrive> places;
    size_t mapped = 0;
    for (uint8_t i = 0; i < LastDrive; ++i) {
        Drive* drive = drives_[i].get();
        if (!drive) continue;
        ++mapped;
        places[i].Path = drive->fs().FolderPath(drive->Root());
        auto stat = drive->fs().Stat(drive->Root(), "");
        if (stat.Ok()) places[i].Root = stat.Value();
    }
    if (mapped < 2) return;
    auto same = [](const HostStat& a, const HostStat& b) { return a.Device == b.Device && a.Inode == b.Inode; };
    // The folder of drive `inner` beneath the root of drive `outer`, when it lies there.
    auto beneath = [&](uint8_t inner, uint8_t outer) -> std::optional<std::string> {
        const FolderPlace& in = places[inner];
        const FolderPlace& out = places[outer];
        if (!in.Root || !out.Root) return std::nullopt;
        if (same(*in.Root, *out.Root)) return std::string();
        if (!in.Path || !out.Path) return std::nullopt;
        std::string prefix = *out.Path == "/" ? std::string("/") : *out.Path + "/";
        if (in.Path->size() <= prefix.size() || in.Path->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        std::string relative = in.Path->substr(prefix.size());
        // The outer drive must reach that very folder beneath its root.
        Drive& drive = *drives_[outer];
        auto there = drive.fs().Stat(drive.Root(), relative);
        if (!there.Ok() || !same(there.Value(), *in.Root)) return std::nullopt;
        return relative;
    };
    for (uint8_t inner = 0; inner < LastDrive; ++inner) {
        if (!drives_[inner]) continue;
        struct Candidate {
            uint8_t outer;
            std::string host_path;
        };
        std::vector<Candidate> candidates;
        for (uint8_t outer = 0; outer < LastDrive; ++outer) {
            if (outer == inner || !drives_[outer]) continue;
            auto relative = beneath(inner, outer);
            // Of two drives on one folder the lower letter names the files.
            if (!relative || (relative->empty() && outer > inner)) continue;
            candidates.push_back(Candidate{outer, *relative});
        }
        if (candidates.empty()) continue;
        // Outermost first: the inner folder lies deepest beneath it.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return Depth(a.host_path) > Depth(b.host_path);
        });
        DriveOverlap overlap;
        overlap.Inner = char('A' + inner);
        overlap.Device = places[inner].Root->Device;
        overlap.Inode = places[inner].Root->Inode;
        overlap.Outer = char('A' + candidates.front().outer);
        overlap.HostPath = candidates.front().host_path;
        for (const Candidate& c : candidates) {
            auto parts = drives_[c.outer]->DosPartsOf(c.host_path);
            if (!parts) continue;
            DosPath root;
            root.Drive = c.outer;
            root.Parts = *parts;
            if (root.Text().size() > MaxPathText) continue;
            overlap.Outer = char('A' + c.outer);
            overlap.HostPath = c.host_path;
            overlap.OuterPath = root.Text();
            break;
        }
        overlaps_.push_back(std::move(overlap));
    }
}

DosPath Drives::TrueName(DosPath path) { return TrueName(std::move(path), OverlapsFound::Before); }

DosPath Drives::TrueName(DosPath path, OverlapsFound found) {
    if (path.Device != DeviceKind::None) return path;
    const DriveOverlap* overlap = nullptr;
    for (const DriveOverlap& o : overlaps_)
        if (o.Inner == char('A' + path.Drive) && o.OuterPath) overlap = &o;
    if (!overlap) return path;
    Drive* inner = Get(path.Drive);
    Drive* outer = ByLetter(overlap->Outer);
    if (!inner || !outer) return path;
    // The host may have moved the inner drive's folder (a drive's root follows its folder): then
    // the overlaps are found afresh, once.
    auto there = outer->fs().Stat(outer->Root(), overlap->HostPath);
    if (!there.Ok() || there.Value().Device != overlap->Device ||
        there.Value().Inode != overlap->Inode) {
        if (found == OverlapsFound::Now) return path;
        FindOverlaps();
        return TrueName(std::move(path), OverlapsFound::Now);
    }
    // The host names of the components that exist; what follows is named as given.
    std::string host;
    size_t known = 0;
    for (; known < path.Parts.size(); ++known) {
        const std::string& part = path.Parts[known];
        if (names::HasWildcards(part)) break;
        const DirSlot* slot = inner->Lookup(host, part);
        if (!slot || (known + 1 < path.Parts.size() && slot->Kind != HostKind::Directory)) break;
        host = Drive::Join(host, slot->Host);
    }
    std::string beneath = overlap->HostPath.empty() ? host : host.empty() ? overlap->HostPath : overlap->HostPath + "/" + host;
    auto parts = outer->DosPartsOf(beneath);
    if (!parts) return path;
    DosPath out;
    out.Drive = uint8_t(overlap->Outer - 'A');
    out.Parts = std::move(*parts);
    out.Parts.insert(out.Parts.end(), path.Parts.begin() + std::ptrdiff_t(known), path.Parts.end());
    if (out.Text().size() > MaxPathText) return path;
    return out;
}

Drive* Drives::Get(uint8_t index) { return index < LastDrive ? drives_[index].get() : nullptr; }

Drive* Drives::ByLetter(char letter) {
    uint8_t upper = names::Upper(uint8_t(letter));
    return upper >= 'A' && upper <= 'Z' ? drives_[upper - 'A'].get() : nullptr;
}

DosResult<DosPath> Drives::Canonicalize(std::string_view path, Wildcards wildcards) {
    // A name longer than DOS's name buffer is refused whole, whatever it would shorten to.
    if (path.size() > MaxPathText) return DosError::PathNotFound;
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
    // Room for a usual depth at once, rather than a growth at each component.
    out.Parts.reserve(drive->Current().size() + 4);
    if (separator(path.front())) path.remove_prefix(1);
    else out.Parts.assign(drive->Current().begin(), drive->Current().end());
    // One separator at the end names the directory itself ("C:\DOS\").
    if (!path.empty() && separator(path.back())) path.remove_suffix(1);

    for (size_t start = 0; !path.empty() && start <= path.size();) {
        size_t end = start;
        while (end < path.size() && !separator(path[end])) ++end;
        std::string_view raw = path.substr(start, end - start);
        bool last = end == path.size();
        start = end + 1;
        if (raw.empty()) return DosError::PathNotFound;
        auto part = names::NormalizeComponent(raw, last ? wildcards : Wildcards::Refuse);
        if (!part) return DosError::PathNotFound;
        if (*part == std::string_view(".")) continue;
        if (*part == std::string_view("..")) {
            // Above the root there is nothing: DOS refuses the path.
            if (out.Parts.empty()) return DosError::PathNotFound;
            out.Parts.pop_back();
            continue;
        }
        DeviceKind device = names::Device(*part);
        if (device != DeviceKind::None) {
            if (!last) return DosError::PathNotFound;
            out.Device = device;
        }
        out.Parts.push_back(std::move(*part));
    }
    if (out.TextSize() > MaxPathText) return DosError::PathNotFound;
    return out;
}

}  // namespace pc::dos
