#pragma once
// The DOS file services: drives and current directories, names (60h), handles and the system
// file table, FCB open/create/close, search (4Eh/4Fh) and the critical errors of drive faults
// (INT 24h). Its INT 21h functions are members listed in the kernel's service table; it reads
// program files for exec and keeps each process's handle table (the JFT in its PSP). Host access
// goes only through the drives' HostFs.

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "program_interface/layouts.h"

namespace pc::dos {

// Where a disk access goes, as INT 24h reports it in AH bits 1-2.
enum class DiskArea : uint8_t { System = 0, Fat = 1, Directory = 2, Data = 3 };
enum class DiskOp : uint8_t { Read = 0, Write = 1 };

// What the caller does after the fault checks of one disk access.
enum class FaultOutcome : uint8_t {
    Proceed,  // no fault (any more): do the access
    Ignore,   // INT 24h answered ignore: go on as if the access had been done
    Fail,     // INT 24h answered fail: the call fails with error 83
};

// The one adapter from the fault checks of an access to the call's error: "fail" gives error 83,
// "ignore" gives `on_ignore` (what the call reports when it goes on as if the access found
// nothing); nothing when the access proceeds.
inline std::optional<DosError> FaultError(FaultOutcome outcome, DosError on_ignore) {
    switch (outcome) {
    case FaultOutcome::Fail: return DosError::FailOnInt24;
    case FaultOutcome::Ignore: return on_ignore;
    case FaultOutcome::Proceed: break;
    }
    return std::nullopt;
}

// Critical-error codes (the low byte of DI in INT 24h).
namespace critical {
constexpr uint8_t WriteProtect = 0x00;
constexpr uint8_t NotReady = 0x02;
constexpr uint8_t DataError = 0x04;
constexpr uint8_t InvalidDiskChange = 0x0F;
}  // namespace critical

// Answers of an INT 24h handler in AL.
enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

// Offsets of the file services' data in the kernel data segment.
namespace files_data {
constexpr uint16_t DiskDeviceHeader = kernel_data::FileServices;  // the block device INT 24h names
constexpr uint16_t ConDeviceHeader = kernel_data::FileServices + 0x20;
}  // namespace files_data

// DOS keeps file sizes and positions in 32 bits. A host file larger than this is not offered to
// DOS at all: no search finds it and no call opens, deletes, renames or changes it (a copy of its
// first 4 GiB would pass for the whole file). No file grows past it through DOS.
constexpr uint32_t LargestFileSize = 0xFFFFFFFFu;
inline bool Offered(const HostStat& stat) { return stat.Kind != HostKind::File || stat.Size <= LargestFileSize; }

// What an open did to the file, as 6Ch returns it in CX.
enum class OpenAction : uint8_t { Opened = 1, Created = 2, Replaced = 3 };

// One entry of the system file table.
struct OpenFile {
    uint16_t Refs = 0;
    DeviceKind Device = DeviceKind::None;
    int Host = -1;
    uint8_t DriveIndex = 0;
    std::string HostPath;  // relative to the drive's root
    std::string HostDir;
    std::string PathText;  // "\DIR\NAME.EXT"
    uint8_t Mode = 0;      // bits 0-2 access, bit 7 not inherited
    uint32_t Position = 0;
    bool Dirty = false;                // written or created: stamped when closed
    std::optional<std::time_t> Stamp;  // date and time given with 57h
    uint16_t FcbOwner = 0;             // PSP whose FCB opened it; 0 for a handle
    uint64_t HostDevice = 0;           // which host file: one file reached by two names is one pair
    uint64_t HostInode = 0;
    uint32_t Medium = 0;  // the drive's medium it was opened on (Drives::Medium)
    // Where the last read came up short, while no write has happened since (WriteCount): a read
    // from there ends at once, without asking the host again.
    std::optional<uint32_t> EndAt;
    uint64_t EndWriteCount = 0;
    // The file's size as this handle last knew it from the host and its own writes; a write asks
    // the host again when another open file is the same host file.
    std::optional<uint64_t> Size;

    uint8_t Access() const { return Mode & 0x07; }
};

// A name as a program passes it: the bytes up to its NUL, at most 255.
struct NameText {
    char Text[255];
    size_t Size = 0;
    operator std::string_view() const { return std::string_view(Text, Size); }
};

class Files : public ProgramFiles, public ProcessObserver {
public:
    explicit Files(Dos& dos);
    ~Files() override;

