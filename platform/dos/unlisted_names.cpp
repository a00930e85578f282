// The names of a directory DOS has not listed yet, looked up one at a time on the host: the host
// file that holds a name as its own answers, and a pass over the directory that keeps only the
// 8.3 forms of its names (as hashes) tells a miss, so that one name in a folder of any size costs
// no table of the folder. Only what cannot be told so (an alias, two spellings of one name)
// lists the directory.

#include <algorithm>
#include <functional>

#include "platform/dos/drives.h"

namespace pc::dos {

std::optional<const DirSlot*> Drive::LookupUnlisted(const std::string& host_dir, const std::string& dos_name) {
    if (tables_.count(host_dir) != 0 || !names::IsFileName(dos_name)) return std::nullopt;
    // Found before: trusted as a listed name is, until DOS or the host is seen to change a name.
    std::string key = host_dir + '/' + dos_name;
    auto known = unlisted_.find(key);
    if (known != unlisted_.end()) return &known->second;
    auto slot = FindUnlisted(host_dir, dos_name);
    if (!slot || !*slot) return slot;
    if (unlisted_.size() >= MostUnlisted) unlisted_.clear();
    return &unlisted_.emplace(std::move(key), **slot).first->second;
}

std::optional<const DirSlot*> Drive::FindUnlisted(const std::string& host_dir, const std::string& dos_name) {
    // A name spelt in ASCII upper case is held by the host file of exactly that spelling: it
    // takes it as its own before any other spelling or alias when the directory is listed (upper
    // case sorts first).
    bool ascii = std::all_of(dos_name.begin(), dos_name.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (ascii && names::ShortForm(dos_name) == dos_name) {
        auto stat = fs_.Stat(root_, Join(host_dir, dos_name));
        if (stat.Ok() && stat.Value().Kind != HostKind::Other) {
            found_ = DirSlot{dos_name, dos_name, stat.Value().Kind, true, stat.Value().Inode};
            return &found_;
        }
    }
    // Every alias has a '~'. A name without one belongs to the one host name whose 8.3 form it
    // is, or to none; of two spellings only the directory's names as a whole can tell.
    if (dos_name.find('~') != std::string::npos) return std::nullopt;
    uint64_t hash = ShortFormHash(dos_name);
    if (const ShortForms* forms = KnownShortForms(host_dir))
        if (!std::binary_search(forms->Hashes.begin(), forms->Hashes.end(), hash)) return nullptr;
    // One pass over the directory: the host names that hold the name, and the 8.3 forms of all.
    ShortForms fresh;
    auto wanted = [&](const std::string& host) {
        if (host_dir.empty() && NameBindings::IsStoreName(host)) return false;
        auto form = names::ShortForm(host);
        if (!form) return false;
        fresh.Hashes.push_back(ShortFormHash(*form));
        return *form == dos_name;
    };
    auto found = fs_.ListMatching(root_, host_dir, wanted);
    if (!found.Ok()) return std::nullopt;
    std::sort(fresh.Hashes.begin(), fresh.Hashes.end());
    fresh.Stamp = found.Value().Stamp;
    fresh.PassNanos = fresh.Stamp.ReadNanos;
    short_forms_[host_dir] = std::move(fresh);
    const std::vector<HostEntry>& entries = found.Value().Entries;
    if (entries.size() > 1) return std::nullopt;
    if (entries.empty()) return nullptr;
    found_ = DirSlot{entries.front().Name, dos_name, entries.front().Kind, true, entries.front().Inode};
    return &found_;
}

uint64_t Drive::ShortFormHash(const std::string& dos_name) { return std::hash<std::string>{}(dos_name); }

const Drive::ShortForms* Drive::KnownShortForms(const std::string& host_dir) {
    auto it = short_forms_.find(host_dir);
    if (it == short_forms_.end()) return nullptr;
    auto stamp = fs_.Stamp(root_, host_dir);
    if (!stamp.Ok() || !stamp.Value().Same(it->second.Stamp) ||
        (!it->second.Stamp.Settled && stamp.Value().ReadNanos - it->second.PassNanos >= SettleNanos)) {
        short_forms_.erase(it);
        return nullptr;
    }
    return &it->second;
}

void Drive::ShortFormAdded(const std::string& host_dir, const std::string& host_name) {
    auto it = short_forms_.find(host_dir);
    if (it == short_forms_.end()) return;
    if (auto form = names::ShortForm(host_name)) {
        std::vector<uint64_t>& hashes = it->second.Hashes;
        uint64_t hash = ShortFormHash(*form);
        hashes.insert(std::lower_bound(hashes.begin(), hashes.end(), hash), hash);
    }
    it->second.Stamp = Restamped(host_dir, it->second.Stamp);
}

bool Drive::MissingOnHost(const std::string& host_dir, const std::string& dos_name) {
    if (dos_name.find('~') != std::string::npos) return false;
    auto wanted = [&](const std::string& host) {
        if (host_dir.empty() && NameBindings::IsStoreName(host)) return false;
        return names::ShortForm(host) == dos_name;
    };
    auto found = fs_.ListMatching(root_, host_dir, wanted);
    return found.Ok() && found.Value().Entries.empty();
}

}  // namespace pc::dos
