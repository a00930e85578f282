// The drive and name functions of INT 21h: default drive, free space, make, remove and change
// directory, current directory, delete, rename, attributes, and the canonical name (60h).

#include "platform/dos/files.h"

namespace pc::dos {

namespace {
constexpr size_t MaxCurrentDirectory = 63;
}  // namespace

void Files::PublishDrives() {
    Memory& m = dos_.machine().memory;
    m.Write8(FarPtr(KernelDataSegment, kernel_data::SdaCurrentDrive), drives_.Default());
    for (uint8_t i = 0; i < Drives::LastDrive; ++i) {
        FarPtr entry(KernelDataSegment, uint16_t(kernel_data::Cds + i * cds::EntryBytes));
        m.Fill(entry, 0, cds::EntryBytes);
        Drive* drive = drives_.Get(i);
        if (!drive) continue;
        std::string path = std::string(1, drive->Letter()) + ":";
        for (const std::string& part : drive->Current()) path += "\\" + part;
        if (drive->Current().empty()) path += "\\";
        m.WriteString(entry + cds::Path, path.substr(0, cds::PathBytes - 1));
        m.Write16(entry + cds::Flags, cds::PhysicalDrive);
        m.Write16(entry + cds::RootOffset, 2);
    }
}

// 0Eh: select default drive
void Files::SelectDrive(Regs& r) {
    if (drives_.Get(r.DL())) drives_.SetDefault(r.DL());
    r.SetAL(Drives::LastDrive);
}

// 19h: get default drive
void Files::GetDefaultDrive(Regs& r) { r.SetAL(drives_.Default()); }

// 36h: get free disk space. DOS 5 counts a drive in at most 65535 clusters of at most 64 sectors
// of 512 bytes: 2 GB less 32 KB is the most it can say, of the whole drive and of its free space.
// The free space is the host file system's; a drive with a size limit has what is left of its
// size when that is less.
void Files::GetFreeSpace(Regs& r) {
    constexpr uint64_t SectorBytes = 512;
    constexpr uint16_t MostSectors = 64;
    constexpr uint64_t MostClusters = 0xFFFF;
    constexpr uint64_t Largest = SectorBytes * MostSectors * MostClusters;
    uint8_t index = r.DL() == 0 ? drives_.Default() : uint8_t(r.DL() - 1);
    Drive* drive = drives_.Get(index);
    if (!drive) {
        r.AX = 0xFFFF;
        return;
    }
    const std::optional<uint64_t>& limit = drive->Options().SizeLimit;
    uint64_t total = limit ? std::min(*limit, Largest) : Largest;
    // Free space is asked for rarely: both figures are taken afresh.
    std::optional<uint64_t> free = drive->fs().FreeBytes(drive->Root());
    if (limit) {
        drive->ForgetUsedBytes();
        uint64_t used = drive->UsedBytes();
        uint64_t left = used >= *limit ? 0 : *limit - used;
        free = free ? std::min(*free, left) : left;
    }
    // A host that cannot say leaves the drive's own figure: all of it free when it has no limit.
    uint64_t free_bytes = std::min(free.value_or(total), total);
    // Clusters as small as the count of the whole drive in 16 bits allows.
    uint16_t sectors = 1;
    while (total / (SectorBytes * sectors) > MostClusters && sectors < MostSectors) sectors = uint16_t(sectors * 2);
    uint64_t cluster = SectorBytes * sectors;
    r.AX = sectors;
    r.CX = uint16_t(SectorBytes);
    r.DX = uint16_t(std::min(total / cluster, MostClusters));
    r.BX = uint16_t(std::min(free_bytes / cluster, MostClusters));
}

// 69h: the media ID of a drive. Subfunction 00h fills the record at DS:DX: info level (0), the
// serial number, the volume label and the file system type. The serial number is made from the
// drive's letter and host folder, so a drive keeps it from run to run. Setting it (01h) is
// refused: a mapped folder has no boot sector to write it to.
void Files::MediaId(Regs& r) {
    uint8_t index = r.BL() == 0 ? drives_.Default() : uint8_t(r.BL() - 1);
    Drive* drive = drives_.Get(index);
    if (!drive) return Dos::Finish(r, DosError::InvalidDrive);
    if (r.AL() != 0x00) return Dos::Finish(r, DosError::AccessDenied);
    uint32_t serial = 2166136261u;  // FNV-1a
    std::string key = std::string(1, drive->Letter()) + ":" + drive->Folder();
    for (unsigned char c : key) serial = (serial ^ c) * 16777619u;
    std::string label = drive->Options().Label.empty() ? "NO NAME" : drive->Options().Label;
    label.resize(11, ' ');
    bool small = drive->Options().SizeLimit && *drive->Options().SizeLimit <= 16u * 1024 * 1024;
    Memory& m = dos_.machine().memory;
    FarPtr at(r.DS, r.DX);
    m.Write16(at, 0);
    m.Write32(at + 2, serial);
    m.WriteBlock(at + 6, label.data(), 11);
    m.WriteBlock(at + 17, small ? "FAT12   " : "FAT16   ", 8);
    Dos::Finish(r, DosError::None);
}

// 39h: make directory
void Files::MakeDirectory(Regs& r) {
    auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Refuse);
    if (!located.Ok()) return Dos::Finish(r, located.Error());
    Located& at = located.Value();
    if (at.path.Parts.empty() || at.path.Device != DeviceKind::None) return Dos::Finish(r, DosError::AccessDenied);
    if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory), DosError::AccessDenied)) return Dos::Finish(r, *e);
    if (at.slot || at.drive->Options().ReadOnly) return Dos::Finish(r, DosError::AccessDenied);
    std::string host = Drive::Join(at.host_dir, names::DosToHost(at.path.Name()));
    if (!at.drive->fs().MakeDirectory(at.drive->Root(), host).Ok()) return Dos::Finish(r, DosError::AccessDenied);
    at.drive->Added(at.host_dir, names::DosToHost(at.path.Name()), HostKind::Directory);
    Dos::Finish(r, DosError::None);
}