    void Install();
    Drives& drives() { return drives_; }

    // ProgramFiles: exec reads program files through the drives.
    DosResult<Found> ReadProgramFile(const std::string& dos_path) override;
    // ProcessObserver: the handle table of a new process, and its files at its end.
    void ProcessStarted(uint16_t psp, uint16_t parent_psp) override;
    void ProcessEnded(uint16_t psp, bool resident) override;

    // Writes to a handle of the current process (what 40h does), for the kernel's own messages.
    void WriteHandle(uint16_t handle, std::string_view bytes);

    // The default INT 24h handler: the message on the console and fail.
    HandlerResult DefaultCriticalHandler(Regs& regs);

    // The fault checks of one disk access on `drive`; raises INT 24h while a fault is present.
    // `data_path` names the file for data errors.
    FaultOutcome CheckAccess(uint8_t drive, DiskOp op, DiskArea area, const std::string* data_path = nullptr,
                             const uint32_t* medium = nullptr);
    // The same for an access to the open file `f`, which fails with "invalid disk change" while
    // the diskette it was opened on is out.
    FaultOutcome CheckFileAccess(const OpenFile& f, DiskOp op, DiskArea area);

    const std::vector<OpenFile>& table() const { return sft_; }

    // Writes the current drive into the swappable data area and every drive's current directory
    // into the current-directory table.
    void PublishDrives();

    // INT 21h services (service_table.cpp). file_handles.cpp:
    void CreateOrTruncate(Regs& r);     // 3Ch
    void OpenExisting(Regs& r);         // 3Dh
    void CloseHandle(Regs& r);          // 3Eh
    void ReadFromHandle(Regs& r);       // 3Fh
    void WriteToHandle(Regs& r);        // 40h
    void MovePointer(Regs& r);          // 42h
    void DuplicateHandle(Regs& r);      // 45h
    void IoControl(Regs& r);            // 44h (device information)
    void ForceDuplicate(Regs& r);       // 46h
    void FileDateTime(Regs& r);         // 57h
    void CreateNew(Regs& r);            // 5Bh
    void ExtendedOpen(Regs& r);         // 6Ch
    // directories.cpp:
    void SelectDrive(Regs& r);          // 0Eh
    void GetDefaultDrive(Regs& r);      // 19h
    void GetFreeSpace(Regs& r);         // 36h
    void MediaId(Regs& r);              // 69h
    void MakeDirectory(Regs& r);        // 39h
    void RemoveDirectory(Regs& r);      // 3Ah
    void ChangeDirectory(Regs& r);      // 3Bh
    void DeleteFile(Regs& r);           // 41h
    void FileAttributes(Regs& r);       // 43h
    void GetCurrentDirectory(Regs& r);  // 47h
    void RenameFile(Regs& r);           // 56h
    void CanonicalName(Regs& r);        // 60h
    // file_search.cpp:
    void SetDta(Regs& r);               // 1Ah
    void GetDta(Regs& r);               // 2Fh
    void FindFirst(Regs& r);            // 4Eh
    void FindNext(Regs& r);             // 4Fh
    // fcb.cpp:
    void FcbOpen(Regs& r);              // 0Fh
    void FcbClose(Regs& r);             // 10h
    void FcbRead(Regs& r);              // 14h
    void FcbWrite(Regs& r);             // 15h
    void FcbCreate(Regs& r);            // 16h
    void ParseFileName(Regs& r);        // 29h

private:
    // A DOS path resolved as far as its directory.
    struct Located {
        Drive* drive = nullptr;
        DosPath path;
        std::string host_dir;          // host directory of the last component
        std::optional<DirSlot> slot;   // the file itself, when it exists
        std::string Host() const { return slot ? Drive::Join(host_dir, slot->Host) : std::string(); }
    };
    enum class IfExists : uint8_t { Fail, Open, Replace };
    enum class IfMissing : uint8_t { Fail, Create };
    enum class Attempt : uint8_t { First, Relisted };  // an open tried again after a fresh listing
    enum class FaultChecks : uint8_t { Made, Quiet };
    struct OpenedFile {
        int Sft = -1;  // the entry of the system file table
        OpenAction Action = OpenAction::Opened;
    };
    // What an open asks of the host: which file, how, and what the open does to it.
    struct OpenPlan {
        std::string Host;
        HostOpen How;
        OpenAction Action = OpenAction::Opened;
    };

