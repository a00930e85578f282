// The disk transfer address (1Ah, 2Fh) and find first / find next (4Eh, 4Fh). The search state
// lives in the find record in the DTA, as in DOS: the pattern, the attribute mask, the position
// of the next directory slot (32 bits, for folders of any size), and (in the directory-cluster
// field) which directory is searched. A search for one name needs no listing of its directory.
// Slot positions only grow, so a search goes on correctly while files are deleted.

#include <cstring>

#include "platform/dos/files.h"
#include "platform/dos/processes.h"
#include "program_interface/layouts.h"

namespace pc::dos {

namespace {
namespace attr = pc::file_attribute;

// Positions in a directory: the volume label, "." and "..", then the slots.
constexpr uint16_t LabelPosition = 0;
constexpr uint16_t DotPosition = 1;
constexpr uint16_t DotDotPosition = 2;
constexpr uint16_t FirstSlot = 3;
// The position of a search that found its one name without listing the directory.
constexpr uint32_t SearchDone = 0xFFFFFFFF;
}  // namespace

void Files::FillFound(FindRecord& record, const std::string& name, uint8_t attributes, const HostStat& stat) {
    record.Attribute = attributes;
    uint16_t date = 0, time = 0;
    FromHostTime(stat.ModifiedSeconds ? stat.ModifiedSeconds : Now(), date, time);
    record.Date = date;
    record.Time = time;
    record.Size = uint32_t(stat.Kind == HostKind::File ? std::min<uint64_t>(stat.Size, LargestFileSize) : 0);
    std::memset(record.Name, 0, sizeof record.Name);
    std::memcpy(record.Name, name.data(), std::min<size_t>(name.size(), 12));
}

// A search for one name (no wildcards, no volume label) in a directory not listed yet: the
// name's slot alone answers, as the whole directory would, and the directory stays unlisted.
bool Files::FindNamed(const Located& at, FindRecord& record) {
    SetFindPosition(record, SearchDone);
    if (!at.slot) return false;
    std::string host = at.Host();
    auto stat = at.drive->fs().Stat(at.drive->Root(), host);
    if (!stat.Ok() || !Offered(stat.Value())) return false;
    uint8_t attributes = Attributes(*at.drive, host, stat.Value());
    if (attributes & (attr::Hidden | attr::System | attr::Directory) & ~record.SearchAttribute) return false;
    FillFound(record, at.slot->Dos, attributes, stat.Value());
    return true;
}

// Fills the find record with the next entry from `record`'s position on; false at the end.
bool Files::FindNextEntry(FindRecord& record) {
    uint16_t id = record.DirectoryCluster;
    if (id >= searches_.size() || FindPosition(record) == SearchDone) return false;
    auto [drive_index, host_dir] = searches_[id];
    Drive* drive = drives_.Get(drive_index);
    if (!drive) return false;
    DirTable* table = drive->Table(host_dir, Listing::Known);
    if (!table) return false;
    names::FcbName pattern;
    std::memcpy(pattern.data(), record.Pattern, 11);
    uint8_t mask = record.SearchAttribute;
    for (uint64_t position = FindPosition(record); position < FirstSlot + table->Slots.size(); ++position) {
        std::string name;
        HostStat stat;
        uint8_t attributes = 0;
        if (position == LabelPosition) {
            if (!(mask & attr::Volume) || !host_dir.empty() || drive->Options().Label.empty()) continue;
            name = drive->Options().Label.substr(0, 11);
            attributes = attr::Volume;
            if (!names::Matches(pattern, names::ToFcb(name.size() > 8 ? name.substr(0, 8) + "." + name.substr(8) : name)))
                continue;
        } else if (position == DotPosition || position == DotDotPosition) {
            if (host_dir.empty() || !(mask & attr::Directory)) continue;
            name = position == DotPosition ? "." : "..";
            attributes = attr::Directory;
            // Both carry the time of the folder they stand in, as DOS stamps them when MD makes it.
            auto folder = drive->fs().Stat(drive->Root(), host_dir);
            if (folder.Ok()) stat = folder.Value();
            stat.Kind = HostKind::Directory;
            if (!names::Matches(pattern, names::ToFcb(name))) continue;
        } else {
            // A search for the volume label alone finds nothing else.
            if (mask == attr::Volume) break;
            const DirSlot& slot = table->Slots[position - FirstSlot];
            if (!slot.Present || !names::Matches(pattern, names::ToFcb(slot.Dos))) continue;
            std::string host = Drive::Join(host_dir, slot.Host);
            auto s = drive->fs().Stat(drive->Root(), host);
            if (!s.Ok() || !Offered(s.Value())) continue;  // gone on the host since the listing
            stat = s.Value();
            attributes = Attributes(*drive, host, stat);
            // Hidden, system and directory entries only when the mask asks for them.
            if (attributes & (attr::Hidden | attr::System | attr::Directory) & ~mask) continue;
            name = slot.Dos;
        }
        SetFindPosition(record, uint32_t(position + 1));
        FillFound(record, name, attributes, stat);
        return true;
    }
    SetFindPosition(record, uint32_t(std::min<uint64_t>(FirstSlot + table->Slots.size(), SearchDone - 1)));
    return false;
}

// 1Ah: set DTA
void Files::SetDta(Regs& r) { dos_.processes().SetDta(dos_.CurrentPsp(), FarPtr(r.DS, r.DX)); }

// 2Fh: get DTA
void Files::GetDta(Regs& r) {
    FarPtr dta = Dta();
    r.ES = dta.Segment;
    r.BX = dta.Offset;
}

// 4Eh: find first matching file
void Files::FindFirst(Regs& r) {
    Memory& m = dos_.machine().memory;
    auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Allow);
    if (!located.Ok()) return Dos::Fail(r, located.Error());
    Located& at = located.Value();
    if (at.path.Parts.empty() || at.path.Device != DeviceKind::None) return Dos::Fail(r, DosError::NoMoreFiles);
    if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Read, DiskArea::Directory), DosError::NoMoreFiles))
        return Dos::Fail(r, *e);
    // A search for one name in a directory not listed yet is answered by the lookup of the name.
    uint8_t mask = uint8_t(r.CX);
    bool named = !names::HasWildcards(at.path.Name()) && !(mask & attr::Volume) && !at.drive->Listed(at.host_dir);
    // A search checks the directory against the host: files the host made since are found.
    if (!named && !at.drive->Table(at.host_dir, Listing::Checked)) return Dos::Fail(r, DosError::PathNotFound);
    size_t id = 0;
    while (id < searches_.size() && searches_[id] != std::make_pair(at.path.Drive, at.host_dir)) ++id;
    if (id == searches_.size()) searches_.emplace_back(at.path.Drive, at.host_dir);
    FindRecord record{};
    record.Drive = uint8_t(at.path.Drive + 1);
    names::FcbName pattern = names::ToFcb(at.path.Name());
    std::memcpy(record.Pattern, pattern.data(), 11);
    record.SearchAttribute = mask;
    SetFindPosition(record, 0);
    record.DirectoryCluster = uint16_t(id);
    bool found = named ? FindNamed(at, record) : FindNextEntry(record);
    m.WriteStruct(Dta(), record);
    if (!found) return Dos::Fail(r, DosError::NoMoreFiles);
    r.AX = 0;
    Dos::Succeed(r);
}

// 4Fh: find next matching file
void Files::FindNext(Regs& r) {
    Memory& m = dos_.machine().memory;
    FarPtr dta = Dta();
    auto record = m.ReadStruct<FindRecord>(dta);
    uint8_t drive = uint8_t(record.Drive - 1);
    if (!drives_.Get(drive)) return Dos::Fail(r, DosError::NoMoreFiles);
    if (auto e = FaultError(CheckAccess(drive, DiskOp::Read, DiskArea::Directory), DosError::NoMoreFiles))
        return Dos::Fail(r, *e);
    bool found = FindNextEntry(record);
    m.WriteStruct(dta, record);
    if (!found) return Dos::Fail(r, DosError::NoMoreFiles);
    r.AX = 0;
    Dos::Succeed(r);
}

}  // namespace pc::dos
