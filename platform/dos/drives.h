#pragma once
// The drives of the PC: each letter maps a host folder through a HostFs, with its current
// directory, its options (diskette, read-only, size limit) and the faults a test or the host can
// switch while the PC runs. Owns DOS's view of the host directories: which host name each DOS
// 8.3 name or alias stands for, an alias bound to its file across runs (name_bindings.h), and a
// listing of each directory kept until the host's change stamp of the directory moves; a name in
// a directory not listed yet is looked up on the host alone where that can tell
// (unlisted_names.cpp). Knows nothing of handles or INT 21h registers.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_fs.h"
#include "platform/dos/name_bindings.h"
#include "platform/dos/result.h"

namespace pc::dos {

struct DriveOptions {
    bool Removable = false;  // a diskette drive
    bool ReadOnly = false;   // a read-only medium: every change is refused with "access denied"
    std::optional<uint64_t> SizeLimit;  // bytes the files of the drive may take together
    std::string Label;  // volume label, found by a search for attribute 08h; none when empty
};

// Faults that can be switched on and off at any time.
struct DriveFaults {
    bool NotReady = false;        // no diskette in the drive: critical error 2 on every access
    bool WriteProtected = false;  // critical error 0 on every write, create or change
    // Files whose data cannot be read (critical error 4 on reads), by canonical path without
    // the drive, such as "\DATA\BAD.DAT".
    std::set<std::string> DataErrorFiles;
};

// A canonical DOS path: drive, the upper-case 8.3 components with "." and ".." resolved.
struct DosPath {
    uint8_t Drive = 0;  // 0 = A:
    std::vector<std::string> Parts;
    DeviceKind Device = DeviceKind::None;

    // "C:\DIR\NAME.EXT"; "C:\" for the root.
    std::string Text() const;
    // The same into `out`, which has room for TextSize(): the count written.
    size_t CopyText(char* out) const;
    // "\DIR\NAME.EXT".
    std::string PathText() const;
    // The length of Text(), without making it.
    size_t TextSize() const;
    const std::string& Name() const {
        static const std::string none;
        return Parts.empty() ? none : Parts.back();
    }
};

// One entry of a directory as DOS sees it. Slots are only ever appended, so a slot's number
// stays valid while files come and go (a search can go on while files are deleted). The slots of
// a listing go in the byte order of their DOS names, after those listed before.
struct DirSlot {
    std::string Host;
    std::string Dos;
    HostKind Kind = HostKind::File;
    bool Present = true;
    uint64_t Inode = 0;
};

// Invariant: ByDos holds every present slot under its DOS name and nothing else; no two present
// slots share a DOS name; a name handed out stays with its slot while the slot is present, unless
// it is an alias and a host file of that very name appears, which DOS then reaches by it. A slot
// no longer present keeps the name it had, to take again where free when its host name comes back.
struct DirTable {
    std::vector<DirSlot> Slots;
    std::unordered_map<std::string, size_t> ByDos;   // present slots only
    std::unordered_map<std::string, size_t> ByHost;  // every slot
    // The 8.3 forms of the present host names that are 8.3 names, with how many names have each:
    // a new alias never takes one of them.
    std::unordered_map<std::string, uint32_t> ShortNames;
    // The next number to try for an alias, by the alias's basis (its form with number 1): every
    // alias is made in one step, not by trying ~1, ~2, ... again for each name.
    std::unordered_map<std::string, int> NextAlias;
    DirStamp Stamp;  // of the listing the table holds
};

// How far a directory table is trusted.
enum class Listing : uint8_t {
    Known,    // as listed before: listed now only when not known yet
    Checked,  // listed again when the host's stamp of the directory moved
};

class Drive {
public:
    Drive(char letter, HostFs& fs, int root, std::string folder, DriveOptions options);
    ~Drive();
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    char Letter() const { return letter_; }
    HostFs& fs() { return fs_; }
    int Root() const { return root_; }
    const std::string& Folder() const { return folder_; }
    const DriveOptions& Options() const { return options_; }
    DriveFaults& Faults() { return faults_; }
    // Whether the drive's folder is there: a diskette drive whose host folder was removed has no
    // diskette in it.
    bool FolderPresent() { return !options_.Removable || fs_.RootPresent(root_); }
    std::vector<std::string>& Current() { return current_; }

