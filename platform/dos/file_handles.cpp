// The handle functions of INT 21h: create, open, close, read, write, seek, duplicate, file date
// and time, create new, extended open. Devices (CON, AUX, PRN, NUL) are handles like files.

#include <algorithm>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "program_interface/layouts.h"

namespace pc::dos {

namespace {
constexpr uint32_t ChunkBytes = 0x10000;
}

uint32_t Files::DeviceWrite(DeviceKind device, const uint8_t* data, uint16_t size) {
    switch (device) {
    case DeviceKind::Con:
        dos_.console().CheckBreak();
        dos_.console().Write(std::string_view(reinterpret_cast<const char*>(data), size));
        return size;
    case DeviceKind::Prn:
        for (uint16_t i = 0; i < size; ++i) {
            Regs r;
            r.AX = data[i];  // INT 17h 00h: print the character in AL on printer DX
            r.DX = 0;
            dos_.machine().Raise(0x17, r);
            if (r.AH() & 0x29) return i;  // time-out, I/O error or out of paper: stop short
        }
        return size;
    default: return size;  // AUX has no port behind it; NUL takes everything
    }
}

DosResult<uint32_t> Files::WriteBytes(int sft, const uint8_t* data, uint16_t size) {
    OpenFile& f = sft_[size_t(sft)];
    if (f.Device != DeviceKind::None) return DeviceWrite(f.Device, data, size);
    if (f.Access() == 0) return DosError::AccessDenied;
    Drive& drive = *drives_.Get(f.DriveIndex);
    switch (CheckFileAccess(f, DiskOp::Write, DiskArea::Data)) {
    case FaultOutcome::Fail: return DosError::FailOnInt24;
    case FaultOutcome::Ignore: return uint32_t(size);
    case FaultOutcome::Proceed: break;
    }
    // The file's size matters only to a drive that counts its bytes: elsewhere a write is the
    // host's write alone.
    uint64_t file_size = 0;
    if (drive.CountsUsedBytes()) {
        auto known = HostSize(sft);
        if (!known) return DosError::AccessDenied;
        file_size = *known;
    }
    uint64_t end = uint64_t(f.Position) + size;
    uint32_t room = size;
    if (drive.Options().SizeLimit) {
        // A full drive takes what fits and reports the short count, as DOS does on a full disk.
        // The running figure is checked against the host before a write is cut short by it.
        uint64_t limit = *drive.Options().SizeLimit;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) drive.ForgetUsedBytes();
            uint64_t used = drive.UsedBytes();
            uint64_t free = limit > used ? limit - used : 0;
            uint64_t reach = file_size + free;
            uint64_t new_end = std::max(end, file_size);
            room = size;
            if (new_end - file_size > free) room = uint32_t(reach > f.Position ? std::min<uint64_t>(size, reach - f.Position) : 0);
            if (room == size || (size == 0 && f.Position <= reach)) break;
        }
    }
    f.Dirty = true;
    if (size == 0) {
        // A write of no bytes sets the file's length to the position.
        uint64_t target = f.Position;
        if (drive.Options().SizeLimit && target > file_size) {
            uint64_t used = drive.UsedBytes();
            uint64_t limit = *drive.Options().SizeLimit;
            target = std::min<uint64_t>(target, file_size + (limit > used ? limit - used : 0));
        }
        ++write_count_;
        f.Size.reset();
        if (!drive.fs().Resize(f.Host, target).Ok()) return DosError::AccessDenied;
        drive.Resized(file_size, target);
        f.Size = target;
        return uint32_t(0);
    }
    // Nothing goes past the largest size DOS can express.
    room = uint32_t(std::min<uint64_t>(room, LargestFileSize - f.Position));
    if (room == 0) return uint32_t(0);
    ++write_count_;
    f.Size.reset();
    auto written = drive.fs().WriteAt(f.Host, f.Position, data, room);
    if (!written.Ok()) return uint32_t(0);  // the host's disk is full or failed: a short write
    drive.Resized(file_size, std::max<uint64_t>(file_size, uint64_t(f.Position) + written.Value()));
    if (drive.CountsUsedBytes()) f.Size = std::max<uint64_t>(file_size, uint64_t(f.Position) + written.Value());
    f.Position += written.Value();
    return written.Value();
}

