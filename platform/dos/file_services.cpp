// The core of the file services: locating a DOS name on a drive, the open and create paths that
// every opening call shares, the system file table and the handle tables, attributes and file
// times, and the process hooks.

#include <cstdio>
#include <cstring>

#include "platform/dos/files.h"
#include "platform/dos/processes.h"
#include "program_interface/layouts.h"

namespace pc::dos {

namespace {
constexpr size_t SftSize = 100;
constexpr uint8_t Unused = 0xFF;
// Attribute bits kept outside the host's permissions.
constexpr uint8_t KeptAttributes = file_attribute::Hidden | file_attribute::System | file_attribute::Archive;
constexpr uint32_t ProgramFileLimit = 0x100000;
}  // namespace

Files::Files(Dos& dos) : dos_(dos), sft_(SftSize) {}

Files::~Files() {
    for (OpenFile& f : sft_)
        if (f.Refs > 0 && f.Host >= 0)
            if (Drive* d = drives_.Get(f.DriveIndex)) d->fs().Close(f.Host);
}

void Files::Install() {
    Memory& m = dos_.machine().memory;
    // A block device header for all drives and the CON character device header, as the
    // kernel's driver chain would hold them: next, attributes, strategy, interrupt, name/units.
    FarPtr disk(KernelDataSegment, files_data::DiskDeviceHeader);
    m.WriteFar(disk, FarPtr(KernelDataSegment, files_data::ConDeviceHeader));
    m.Write16(disk + 4, 0x0842);  // removable media, open/close, 32-bit sectors
    m.Write16(disk + 6, 0x0010);
    m.Write16(disk + 8, 0x0018);
    m.Write8(disk + 10, Drives::LastDrive);
    FarPtr con(KernelDataSegment, files_data::ConDeviceHeader);
    m.WriteFar(con, FarPtr(0xFFFF, 0xFFFF));
    m.Write16(con + 4, 0x8013);  // character device, standard input and output
    m.Write16(con + 6, 0x0010);
    m.Write16(con + 8, 0x0018);
    m.WriteBlock(con + 10, "CON     ", 8);

}

// Longer than DOS's 128-byte name buffer is read whole, so that the name is refused, not cut.
NameText Files::ReadName(FarPtr at) {
    NameText name;
    name.Size = dos_.machine().memory.ReadText(at, name.Text, sizeof name.Text);
    return name;
}

FarPtr Files::Dta() { return dos_.processes().Dta(dos_.CurrentPsp()); }

DosResult<Files::Located> Files::Locate(std::string_view name, Wildcards wildcards) {
    auto canonical = drives_.Canonicalize(name, wildcards);
    if (!canonical.Ok()) return canonical.Error() == DosError::InvalidDrive ? DosError::PathNotFound : canonical.Error();
    Located at;
    at.path = std::move(canonical.Value());
    at.drive = drives_.Get(at.path.Drive);
    if (at.path.Device != DeviceKind::None || at.path.Parts.empty()) return at;
    auto dir = at.drive->ResolveDirectory(at.path.Parts, at.path.Parts.size() - 1);
    if (!dir) return DosError::PathNotFound;
    at.host_dir = std::move(*dir);
    if (!names::HasWildcards(at.path.Name()))
        if (const DirSlot* slot = at.drive->Lookup(at.host_dir, at.path.Name())) at.slot = *slot;
    return at;
}

bool Files::OpenForReading(uint64_t device, uint64_t inode) const {
    if (device == 0 && inode == 0) return false;
    for (const OpenFile& f : sft_)
        if (f.Refs > 0 && f.Host >= 0 && f.Access() != 1 && f.HostDevice == device && f.HostInode == inode) return true;
    return false;
}

int Files::AllocateSft() {
    for (size_t i = 0; i < sft_.size(); ++i)
        if (sft_[i].Refs == 0) {
            sft_[i] = OpenFile{};
            return int(i);
        }
    return -1;
}

std::optional<int> Files::SftOfHandle(uint16_t handle) {
    Memory& m = dos_.machine().memory;
    uint16_t psp = dos_.CurrentPsp();
    uint16_t count = m.Read16(FarPtr(psp, offsetof(Psp, HandleCount)));
    if (handle >= count) return std::nullopt;
    FarPtr table = m.ReadFar(FarPtr(psp, offsetof(Psp, HandleTablePointer)));
    uint8_t index = m.Read8(table + handle);
    if (index == Unused || index >= sft_.size() || sft_[index].Refs == 0) return std::nullopt;
    return index;
}

std::optional<uint16_t> Files::AllocateHandle(int sft) {
    Memory& m = dos_.machine().memory;
    uint16_t psp = dos_.CurrentPsp();
    uint16_t count = m.Read16(FarPtr(psp, offsetof(Psp, HandleCount)));
    FarPtr table = m.ReadFar(FarPtr(psp, offsetof(Psp, HandleTablePointer)));
    for (uint16_t h = 0; h < count; ++h) {
        if (m.Read8(table + h) == Unused) {
            m.Write8(table + h, uint8_t(sft));
            return h;
        }
    }
    return std::nullopt;
}

std::time_t Files::Now() const {
    DateTime now = dos_.machine().clock.Now();
    std::tm tm{};
    tm.tm_year = now.Year - 1900;
    tm.tm_mon = now.Month - 1;
    tm.tm_mday = now.Day;
    tm.tm_hour = now.Hour;
    tm.tm_min = now.Minute;
    tm.tm_sec = now.Second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::time_t Files::ToHostTime(uint16_t date, uint16_t time) const {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void Files::FromHostTime(std::time_t t, uint16_t& date, uint16_t& time) {
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) {  // DOS dates begin in 1980
        date = (0 << 9) | (1 << 5) | 1;
        time = 0;
        return;
    }
    if (year > 2107) year = 2107;
    date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

uint8_t Files::Attributes(Drive& drive, const std::string& host, const HostStat& stat) {
    // A file the host made counts as not yet backed up.
    uint8_t kept = drive.KeptAttributes(host).value_or(stat.Kind == HostKind::Directory ? 0 : file_attribute::Archive);
    uint8_t attributes = uint8_t(kept & KeptAttributes);
    if (stat.Kind == HostKind::Directory) attributes |= file_attribute::Directory;
    else if (!stat.Writable) attributes |= file_attribute::ReadOnly;
    return attributes;
}

void Files::StoreAttributes(Drive& drive, const std::string& host, uint8_t attributes) {
    drive.KeepAttributes(host, uint8_t(attributes & KeptAttributes));
}

DosResult<Files::OpenedFile> Files::Open(std::string_view name, uint8_t mode, IfExists if_exists, IfMissing if_missing,
                                          uint8_t attributes, Attempt attempt) {
    bool creating = if_missing == IfMissing::Create || if_exists == IfExists::Replace;
    if ((mode & 0x07) > 2) return DosError::InvalidAccess;
    auto located = Locate(name, Wildcards::Allow);
    if (!located.Ok()) return located.Error();
    Located at = std::move(located.Value());

    if (at.path.Device != DeviceKind::None) return OpenDevice(at.path.Device, creating ? uint8_t(2) : mode);
    if (at.path.Parts.empty()) return DosError::AccessDenied;
    if (names::HasWildcards(at.path.Name()))
        return creating ? DosError::PathNotFound : DosError::FileNotFound;

    Drive& drive = *at.drive;
    if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Read, DiskArea::Directory),
                            creating ? DosError::AccessDenied : DosError::FileNotFound))
        return *e;
    auto planned = at.slot ? PlanExisting(at, mode, if_exists, creating) : PlanCreate(at, if_missing);
    if (!planned.Ok()) return planned.Error();
    const OpenPlan& plan = planned.Value();
    auto file = drive.fs().Open(drive.Root(), plan.Host, plan.How);
    if (!file.Ok()) {
        if (file.Error() == HostError::NotFound) {
            // The host took the file away or renamed it since DOS listed the directory: list
            // again and look once more.
            drive.ForgetTables();
            if (attempt == Attempt::First)
                return Open(name, mode, if_exists, if_missing, attributes, Attempt::Relisted);
        }
        return HostOpenError(file.Error());
    }
    int fd = file.Value();
    auto identity = CheckOpened(drive, fd, at.path, plan, creating);
    if (!identity.Ok()) return identity.Error();
    if (plan.Action == OpenAction::Created) MarkCreated(drive, at, plan.Host, attributes);
    return FillSft(fd, at, plan, identity.Value(), mode);
}