    // file_services.cpp
    DosResult<Located> Locate(std::string_view name, Wildcards wildcards);
    DosResult<OpenedFile> Open(std::string_view name, uint8_t mode, IfExists if_exists, IfMissing if_missing,
                               uint8_t attributes, Attempt attempt = Attempt::First);
    // Open in its steps, after the name is located. A device takes an entry of its own:
    DosResult<OpenedFile> OpenDevice(DeviceKind device, uint8_t mode);
    // a file that exists is checked for what the open wants of it, one that does not is to be
    // created: what to ask of the host;
    DosResult<OpenPlan> PlanExisting(const Located& at, uint8_t mode, IfExists if_exists, bool creating);
    DosResult<OpenPlan> PlanCreate(const Located& at, IfMissing if_missing);
    // the host file opened is checked against the other open files and emptied when it is
    // replaced: its identity, or the error for which it was closed again;
    DosResult<HostStat> CheckOpened(Drive& drive, int fd, const DosPath& path, const OpenPlan& plan, bool creating);
    // a created file joins its directory's table, with the attributes it was created with;
    void MarkCreated(Drive& drive, const Located& at, const std::string& host, uint8_t attributes);
    // and the file takes an entry of the system file table, or is closed again.
    DosResult<OpenedFile> FillSft(int fd, const Located& at, const OpenPlan& plan, const HostStat& identity,
                                  uint8_t mode);
    // The error of an open the host refused.
    static DosError HostOpenError(HostError error);
    // Empties a file an open replaces, unless another entry reads it.
    DosResult<void> Truncate(Drive& drive, int fd, const HostStat& identity);
    // Is the host file open for reading through an entry that names it otherwise than `path`?
    bool ReadThroughOtherName(const DosPath& path, const HostStat& identity) const;
    int AllocateSft();
    // Is the host file open for reading through an entry of the system file table?
    bool OpenForReading(uint64_t device, uint64_t inode) const;
    std::optional<int> SftOfHandle(uint16_t handle);
    std::optional<uint16_t> AllocateHandle(int sft);
    // Gives up one reference to an entry; the last one closes the host file, stamping a changed
    // file with the fault checks of a write unless `checks` is Quiet (a process ending).
    DosResult<void> Release(int sft, FaultChecks checks);
    uint8_t Attributes(Drive& drive, const std::string& host, const HostStat& stat);
    bool ReadOnly(Drive& drive, const std::string& host, const HostStat& stat) { return Attributes(drive, host, stat) & 1; }
    void StoreAttributes(Drive& drive, const std::string& host, uint8_t attributes);
    std::time_t ToHostTime(uint16_t date, uint16_t time) const;
    static void FromHostTime(std::time_t t, uint16_t& date, uint16_t& time);
    std::time_t Now() const;
    FarPtr Dta();
    // A name a program passes, read where it lies in the PC's memory: at most 255 bytes.
    NameText ReadName(FarPtr at);

    // file_handles.cpp
    bool FinishOpen(Regs& r, const DosResult<OpenedFile>& opened);
    DosResult<uint32_t> Read(int sft, FarPtr to, uint16_t size);
    DosResult<uint32_t> Write(int sft, FarPtr from, uint16_t size);
    DosResult<uint32_t> WriteBytes(int sft, const uint8_t* data, uint16_t size);
    // The size of open file `sft` on the host; nothing when the host cannot say.
    std::optional<uint64_t> HostSize(int sft);
    uint32_t DeviceWrite(DeviceKind device, const uint8_t* data, uint16_t size);
    DosResult<void> Close(uint16_t handle);

    // file_search.cpp
    bool FindNextEntry(FindRecord& record);
    bool FindNamed(const Located& at, FindRecord& record);
    void FillFound(FindRecord& record, const std::string& name, uint8_t attributes, const HostStat& stat);
    // fcb.cpp
    std::optional<std::string> FcbName(FarPtr fcb);
    void FcbOpenWith(Regs& r, IfMissing if_missing);
    int FcbEntry(FarPtr fcb);
    void FcbTransfer(Regs& r, DiskOp op);

    Dos& dos_;
    Drives drives_;
    std::vector<OpenFile> sft_;
    std::vector<std::pair<uint8_t, std::string>> searches_;  // directories searched (drive, host dir)
    uint64_t write_count_ = 0;                      // writes to files so far
};

}  // namespace pc::dos