// 3Ah: remove directory
void Files::RemoveDirectory(Regs& r) {
    auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Refuse);
    if (!located.Ok()) return Dos::Finish(r, located.Error());
    Located& at = located.Value();
    if (at.path.Parts.empty()) return Dos::Finish(r, DosError::AccessDenied);
    if (at.path.Parts == at.drive->Current()) return Dos::Finish(r, DosError::RemoveCurrentDirectory);
    if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory), DosError::AccessDenied)) return Dos::Finish(r, *e);
    if (!at.slot || at.slot->Kind != HostKind::Directory) return Dos::Finish(r, DosError::PathNotFound);
    if (at.drive->Options().ReadOnly) return Dos::Finish(r, DosError::AccessDenied);
    std::string host_name = at.slot->Host;
    auto done = at.drive->fs().RemoveDirectory(at.drive->Root(), at.Host());
    if (!done.Ok()) return Dos::Finish(r, done.Error() == HostError::NotFound ? DosError::PathNotFound : DosError::AccessDenied);
    at.drive->Removed(at.host_dir, host_name);
    Dos::Finish(r, DosError::None);
}

// 3Bh: change current directory
void Files::ChangeDirectory(Regs& r) {
    auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Refuse);
    if (!located.Ok()) return Dos::Finish(r, located.Error());
    Located& at = located.Value();
    if (at.path.Device != DeviceKind::None) return Dos::Finish(r, DosError::PathNotFound);
    // DOS keeps a current directory of at most 63 characters after "C:\" (47h hands out 64
    // bytes with the NUL): a deeper one is refused, not cut.
    if (at.path.PathText().size() - 1 > MaxCurrentDirectory) return Dos::Finish(r, DosError::PathNotFound);
    if (!at.path.Parts.empty()) {
        if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Read, DiskArea::Directory), DosError::PathNotFound))
            return Dos::Finish(r, *e);
        if (!at.slot || at.slot->Kind != HostKind::Directory) return Dos::Finish(r, DosError::PathNotFound);
    }
    at.drive->Current() = at.path.Parts;
    drives_.Changed();
    Dos::Finish(r, DosError::None);
}

