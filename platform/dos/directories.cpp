// The drive and name functions of INT 21h: default drive, free space, make, remove and change
// directory, current directory, delete, rename, attributes, and the canonical name (60h).

#include "platform/dos/files.h"

namespace pc::dos {

namespace {
constexpr size_t MaxCurrentDirectory = 63;

// What a directory-changing call does when INT 24h was answered.
std::optional<DosError> FaultError(FaultOutcome outcome) {
    switch (outcome) {
    case FaultOutcome::Fail: return DosError::FailOnInt24;
    case FaultOutcome::Ignore: return DosError::AccessDenied;
    default: return std::nullopt;
    }
}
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

void Files::RegisterDirectoryServices() {
    Memory& m = dos_.machine().memory;
    auto finish = [](Regs& r, DosError e) { e == DosError::None ? Dos::Succeed(r) : Dos::Fail(r, e); };

    dos_.Register(0x0E, [this](Regs& r) {  // Select default drive
        if (drives_.Get(r.DL())) drives_.SetDefault(r.DL());
        r.SetAL(Drives::LastDrive);
    });
    dos_.Register(0x19, [this](Regs& r) { r.SetAL(drives_.Default()); });  // Get default drive

    dos_.Register(0x36, [this](Regs& r) {  // Get free disk space
        uint8_t index = r.DL() == 0 ? drives_.Default() : uint8_t(r.DL() - 1);
        Drive* drive = drives_.Get(index);
        if (!drive) {
            r.AX = 0xFFFF;
            return;
        }
        // 512-byte sectors; clusters as large as needed to count the drive in 16 bits.
        uint64_t total = drive->Options().SizeLimit ? *drive->Options().SizeLimit : uint64_t(2047) << 20;
        // Free space is asked for rarely: the drive is walked afresh.
        if (drive->Options().SizeLimit) drive->ForgetUsedBytes();
        uint64_t used = drive->Options().SizeLimit ? drive->UsedBytes() : 0;
        uint16_t sectors = 1;
        while (total / (512u * sectors) > 0xFFF0 && sectors < 128) sectors = uint16_t(sectors * 2);
        uint64_t cluster = 512u * sectors;
        r.AX = sectors;
        r.CX = 512;
        r.DX = uint16_t(std::min<uint64_t>(total / cluster, 0xFFF0));
        r.BX = uint16_t(std::min<uint64_t>(used >= total ? 0 : (total - used) / cluster, 0xFFF0));
    });

    dos_.Register(0x39, [this, finish](Regs& r) {  // Make directory
        auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Refuse);
        if (auto* e = std::get_if<DosError>(&located)) return finish(r, *e);
        Located& at = std::get<Located>(located);
        if (at.path.Parts.empty() || at.path.Device != DeviceKind::None) return finish(r, DosError::AccessDenied);
        if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory))) return finish(r, *e);
        if (at.slot || at.drive->Options().ReadOnly) return finish(r, DosError::AccessDenied);
        std::string host = Drive::Join(at.host_dir, names::DosToHost(at.path.Name()));
        if (Failed(at.drive->fs().MakeDirectory(at.drive->Root(), host))) return finish(r, DosError::AccessDenied);
        at.drive->Added(at.host_dir, names::DosToHost(at.path.Name()), HostKind::Directory);
        finish(r, DosError::None);
    });

    dos_.Register(0x3A, [this, finish](Regs& r) {  // Remove directory
        auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Refuse);
        if (auto* e = std::get_if<DosError>(&located)) return finish(r, *e);
        Located& at = std::get<Located>(located);
        if (at.path.Parts.empty()) return finish(r, DosError::AccessDenied);
        if (at.path.Parts == at.drive->Current()) return finish(r, DosError::RemoveCurrentDirectory);
        if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory))) return finish(r, *e);
        if (!at.slot || at.slot->Kind != HostKind::Directory) return finish(r, DosError::PathNotFound);
        if (at.drive->Options().ReadOnly) return finish(r, DosError::AccessDenied);
        std::string host_name = at.slot->Host;
        auto done = at.drive->fs().RemoveDirectory(at.drive->Root(), at.Host());
        if (Failed(done)) return finish(r, ErrorOf(done) == HostError::NotFound ? DosError::PathNotFound : DosError::AccessDenied);
        at.drive->Removed(at.host_dir, host_name);
        finish(r, DosError::None);
    });

    dos_.Register(0x3B, [this, finish](Regs& r) {  // Change current directory
        auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Refuse);
        if (auto* e = std::get_if<DosError>(&located)) return finish(r, *e);
        Located& at = std::get<Located>(located);
        if (at.path.Device != DeviceKind::None) return finish(r, DosError::PathNotFound);
        // DOS keeps a current directory of at most 63 characters after "C:\" (47h hands out 64
        // bytes with the NUL): a deeper one is refused, not cut.
        if (at.path.PathText().size() - 1 > MaxCurrentDirectory) return finish(r, DosError::PathNotFound);
        if (!at.path.Parts.empty()) {
            switch (CheckAccess(at.path.Drive, DiskOp::Read, DiskArea::Directory)) {
            case FaultOutcome::Fail: return finish(r, DosError::FailOnInt24);
            case FaultOutcome::Ignore: return finish(r, DosError::PathNotFound);
            case FaultOutcome::Proceed: break;
            }
            if (!at.slot || at.slot->Kind != HostKind::Directory) return finish(r, DosError::PathNotFound);
        }
        at.drive->Current() = at.path.Parts;
        drives_.Changed();
        finish(r, DosError::None);
    });

    dos_.Register(0x47, [this, &m](Regs& r) {  // Get current directory
        uint8_t index = r.DL() == 0 ? drives_.Default() : uint8_t(r.DL() - 1);
        Drive* drive = drives_.Get(index);
        if (!drive) return Dos::Fail(r, DosError::InvalidDrive);
        // Without drive and leading backslash: "" for the root, "DOS\UTIL" below it.
        std::string text;
        for (const std::string& part : drive->Current()) text += (text.empty() ? "" : "\\") + part;
        m.WriteString(FarPtr(r.DS, r.SI), text);  // at most 63 characters, as 3Bh keeps it
        r.AX = 0x0100;  // what MS-DOS leaves in AX
        Dos::Succeed(r);
    });

    dos_.Register(0x41, [this, finish](Regs& r) {  // Delete file
        auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Allow);
        if (auto* e = std::get_if<DosError>(&located)) return finish(r, *e);
        Located& at = std::get<Located>(located);
        if (at.path.Device != DeviceKind::None || at.path.Parts.empty()) return finish(r, DosError::AccessDenied);
        if (names::HasWildcards(at.path.Name())) return finish(r, DosError::FileNotFound);
        if (auto e = FaultError(CheckAccess(at.path.Drive, DiskOp::Write, DiskArea::Directory))) return finish(r, *e);
        if (!at.slot) return finish(r, DosError::FileNotFound);
        if (at.slot->Kind == HostKind::Directory) return finish(r, DosError::AccessDenied);
        std::string host = at.Host(), host_name = at.slot->Host;
        auto stat = at.drive->fs().Stat(at.drive->Root(), host);
        if (Failed(stat)) {
            at.drive->ForgetTables();
            return finish(r, DosError::FileNotFound);
        }
        if (!Offered(std::get<HostStat>(stat))) return finish(r, DosError::FileNotFound);
        if (at.drive->Options().ReadOnly || ReadOnly(*at.drive, host, std::get<HostStat>(stat)))
            return finish(r, DosError::AccessDenied);
        if (Failed(at.drive->fs().Remove(at.drive->Root(), host))) return finish(r, DosError::AccessDenied);
        at.drive->Resized(std::get<HostStat>(stat).Size, 0);
        at.drive->Removed(at.host_dir, host_name);
        attributes_.erase(std::string(1, at.drive->Letter()) + ":" + host);
        finish(r, DosError::None);
    });

    dos_.Register(0x56, [this, finish](Regs& r) {  // Rename file
        auto from = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Allow);
        if (auto* e = std::get_if<DosError>(&from)) return finish(r, *e);
        auto to = Locate(ReadName(FarPtr(r.ES, r.DI)), Wildcards::Allow);
        if (auto* e = std::get_if<DosError>(&to)) return finish(r, *e);
        Located& a = std::get<Located>(from);
        Located& b = std::get<Located>(to);
        if (a.path.Drive != b.path.Drive) return finish(r, DosError::NotSameDevice);
        if (a.path.Parts.empty() || b.path.Parts.empty() || a.path.Device != DeviceKind::None ||
            b.path.Device != DeviceKind::None)
            return finish(r, DosError::AccessDenied);
        if (names::HasWildcards(a.path.Name()) || names::HasWildcards(b.path.Name())) return finish(r, DosError::FileNotFound);
        if (auto e = FaultError(CheckAccess(a.path.Drive, DiskOp::Write, DiskArea::Directory))) return finish(r, *e);
        if (!a.slot) return finish(r, DosError::FileNotFound);
        if (b.slot || a.drive->Options().ReadOnly) return finish(r, DosError::AccessDenied);
        // A directory can be renamed where it is, not moved.
        if (a.slot->Kind == HostKind::Directory && a.host_dir != b.host_dir) return finish(r, DosError::AccessDenied);
        std::string old_host = a.Host(), old_name = a.slot->Host;
        HostKind kind = a.slot->Kind;
        std::string new_name = names::DosToHost(b.path.Name());
        std::string new_host = Drive::Join(b.host_dir, new_name);
        if (auto stat = a.drive->fs().Stat(a.drive->Root(), old_host); !Failed(stat) && !Offered(std::get<HostStat>(stat)))
            return finish(r, DosError::FileNotFound);
        auto done = a.drive->fs().Rename(a.drive->Root(), old_host, new_host);
        if (Failed(done)) return finish(r, ErrorOf(done) == HostError::NotFound ? DosError::FileNotFound : DosError::AccessDenied);
        a.drive->Removed(a.host_dir, old_name);
        a.drive->Added(b.host_dir, new_name, kind, Drive::Origin::Renamed);
        finish(r, DosError::None);
    });

    dos_.Register(0x43, [this, finish](Regs& r) {  // Get or set file attributes
        if (r.AL() > 1) return finish(r, DosError::InvalidFunction);
        auto located = Locate(ReadName(FarPtr(r.DS, r.DX)), Wildcards::Allow);
        if (auto* e = std::get_if<DosError>(&located)) return finish(r, *e);
        Located& at = std::get<Located>(located);
        if (at.path.Device != DeviceKind::None || at.path.Parts.empty() || names::HasWildcards(at.path.Name()))
            return finish(r, DosError::FileNotFound);
        bool set = r.AL() == 1;
        switch (CheckAccess(at.path.Drive, set ? DiskOp::Write : DiskOp::Read, DiskArea::Directory)) {
        case FaultOutcome::Fail: return finish(r, DosError::FailOnInt24);
        case FaultOutcome::Ignore: return finish(r, set ? DosError::AccessDenied : DosError::FileNotFound);
        case FaultOutcome::Proceed: break;
        }
        if (!at.slot) return finish(r, DosError::FileNotFound);
        std::string host = at.Host();
        auto stat = at.drive->fs().Stat(at.drive->Root(), host);
        if (Failed(stat)) {
            at.drive->ForgetTables();
            return finish(r, DosError::FileNotFound);
        }
        if (!Offered(std::get<HostStat>(stat))) return finish(r, DosError::FileNotFound);
        if (!set) {
            r.CX = Attributes(*at.drive, host, std::get<HostStat>(stat));
            r.AX = r.CX;
            return finish(r, DosError::None);
        }
        uint8_t wanted = uint8_t(r.CX);
        if ((r.CX & 0xFFC0) || (wanted & 0x18) || at.drive->Options().ReadOnly) return finish(r, DosError::AccessDenied);
        if (at.slot->Kind == HostKind::Directory) wanted &= 0x06;
        else at.drive->fs().SetWritable(at.drive->Root(), host, (wanted & 0x01) == 0);
        StoreAttributes(*at.drive, host, wanted);
        finish(r, DosError::None);
    });

    dos_.Register(0x60, [this, &m](Regs& r) {  // Canonical file name
        auto canonical = drives_.Canonicalize(ReadName(FarPtr(r.DS, r.SI)), Wildcards::Allow);
        if (std::holds_alternative<DosError>(canonical)) return Dos::Fail(r, DosError::PathNotFound);
        m.WriteString(FarPtr(r.ES, r.DI), std::get<DosPath>(canonical).Text());
        Dos::Succeed(r);
    });
}

}  // namespace pc::dos