DosResult<Files::OpenedFile> Files::OpenDevice(DeviceKind device, uint8_t mode) {
    int sft = AllocateSft();
    if (sft < 0) return DosError::TooManyOpenFiles;
    sft_[size_t(sft)].Device = device;
    sft_[size_t(sft)].Mode = mode;
    sft_[size_t(sft)].Refs = 1;
    return OpenedFile{sft, OpenAction::Opened};
}

DosResult<Files::OpenPlan> Files::PlanExisting(const Located& at, uint8_t mode, IfExists if_exists, bool creating) {
    if (at.slot->Kind == HostKind::Directory) return DosError::AccessDenied;
    if (if_exists == IfExists::Fail) return DosError::FileExists;
    Drive& drive = *at.drive;
    OpenPlan plan;
    plan.How.Access = HostAccess(mode & 0x07);
    plan.Host = at.Host();
    // Only a writer needs the attributes: reading opens straight away.
    bool writes = plan.How.Access != HostAccess::Read || if_exists == IfExists::Replace;
    if (writes) {
        auto stat = drive.fs().Stat(drive.Root(), plan.Host);
        if (!stat.Ok()) {
            drive.ForgetTables();
            return creating ? DosError::PathNotFound : DosError::FileNotFound;
        }
        if (drive.Options().ReadOnly || ReadOnly(drive, plan.Host, stat.Value())) return DosError::AccessDenied;
    }
    if (if_exists == IfExists::Replace) {
        if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory), DosError::AccessDenied))
            return *e;
        // Emptied only once the file opened is known not to be open for reading elsewhere.
        plan.How.Access = HostAccess::ReadWrite;
        plan.Action = OpenAction::Replaced;
    }
    return plan;
}