std::optional<uint64_t> Files::HostSize(int sft) {
    OpenFile& f = sft_[size_t(sft)];
    bool shared = false;
    for (size_t i = 0; i < sft_.size() && !shared; ++i)
        shared = int(i) != sft && sft_[i].Refs > 0 && sft_[i].Host >= 0 && sft_[i].HostDevice == f.HostDevice &&
                 sft_[i].HostInode == f.HostInode;
    if (f.Size && !shared) return f.Size;
    auto stat = drives_.Get(f.DriveIndex)->fs().StatFile(f.Host);
    if (!stat.Ok()) return std::nullopt;
    f.Size = stat.Value().Size;
    return f.Size;
}

DosResult<uint32_t> Files::Write(int sft, FarPtr from, uint16_t size) {
    std::vector<uint8_t> data(size);
    dos_.machine().memory.ReadBlock(from, data.data(), size);
    return WriteBytes(sft, data.data(), size);
}

DosResult<uint32_t> Files::Read(int sft, FarPtr to, uint16_t size) {
    OpenFile& f = sft_[size_t(sft)];
    Memory& m = dos_.machine().memory;
    if (f.Device == DeviceKind::Con) return uint32_t(dos_.console().ReadCooked(to, size));
    if (f.Device != DeviceKind::None) return uint32_t(0);  // AUX and NUL: at the end at once
    if (f.Access() == 1) return DosError::AccessDenied;
    Drive& drive = *drives_.Get(f.DriveIndex);
    if (CheckFileAccess(f, DiskOp::Read, DiskArea::Data) == FaultOutcome::Fail)
        return DosError::FailOnInt24;
    // At the end already: the last read came up short here and nothing was written since.
    if (f.EndAt == f.Position && f.EndWriteCount == write_count_) return uint32_t(0);
    // A file of 4 GiB or more ends, for DOS, at the largest size it can express.
    uint16_t wanted = uint16_t(std::min<uint64_t>(size, LargestFileSize - f.Position));
    std::vector<uint8_t> data(wanted);
    auto read = drive.fs().ReadAt(f.Host, f.Position, data.data(), wanted);
    if (!read.Ok()) return DosError::AccessDenied;
    uint32_t n = read.Value();
    m.WriteBlock(to, data.data(), n);
    f.Position += n;
    if (n < size) {
        f.EndAt = f.Position;
        f.EndWriteCount = write_count_;
    }
    return n;
}

DosResult<void> Files::Close(uint16_t handle) {
    auto sft = SftOfHandle(handle);
    if (!sft) return DosError::InvalidHandle;
    auto released = Release(*sft, FaultChecks::Made);
    // A close that failed on a fault keeps the handle, so that it can be tried again.
    if (!released.Ok()) return released;
    Memory& m = dos_.machine().memory;
    FarPtr table = m.ReadFar(FarPtr(dos_.CurrentPsp(), offsetof(Psp, HandleTablePointer)));
    m.Write8(table + handle, 0xFF);
    return {};
}

void Files::WriteHandle(uint16_t handle, std::string_view bytes) {
    auto sft = SftOfHandle(handle);
    if (!sft) return;
    for (size_t done = 0; done < bytes.size(); done += ChunkBytes - 1) {
        size_t n = std::min<size_t>(bytes.size() - done, ChunkBytes - 1);
        WriteBytes(*sft, reinterpret_cast<const uint8_t*>(bytes.data() + done), uint16_t(n));
    }
}

// The adapter from an open to the registers: a new handle in AX, or the error.
bool Files::FinishOpen(Regs& r, const DosResult<OpenedFile>& opened) {
    if (!opened.Ok()) {
        Dos::Fail(r, opened.Error());
        return false;
    }
    int sft = opened.Value().Sft;
    auto handle = AllocateHandle(sft);
    if (!handle) {
        Release(sft, FaultChecks::Quiet);
        Dos::Fail(r, DosError::TooManyOpenFiles);
        return false;
    }
    r.AX = *handle;
    Dos::Succeed(r);
    return true;
}