// 47h: get current directory
void Files::GetCurrentDirectory(Regs& r) {
    Memory& m = dos_.machine().memory;
    uint8_t index = r.DL() == 0 ? drives_.Default() : uint8_t(r.DL() - 1);
    Drive* drive = drives_.Get(index);
    if (!drive) return Dos::Fail(r, DosError::InvalidDrive);
    // Without drive and leading backslash: "" for the root, "DOS\UTIL" below it.
    std::string text;
    for (const std::string& part : drive->Current()) text += (text.empty() ? "" : "\\") + part;
    m.WriteString(FarPtr(r.DS, r.SI), text);  // at most 63 characters, as 3Bh keeps it
    r.AX = 0x0100;  // what MS-DOS leaves in AX
    Dos::Succeed(r);
}

// 41h: delete file
void Files::DeleteFile(Regs& r) {
    auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Allow);
    if (!located.Ok()) return Dos::Finish(r, located.Error());
    Located& at = located.Value();
    if (at.path.Device != DeviceKind::None || at.path.Parts.empty()) return Dos::Finish(r, DosError::AccessDenied);
    if (names::HasWildcards(at.path.Name())) return Dos::Finish(r, DosError::FileNotFound);
    if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory), DosError::AccessDenied)) return Dos::Finish(r, *e);
    if (!at.slot) return Dos::Finish(r, DosError::FileNotFound);
    if (at.slot->Kind == HostKind::Directory) return Dos::Finish(r, DosError::AccessDenied);
    std::string host = at.Host(), host_name = at.slot->Host;
    auto stat = at.drive->fs().Stat(at.drive->Root(), host);
    if (!stat.Ok()) {
        at.drive->ForgetTables();
        return Dos::Finish(r, DosError::FileNotFound);
    }
    if (!Offered(stat.Value())) return Dos::Finish(r, DosError::FileNotFound);
    if (at.drive->Options().ReadOnly || ReadOnly(*at.drive, host, stat.Value()))
        return Dos::Finish(r, DosError::AccessDenied);
    if (!at.drive->fs().Remove(at.drive->Root(), host).Ok()) return Dos::Finish(r, DosError::AccessDenied);
    at.drive->Resized(stat.Value().Size, 0);
    at.drive->Removed(at.host_dir, host_name);
    at.drive->ForgetAttributes(host);
    Dos::Finish(r, DosError::None);
}

// 56h: rename file
void Files::RenameFile(Regs& r) {
    auto from = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Allow);
    if (!from.Ok()) return Dos::Finish(r, from.Error());
    auto to = Locate(ReadName(FarPtr(r.ES, r.DI)), Wildcards::Allow);
    if (!to.Ok()) return Dos::Finish(r, to.Error());
    Located& a = from.Value();
    Located& b = to.Value();
    if (a.path.Drive != b.path.Drive) return Dos::Finish(r, DosError::NotSameDevice);
    if (a.path.Parts.empty() || b.path.Parts.empty() || a.path.Device != DeviceKind::None ||
        b.path.Device != DeviceKind::None)
        return Dos::Finish(r, DosError::AccessDenied);
    if (names::HasWildcards(a.path.Name()) || names::HasWildcards(b.path.Name())) return Dos::Finish(r, DosError::FileNotFound);
    if (auto e = FaultError(CheckAccess(a.path.Drive, DiskOp::Write, DiskArea::Directory), DosError::AccessDenied)) return Dos::Finish(r, *e);
    if (!a.slot) return Dos::Finish(r, DosError::FileNotFound);
    if (b.slot || a.drive->Options().ReadOnly) return Dos::Finish(r, DosError::AccessDenied);
    // A directory can be renamed where it is, not moved.
    if (a.slot->Kind == HostKind::Directory && a.host_dir != b.host_dir) return Dos::Finish(r, DosError::AccessDenied);
    std::string old_host = a.Host(), old_name = a.slot->Host;
    HostKind kind = a.slot->Kind;
    std::string new_name = names::DosToHost(b.path.Name());
    std::string new_host = Drive::Join(b.host_dir, new_name);
    if (auto stat = a.drive->fs().Stat(a.drive->Root(), old_host); stat.Ok() && !Offered(stat.Value()))
        return Dos::Finish(r, DosError::FileNotFound);
    auto done = a.drive->fs().Rename(a.drive->Root(), old_host, new_host);
    if (!done.Ok()) return Dos::Finish(r, done.Error() == HostError::NotFound ? DosError::FileNotFound : DosError::AccessDenied);
    a.drive->Removed(a.host_dir, old_name);
    a.drive->Added(b.host_dir, new_name, kind, Drive::Origin::Renamed);
    Dos::Finish(r, DosError::None);
}