DosResult<Files::OpenPlan> Files::PlanCreate(const Located& at, IfMissing if_missing) {
    if (if_missing == IfMissing::Fail) return DosError::FileNotFound;
    if (at.drive->Options().ReadOnly) return DosError::AccessDenied;
    if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory), DosError::AccessDenied))
        return *e;
    OpenPlan plan;
    // DOS makes the file under its own upper-case 8.3 name, spelt in UTF-8.
    plan.Host = Drive::Join(at.host_dir, names::DosToHost(at.path.Name()));
    plan.How.Access = HostAccess::ReadWrite;
    plan.How.Create = true;
    plan.How.Exclusive = true;
    plan.Action = OpenAction::Created;
    return plan;
}

DosError Files::HostOpenError(HostError error) {
    switch (error) {
    case HostError::NotFound: return DosError::FileNotFound;
    case HostError::NotDirectory: return DosError::PathNotFound;
    default: return DosError::AccessDenied;  // a name the host keeps for itself
    }
}

DosResult<HostStat> Files::CheckOpened(Drive& drive, int fd, const DosPath& path, const OpenPlan& plan, bool creating) {
    auto opened_stat = drive.fs().StatFile(fd);
    HostStat identity = !opened_stat.Ok() ? HostStat{} : opened_stat.Value();
    DosResult<void> checked;
    if (!Offered(identity)) {
        checked = Fail(creating ? DosError::AccessDenied : DosError::FileNotFound);
    } else if (plan.Action == OpenAction::Replaced) {
        checked = opened_stat.Ok() ? Truncate(drive, fd, identity) : DosResult<void>(DosError::AccessDenied);
    } else if (plan.Action == OpenAction::Opened && plan.How.Access != HostAccess::Read &&
               (identity.Device != 0 || identity.Inode != 0) && ReadThroughOtherName(path, identity)) {
        // Nor is it written through another name while one reads it: what is written would
        // come back to the reader, as in a copy that appends a file to itself.
        checked = Fail(DosError::SharingViolation);
    }
    if (!checked.Ok()) {
        drive.fs().Close(fd);
        return checked.Error();
    }
    return identity;
}