    // The directory table of the host directory `host_dir` ("" for the root), listed from the
    // host as `listing` says. Nothing when it cannot be listed.
    DirTable* Table(const std::string& host_dir, Listing listing);
    // Whether the table of `host_dir` is made (its order of names is fixed from then on).
    bool Listed(const std::string& host_dir) const { return tables_.count(host_dir) != 0; }
    // The slot of `dos_name` in `host_dir`; before a miss is believed the directory is checked
    // against the host's stamp. A directory not listed yet is listed only when the name may be
    // an alias or two host names may claim it. The slot stays valid until the next call.
    const DirSlot* Lookup(const std::string& host_dir, const std::string& dos_name);
    // The host directory that DOS directories `parts[0..count)` stand for.
    std::optional<std::string> ResolveDirectory(const std::vector<std::string>& parts, size_t count);
    // The other way: the DOS path (\DIR\NAME.EXT) of the host file `host` (host names joined by
    // '/'), with the 8.3 names and aliases DOS gives them; nothing when a component is not one DOS
    // sees (gone, hidden from DOS), or the path would be longer than DOS allows.
    std::optional<std::string> DosPathOf(const std::string& host);
    // The DOS names of the components of the host path `host` (a file or a directory; "" for the
    // root, which has none); nothing when a component is not one DOS sees.
    std::optional<std::vector<std::string>> DosPartsOf(const std::string& host);
    // DOS made or removed a file. `renamed`: the file came from another name, whose binding it
    // leaves behind.
    enum class Origin : uint8_t { New, Renamed };
    void Added(const std::string& host_dir, const std::string& host_name, HostKind kind, Origin origin = Origin::New);
    void Removed(const std::string& host_dir, const std::string& host_name);
    // Forget every table (the host changed things under a name DOS knew).
    void ForgetTables() {
        tables_.clear();
        made_unlisted_.clear();
        unlisted_.clear();
        short_forms_.clear();
        used_.reset();
    }

    // The DOS attributes a file keeps beyond the host's permissions (hidden, system, archive): in
    // its extended attribute, or for this run only where the file system keeps none. Nothing when
    // none was ever kept.
    std::optional<uint8_t> KeptAttributes(const std::string& host);
    void KeepAttributes(const std::string& host, uint8_t attributes);
    void ForgetAttributes(const std::string& host) { kept_.erase(host); }

    // Bytes of the files of the drive, for a size limit: walked on the host once, then kept as a
    // running figure of DOS's own changes, and walked again once the host is seen to change the
    // drive (a directory listed anew).
    uint64_t UsedBytes() {
        if (!used_) used_ = fs_.UsedBytes(root_);
        return *used_;
    }
    void ForgetUsedBytes() { used_.reset(); }
    // Whether DOS's changes of file sizes count: on a drive with a size limit, or one whose bytes
    // were asked for.
    bool CountsUsedBytes() const { return options_.SizeLimit.has_value() || used_.has_value(); }
    // DOS changed a file's size.
    void Resized(uint64_t from, uint64_t to) {
        if (!used_) return;
        *used_ = to >= from ? *used_ + (to - from) : *used_ - std::min(*used_, from - to);
    }

    static std::string Join(const std::string& dir, const std::string& name) {
        return dir.empty() ? name : dir + "/" + name;
    }

private:
    // The DOS name and the kind of each component of the host path `host`, as DosPathOf and
    // DosPartsOf give them; nothing when a component is not one DOS sees, or one before the last
    // is no directory.
    struct NamedPart {
        std::string Dos;
        HostKind Kind;
    };
    std::optional<std::vector<NamedPart>> NamedPartsOf(const std::string& host);