// 3Ch: create or truncate file
void Files::CreateOrTruncate(Regs& r) {
    FinishOpen(r, Open(ReadName(FarPtr(r.DS, r.DX)), 2, IfExists::Replace, IfMissing::Create, uint8_t(r.CX)));
}

// 3Dh: open file
void Files::OpenExisting(Regs& r) {
    FinishOpen(r, Open(ReadName(FarPtr(r.DS, r.DX)), r.AL(), IfExists::Open, IfMissing::Fail, 0));
}

// 5Bh: create new file
void Files::CreateNew(Regs& r) {
    FinishOpen(r, Open(ReadName(FarPtr(r.DS, r.DX)), 2, IfExists::Fail, IfMissing::Create, uint8_t(r.CX)));
}

// 6Ch: extended open or create
void Files::ExtendedOpen(Regs& r) {
    uint8_t exists = r.DL() & 0x0F, missing = r.DL() >> 4;
    if (r.AL() != 0 || exists > 2 || missing > 1 || (exists == 0 && missing == 0)) {
        Dos::Fail(r, DosError::InvalidFunction);
        return;
    }
    IfExists if_exists = exists == 0 ? IfExists::Fail : exists == 1 ? IfExists::Open : IfExists::Replace;
    auto opened = Open(ReadName(FarPtr(r.DS, r.SI)), uint8_t(r.BL() & 0x87), if_exists,
                       missing ? IfMissing::Create : IfMissing::Fail, uint8_t(r.CX));
    // An existing file with "fail if it exists" and no create: DOS reports it as present.
    if (FinishOpen(r, opened)) r.CX = uint16_t(opened.Value().Action);
}

// 3Eh: close file
void Files::CloseHandle(Regs& r) { Dos::Finish(r, Close(r.BX)); }

// 3Fh: read from file or device
void Files::ReadFromHandle(Regs& r) {
    auto sft = SftOfHandle(r.BX);
    if (!sft) return Dos::Fail(r, DosError::InvalidHandle);
    auto n = Read(*sft, FarPtr(r.DS, r.DX), r.CX);
    if (!n.Ok()) return Dos::Fail(r, n.Error());
    r.AX = uint16_t(n.Value());
    Dos::Succeed(r);
}

// 40h: write to file or device
void Files::WriteToHandle(Regs& r) {
    auto sft = SftOfHandle(r.BX);
    if (!sft) return Dos::Fail(r, DosError::InvalidHandle);
    auto n = Write(*sft, FarPtr(r.DS, r.DX), r.CX);
    if (!n.Ok()) return Dos::Fail(r, n.Error());
    r.AX = uint16_t(n.Value());
    Dos::Succeed(r);
}

// 42h: move file pointer
void Files::MovePointer(Regs& r) {
    auto sft = SftOfHandle(r.BX);
    if (!sft) return Dos::Fail(r, DosError::InvalidHandle);
    OpenFile& f = sft_[size_t(*sft)];
    uint32_t offset = (uint32_t(r.CX) << 16) | r.DX;
    uint32_t base = 0;
    switch (r.AL()) {
    case 0: break;
    case 1: base = f.Position; break;
    case 2:
        if (f.Host >= 0) {
            auto stat = drives_.Get(f.DriveIndex)->fs().StatFile(f.Host);
            base = !stat.Ok() ? 0 : uint32_t(std::min<uint64_t>(stat.Value().Size, LargestFileSize));
        }
        break;
    default: return Dos::Fail(r, DosError::InvalidFunction);
    }
    // The offset is signed; DOS keeps whatever position the sum gives, modulo 2^32.
    if (f.Device == DeviceKind::None) f.Position = base + offset;
    r.DX = uint16_t(f.Position >> 16);
    r.AX = uint16_t(f.Position);
    Dos::Succeed(r);
}