DosResult<void> Files::Truncate(Drive& drive, int fd, const HostStat& identity) {
    // Another handle reads this file, perhaps under another name (a link, or a drive mapped on an
    // overlapping folder): emptying it would destroy what is being read, as a copy of a file onto
    // itself would.
    if (OpenForReading(identity.Device, identity.Inode)) return DosError::SharingViolation;
    if (!drive.fs().Resize(fd, 0).Ok()) return DosError::AccessDenied;
    drive.Resized(identity.Size, 0);
    return {};
}

bool Files::ReadThroughOtherName(const DosPath& path, const HostStat& identity) const {
    std::string path_text = path.PathText();
    for (const OpenFile& f : sft_) {
        if (f.Refs == 0 || f.Host < 0 || f.Access() == 1) continue;
        if (f.HostDevice != identity.Device || f.HostInode != identity.Inode) continue;
        if (f.DriveIndex == path.Drive && f.PathText == path_text) continue;
        return true;
    }
    return false;
}

void Files::MarkCreated(Drive& drive, const Located& at, const std::string& host, uint8_t attributes) {
    drive.Added(at.host_dir, names::DosToHost(at.path.Name()), HostKind::File);
    if (attributes & file_attribute::ReadOnly) drive.fs().SetWritable(drive.Root(), host, false);
    if (attributes & (file_attribute::Hidden | file_attribute::System))
        StoreAttributes(drive, host, uint8_t(attributes | file_attribute::Archive));
}

DosResult<Files::OpenedFile> Files::FillSft(int fd, const Located& at, const OpenPlan& plan, const HostStat& identity,
                                             uint8_t mode) {
    int sft = AllocateSft();
    if (sft < 0) {
        at.drive->fs().Close(fd);
        return DosError::TooManyOpenFiles;
    }
    OpenFile& f = sft_[size_t(sft)];
    f.Refs = 1;
    f.Host = fd;
    f.HostDevice = identity.Device;
    f.HostInode = identity.Inode;
    f.DriveIndex = at.path.Drive;
    f.Medium = drives_.Medium(at.path.Drive);
    f.HostPath = plan.Host;
    f.HostDir = at.host_dir;
    f.PathText = at.path.PathText();
    f.Mode = plan.Action == OpenAction::Opened ? mode : uint8_t((mode & 0x80) | 2);
    f.Dirty = plan.Action != OpenAction::Opened;
    return OpenedFile{sft, plan.Action};
}

DosResult<void> Files::Release(int sft, FaultChecks checks) {
    OpenFile& f = sft_[size_t(sft)];
    if (f.Refs > 1) {
        --f.Refs;
        return {};
    }
    if (f.Host >= 0) {
        Drive* drive = drives_.Get(f.DriveIndex);
        if (drive && f.Dirty) {
            FaultOutcome outcome = checks == FaultChecks::Quiet ? FaultOutcome::Proceed
                                         : CheckAccess(f.DriveIndex, DiskOp::Write, DiskArea::Directory);
            if (outcome == FaultOutcome::Fail) return DosError::FailOnInt24;
            // The directory entry gets the date and time of the last change: the PC's clock.
            if (outcome == FaultOutcome::Proceed) drive->fs().SetModified(f.Host, f.Stamp ? *f.Stamp : Now());
        }
        if (drive) drive->fs().Close(f.Host);
    }
    f = OpenFile{};
    return {};
}