    // The slot of `dos_name` in a directory not listed yet, from the host files that can hold it
    // as their own name (null: there is none); nothing when only the whole listing can tell.
    std::optional<const DirSlot*> LookupUnlisted(const std::string& host_dir, const std::string& dos_name);
    // Whether no host name of `host_dir` can hold `dos_name` as its own, and it is no alias.
    bool MissingOnHost(const std::string& host_dir, const std::string& dos_name);
    // The same from the host alone, each time.
    std::optional<const DirSlot*> FindUnlisted(const std::string& host_dir, const std::string& dos_name);
    // The 8.3 forms of the host names of a directory not listed, as hashes, taken in a pass over
    // it: a name whose hash is not among them is no file's, while the directory keeps its stamp.
    struct ShortForms {
        DirStamp Stamp;
        std::vector<uint64_t> Hashes;  // sorted
        int64_t PassNanos = 0;  // when the pass over the directory read its stamp
    };
    static uint64_t ShortFormHash(const std::string& dos_name);
    // The forms of `host_dir` when they still hold: the stamp has not moved (but for DOS's own
    // changes), and it was settled at the pass, or the pass is younger than a settled stamp must
    // be. A host change that shares the tick of an unsettled stamp is found by the next pass, made
    // for a miss once the pass is that old: a directory DOS keeps changing is not read whole for
    // each name it lacks.
    const ShortForms* KnownShortForms(const std::string& host_dir);
    // DOS made `host_name` in `host_dir`.
    void ShortFormAdded(const std::string& host_dir, const std::string& host_name);
    // The stamp of `host_dir` after DOS's own change, as trusted as `before`.
    DirStamp Restamped(const std::string& host_dir, const DirStamp& before);

    // Refresh in its steps, each passing what it found in a Relisting on to the next.
    struct Relisting;
    void Refresh(const std::string& host_dir, DirTable& table, HostListing& listing, const std::vector<std::string>& made);
    void MatchListing(const std::string& host_dir, DirTable& table, HostListing& listing, Relisting& r);
    // 1. Host names that DOS can hold take them.
    void GiveOwnNames(DirTable& table, Relisting& r);
    // 2. Names kept for the others.
    void GiveKeptNames(const std::string& host_dir, DirTable& table, Relisting& r);
    // 3. New aliases for the rest.
    void GiveNewAliases(DirTable& table, Relisting& r);
    // 4. Every alias kept as it now stands.
    void KeepAliases(const std::string& host_dir, DirTable& table, Relisting& r);
    // 5. The slots from `first` on, new to the table, in name order; those of `made` last.
    static void OrderNewSlots(DirTable& table, size_t first, const std::vector<std::string>& made);
    // A new alias for `host_name`, free in `table`; nothing when the numbers are spent.
    std::optional<std::string> NewAlias(DirTable& table, const std::string& host_name);
    static void Name(DirTable& table, size_t slot, const std::string& dos);
    // The stamp after DOS's own change of the directory.
    void Restamp(const std::string& host_dir, DirTable& table);