// 45h: duplicate handle
void Files::DuplicateHandle(Regs& r) {
    auto sft = SftOfHandle(r.BX);
    if (!sft) return Dos::Fail(r, DosError::InvalidHandle);
    auto handle = AllocateHandle(*sft);
    if (!handle) return Dos::Fail(r, DosError::TooManyOpenFiles);
    ++sft_[size_t(*sft)].Refs;
    r.AX = *handle;
    Dos::Succeed(r);
}

// 46h: force duplicate handle
void Files::ForceDuplicate(Regs& r) {
    auto sft = SftOfHandle(r.BX);
    Memory& m = dos_.machine().memory;
    uint16_t psp = dos_.CurrentPsp();
    if (!sft || r.CX >= m.Read16(FarPtr(psp, offsetof(Psp, HandleCount)))) return Dos::Fail(r, DosError::InvalidHandle);
    if (r.CX == r.BX) return Dos::Succeed(r);
    if (SftOfHandle(r.CX)) {
        auto closed = Close(r.CX);
        if (!closed.Ok()) return Dos::Fail(r, closed.Error());
    }
    FarPtr table = m.ReadFar(FarPtr(psp, offsetof(Psp, HandleTablePointer)));
    m.Write8(table + r.CX, uint8_t(*sft));
    ++sft_[size_t(*sft)].Refs;
    Dos::Succeed(r);
}

// 44h, AL 00h: the device information word of a handle. A device has bit 7 set, with its
// kind in the low bits (CON: standard input and output, NUL: the null device); a file has the
// drive in bits 0-5 and bit 6 set while it has not been written.
// 44h, AL 08h: whether drive BL (0 = default, 1 = A:) takes removable media: AX 0 for a
// diskette drive, 1 for a fixed disk.
void Files::IoControl(Regs& r) {
    if (r.AL() == 0x08) {
        const Drive* drive = drives_.Get(r.BL() == 0 ? drives_.Default() : uint8_t(r.BL() - 1));
        if (!drive) return Dos::Fail(r, DosError::InvalidDrive);
        r.AX = drive->Options().Removable ? 0 : 1;
        return Dos::Succeed(r);
    }
    if (r.AL() != 0) return Dos::Fail(r, DosError::InvalidFunction);
    auto sft = SftOfHandle(r.BX);
    if (!sft) return Dos::Fail(r, DosError::InvalidHandle);
    const OpenFile& f = sft_[size_t(*sft)];
    uint16_t info = 0;
    switch (f.Device) {
    case DeviceKind::None: info = uint16_t((f.DriveIndex & 0x3F) | (f.Dirty ? 0 : 0x40)); break;
    case DeviceKind::Con: info = 0x80D3; break;
    case DeviceKind::Nul: info = 0x80C4; break;
    default: info = 0x80C0; break;
    }
    r.DX = info;
    r.AX = info;
    Dos::Succeed(r);
}

// 57h: get or set file date and time
void Files::FileDateTime(Regs& r) {
    auto sft = SftOfHandle(r.BX);
    if (!sft) return Dos::Fail(r, DosError::InvalidHandle);
    OpenFile& f = sft_[size_t(*sft)];
    if (r.AL() == 1) {
        // Kept with the open file and written to the directory entry when it is closed.
        if (f.Device == DeviceKind::None) {
            f.Stamp = ToHostTime(r.DX, r.CX);
            f.Dirty = true;
        }
        return Dos::Succeed(r);
    }
    if (r.AL() != 0) return Dos::Fail(r, DosError::InvalidFunction);
    std::time_t t = Now();
    if (f.Stamp) t = *f.Stamp;
    else if (f.Host >= 0) {
        auto stat = drives_.Get(f.DriveIndex)->fs().StatFile(f.Host);
        if (stat.Ok()) t = stat.Value().ModifiedSeconds;
    }
    uint16_t date, time;
    FromHostTime(t, date, time);
    r.CX = time;
    r.DX = date;
    Dos::Succeed(r);
}

}  // namespace pc::dos