DosResult<ProgramFiles::Found> Files::ReadProgramFile(const std::string& dos_path) {
    auto opened = Open(dos_path, 0, IfExists::Open, IfMissing::Fail, 0);
    if (!opened.Ok()) return opened.Error();
    int sft = opened.Value().Sft;
    OpenFile& f = sft_[size_t(sft)];
    if (f.Device != DeviceKind::None) {
        Release(sft, FaultChecks::Quiet);
        return DosError::FileNotFound;
    }
    Drive& drive = *drives_.Get(f.DriveIndex);
    Found found;
    found.CanonicalPath = std::string(1, drive.Letter()) + ":" + f.PathText;
    switch (CheckAccess(f.DriveIndex, DiskOp::Read, DiskArea::Data, &f.PathText)) {
    case FaultOutcome::Fail:
        Release(sft, FaultChecks::Quiet);
        return DosError::FailOnInt24;
    default: break;
    }
    auto stat = drive.fs().StatFile(f.Host);
    uint64_t size = !stat.Ok() ? 0 : stat.Value().Size;
    found.Bytes.resize(size_t(std::min<uint64_t>(size, ProgramFileLimit)));
    auto read = drive.fs().ReadAt(f.Host, 0, found.Bytes.data(), uint32_t(found.Bytes.size()));
    Release(sft, FaultChecks::Quiet);
    if (!read.Ok()) return DosError::AccessDenied;
    found.Bytes.resize(read.Value());
    return found;
}

void Files::ProcessStarted(uint16_t psp, uint16_t parent_psp) {
    Memory& m = dos_.machine().memory;
    FarPtr table = m.ReadFar(FarPtr(psp, offsetof(Psp, HandleTablePointer)));
    uint16_t count = m.Read16(FarPtr(psp, offsetof(Psp, HandleCount)));
    if (psp == parent_psp) {
        // DOS's own process: standard input, output and error on CON, then AUX and PRN.
        const DeviceKind standard[] = {DeviceKind::Con, DeviceKind::Aux, DeviceKind::Prn};
        int sfts[3];
        for (int i = 0; i < 3; ++i) {
            sfts[i] = AllocateSft();
            sft_[size_t(sfts[i])].Device = standard[i];
            sft_[size_t(sfts[i])].Mode = 2;
            sft_[size_t(sfts[i])].Refs = i == 0 ? 3 : 1;
        }
        const int handles[5] = {sfts[0], sfts[0], sfts[0], sfts[1], sfts[2]};
        for (uint16_t h = 0; h < 5 && h < count; ++h) m.Write8(table + h, uint8_t(handles[h]));
        return;
    }
    // A child inherits every handle not opened as private, sharing the parent's file entry.
    FarPtr parent_table = m.ReadFar(FarPtr(parent_psp, offsetof(Psp, HandleTablePointer)));
    uint16_t parent_count = m.Read16(FarPtr(parent_psp, offsetof(Psp, HandleCount)));
    for (uint16_t h = 0; h < count; ++h) {
        uint8_t index = h < parent_count ? m.Read8(parent_table + h) : Unused;
        if (index != Unused && (index >= sft_.size() || sft_[index].Refs == 0 || (sft_[index].Mode & 0x80)))
            index = Unused;
        m.Write8(table + h, index);
        if (index != Unused) ++sft_[index].Refs;
    }
}

void Files::ProcessEnded(uint16_t psp, bool resident) {
    if (resident) return;
    Memory& m = dos_.machine().memory;
    FarPtr table = m.ReadFar(FarPtr(psp, offsetof(Psp, HandleTablePointer)));
    uint16_t count = m.Read16(FarPtr(psp, offsetof(Psp, HandleCount)));
    for (uint16_t h = 0; h < count; ++h) {
        uint8_t index = m.Read8(table + h);
        if (index != Unused && index < sft_.size() && sft_[index].Refs > 0) Release(index, FaultChecks::Quiet);
        m.Write8(table + h, Unused);
    }
    for (size_t i = 0; i < sft_.size(); ++i)
        if (sft_[i].Refs > 0 && sft_[i].FcbOwner == psp) Release(int(i), FaultChecks::Quiet);
}

}  // namespace pc::dos