    char letter_;
    HostFs& fs_;
    int root_;
    std::string folder_;
    DriveOptions options_;
    DriveFaults faults_;
    std::vector<std::string> current_;
    std::map<std::string, DirTable> tables_;
    // Slots found without a listing, by "host dir/DOS name"; dropped whenever DOS changes a name.
    std::unordered_map<std::string, DirSlot> unlisted_;
    static constexpr size_t MostUnlisted = 4096;
    std::map<std::string, ShortForms> short_forms_;
    DirSlot found_;  // the last slot FindUnlisted found
    // Host names DOS made in directories not listed yet, in the order it made them.
    std::map<std::string, std::vector<std::string>> made_unlisted_;
    NameBindings bindings_;
    std::optional<uint64_t> used_;
    std::map<std::string, uint8_t> kept_;  // attributes of files whose file system keeps none
};

// A drive whose folder another drive reaches too: the same host folder, or one inside the other
// drive's folder. Its files are named through the outer drive, as DOS names the files of a
// substituted drive by the drive they lie on, so that one file has one name.
struct DriveOverlap {
    char Inner = 0;
    char Outer = 0;
    std::string HostPath;  // the inner drive's folder beneath the outer one's ("" the same folder)
    // The inner drive's root as the outer drive names it ("C:\SUB"); nothing when a folder on the
    // way is not one DOS sees through the outer drive: the inner drive's files keep its own names.
    std::optional<std::string> OuterPath;
    // Which host folder the inner drive's is: the outer drive reaches it at HostPath while the
    // host leaves it there.
    uint64_t Device = 0;
    uint64_t Inode = 0;
};

class Drives {
public:
    Drives();
    ~Drives();

    // Maps `letter` to the host folder `folder`. The error text says why it could not be mapped.
    Result<void, std::string> Map(char letter, const std::string& folder, DriveOptions options = {});
    Result<void, std::string> Map(char letter, HostFs& fs, const std::string& folder, DriveOptions options = {});
    void Unmap(char letter);
    // Puts the diskette `folder` into the diskette drive `letter`: the drive keeps its options and
    // faults, starts at the root with nothing listed, and counts one more change of its medium.
    Result<void, std::string> ChangeMedium(char letter, const std::string& folder);
    // How often the medium of drive `index` (0 = A:) was changed: a file opened on an earlier
    // medium is not on this one.
    uint32_t Medium(uint8_t index) const { return index < LastDrive ? media_[index] : 0; }

    Drive* Get(uint8_t index);  // 0 = A:
    Drive* ByLetter(char letter);
    HostFs& DefaultFs() { return *host_fs_; }

    uint8_t Default() const { return default_; }
    void SetDefault(uint8_t index) {
        default_ = index;
        ++changes_;
    }
    // Counts changes of the mapping, the default drive and the current directories.
    uint32_t Changes() const { return changes_; }
    void Changed() { ++changes_; }
    static constexpr uint8_t LastDrive = 26;

    // The canonical form of `path` (drive, current directory, "." and ".." applied). Fails with
    // InvalidDrive for a drive that is not mapped and PathNotFound for a malformed path. Never
    // touches the host.
    DosResult<DosPath> Canonicalize(std::string_view path, Wildcards wildcards);
    // The name DOS gives the file `path` (canonical) whichever drive it was reached through: on a
    // drive that overlaps an outer one, the outer drive's path of the same host file, with the
    // outer drive's 8.3 names and aliases for what exists and the rest as given. `path` itself
    // otherwise, and for a device.
    DosPath TrueName(DosPath path);

    // The overlapping drives, found when the drives were last mapped, and again when a name is
    // asked for on a drive whose folder the host has moved since.
    const std::vector<DriveOverlap>& Overlaps() const { return overlaps_; }
    // Finds them afresh from where the drives' folders are on the host now: a drive is inside
    // another when its folder's host path, every link resolved, lies beneath the other's and the
    // other drive reaches that very folder (the same device and inode); two roots of one device
    // and inode are the same folder (a bind mount as well). The outer drive is the outermost, the
    // lowest letter among equals.
    void FindOverlaps();

private:
    enum class OverlapsFound : uint8_t { Before, Now };
    DosPath TrueName(DosPath path, OverlapsFound found);

    std::unique_ptr<HostFs> host_fs_;
    std::array<std::unique_ptr<Drive>, LastDrive> drives_;
    uint8_t default_ = 2;
    uint32_t changes_ = 0;
    std::array<uint32_t, LastDrive> media_{};
    std::vector<DriveOverlap> overlaps_;
};

}  // namespace pc::dos