// 43h: get or set file attributes
void Files::FileAttributes(Regs& r) {
    if (r.AL() > 1) return Dos::Finish(r, DosError::InvalidFunction);
    auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Allow);
    if (!located.Ok()) return Dos::Finish(r, located.Error());
    Located& at = located.Value();
    if (at.path.Device != DeviceKind::None || at.path.Parts.empty() || names::HasWildcards(at.path.Name()))
        return Dos::Finish(r, DosError::FileNotFound);
    bool set = r.AL() == 1;
    if (auto e = FaultError(CheckAccess(at.path.Drive, set ? DiskOp::Write : DiskOp::Read, DiskArea::Directory),
                            set ? DosError::AccessDenied : DosError::FileNotFound))
        return Dos::Finish(r, *e);
    if (!at.slot) return Dos::Finish(r, DosError::FileNotFound);
    std::string host = at.Host();
    auto stat = at.drive->fs().Stat(at.drive->Root(), host);
    if (!stat.Ok()) {
        at.drive->ForgetTables();
        return Dos::Finish(r, DosError::FileNotFound);
    }
    if (!Offered(stat.Value())) return Dos::Finish(r, DosError::FileNotFound);
    if (!set) {
        r.CX = Attributes(*at.drive, host, stat.Value());
        r.AX = r.CX;
        return Dos::Finish(r, DosError::None);
    }
    uint8_t wanted = uint8_t(r.CX);
    if ((r.CX & 0xFFC0) || (wanted & 0x18) || at.drive->Options().ReadOnly) return Dos::Finish(r, DosError::AccessDenied);
    if (at.slot->Kind == HostKind::Directory) wanted &= 0x06;
    else at.drive->fs().SetWritable(at.drive->Root(), host, (wanted & 0x01) == 0);
    StoreAttributes(*at.drive, host, wanted);
    Dos::Finish(r, DosError::None);
}

// 60h: canonical file name
void Files::CanonicalName(Regs& r) {
    Memory& m = dos_.machine().memory;
    auto canonical = drives_.Canonicalize(ReadName(FarPtr(r.DS, r.SI)), Wildcards::Allow);
    if (!canonical.Ok()) return Dos::Fail(r, DosError::PathNotFound);
    // A file of a drive on a folder another drive reaches too is named through the outer drive,
    // as DOS names a substituted drive's files: one file, one name.
    DosPath name = drives_.TrueName(std::move(canonical.Value()));
    char text[128];
    if (name.TextSize() >= sizeof text) return Dos::Fail(r, DosError::PathNotFound);
    size_t size = name.CopyText(text);
    text[size] = 0;
    m.WriteBlock(FarPtr(r.ES, r.DI), text, uint32_t(size + 1));
    Dos::Succeed(r);
}

}  // namespace pc::dos
