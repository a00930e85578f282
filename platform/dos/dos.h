#pragma once
// The DOS kernel: the INT 21h dispatcher over the table of services (service_table.cpp), the
// kernel's data (InDOS, current PSP, version, the swappable data area), and the default handlers
// of INT 20h and 22h-2Fh. The services are member functions of the kernel's modules (memory
// blocks, processes, console, files) and of the kernel itself for the few that are its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/errors.h"
#include "platform/dos/result.h"
#include "platform/machine.h"

namespace pc::dos {

// Kernel code (entry points of the DOS vectors) and data. The first memory block header
// follows; conventional memory ends at A000h.
constexpr uint16_t KernelCodeSegment = 0x0070;
constexpr uint16_t KernelDataSegment = 0x00C0;
constexpr uint16_t FirstBlockSegment = 0x0200;
constexpr uint16_t MemoryEndSegment = 0xA000;

// The call of CP/M programs: CALL 5 reaches the PSP's far call to F01D:FEF0 (its word at 06h is
// the size of the program's segment, as CP/M kept it there). That is 0000:00C0 on a PC whose
// address line 20 is off and FFFF:00D0 where it is on; a far jump at both (over the vectors of
// INT 30h and 31h) leads to DOS's routine in its code segment, which calls INT 21h function CL.
constexpr FarPtr CpmCallTarget(0xF01D, 0xFEF0);
constexpr uint16_t CpmEntryOffset = 0x0000;

// Offsets in the kernel data segment. It begins with DOS's swappable data area (5D06h), laid out
// as in DOS 4 and later, whose first two bytes are the critical-error flag and InDOS; then the
// list of lists (52h) and the current-directory table it points to. A resident program reads
// the current drive, the current directories and the date there while DOS is busy.
namespace kernel_data {
constexpr uint16_t Sda = 0x0000;
constexpr uint16_t ErrorMode = 0x0000;  // set while INT 24h runs; the byte before InDOS, as in DOS
constexpr uint16_t InDos = 0x0001;
constexpr uint16_t SdaCurrentPsp = 0x0010;    // word
constexpr uint16_t SdaCurrentDrive = 0x0016;  // 0 = A:
constexpr uint16_t BreakFlag = 0x0017;        // Ctrl+Break checking (33h)
constexpr uint16_t SdaDay = 0x0030;
constexpr uint16_t SdaMonth = 0x0031;
constexpr uint16_t SdaYear = 0x0032;          // word, year - 1980
constexpr uint16_t SdaDaysSince1980 = 0x0034; // word
constexpr uint16_t SdaWeekday = 0x0036;       // 0 = Sunday
constexpr uint16_t SdaAlwaysSwapped = 0x001A; // bytes from the start swapped always
constexpr uint16_t SdaSwappedInDos = 0x0040;  // and while InDOS is set
constexpr uint16_t FirstBlockWord = 0x0100;   // the word before the list of lists: first memory block
constexpr uint16_t ListOfLists = 0x0102;
constexpr uint16_t FileServices = 0x0400;     // 400h bytes of the file services (device headers)
constexpr uint16_t Cds = 0x0800;              // the current-directory table, one entry a drive
}  // namespace kernel_data

// The list of lists and the current-directory table, as DOS 4 and later lay them out.
namespace list_of_lists {
constexpr uint16_t ConDevice = 0x0C;        // far pointer to the CON device header
constexpr uint16_t MaxSectorBytes = 0x10;   // word
constexpr uint16_t CdsPointer = 0x16;       // far pointer to the current-directory table
constexpr uint16_t BlockDevices = 0x20;     // byte
constexpr uint16_t LastDrive = 0x21;        // byte: entries of the current-directory table
}  // namespace list_of_lists
namespace cds {
constexpr uint16_t EntryBytes = 0x58;       // 51h in DOS 3
constexpr uint16_t Path = 0x00;             // 67 bytes: "C:\DOS\UTIL" and a NUL
constexpr uint16_t PathBytes = 67;
constexpr uint16_t Flags = 0x43;            // word: 4000h a drive that exists, 0 none
constexpr uint16_t PhysicalDrive = 0x4000;
constexpr uint16_t RootOffset = 0x4F;       // word: where the root's backslash is in Path
}  // namespace cds

class MemoryBlocks;
class Processes;
class Console;
class Files;
class HostReports;
struct ServiceEntry;

// Finds a program file for exec and reads it. The file services implement it.
class ProgramFiles {
public:
    struct Found {
        std::string CanonicalPath;  // C:\DIR\NAME.EXT
        std::string Bytes;
    };
    virtual ~ProgramFiles() = default;
    virtual DosResult<Found> ReadProgramFile(const std::string& dos_path) = 0;
};

// Told when a process starts and ends, to set up and close its handles.
class ProcessObserver {
public:
    virtual ~ProcessObserver() = default;
    virtual void ProcessStarted(uint16_t psp, uint16_t parent_psp) = 0;
    virtual void ProcessEnded(uint16_t psp, bool resident) = 0;
};

class Dos {
public:
    explicit Dos(Machine& machine);
    ~Dos();

    void Install();

    // The INT 21h kernel handler: the end of every INT 21h chain.
    void Dispatch(Regs& regs);
    // The service of function `function`, nothing for one DOS does not have.
    static const ServiceEntry* Service(uint8_t function);

    // The one adapter from a result to the registers: CF and AX.
    static void Fail(Regs& regs, DosError error) {
        regs.AX = uint16_t(error);
        regs.SetCF(true);
    }
    static void Succeed(Regs& regs) { regs.SetCF(false); }
    static void Finish(Regs& regs, DosError error) { error == DosError::None ? Succeed(regs) : Fail(regs, error); }
    static void Finish(Regs& regs, const DosResult<void>& result) {
        result.Ok() ? Succeed(regs) : Fail(regs, result.Error());
    }

    // INT 21h services of the kernel itself (service_table.cpp).
    void SetVectorService(Regs& r);  // 25h
    void GetVectorService(Regs& r);  // 35h
    void GetVersion(Regs& r);        // 30h
    void GetInDosAddress(Regs& r);   // 34h
    void GetDate(Regs& r);           // 2Ah
    void SetDate(Regs& r);           // 2Bh
    void GetTime(Regs& r);           // 2Ch
    void SetTime(Regs& r);           // 2Dh
    void BreakChecking(Regs& r);     // 33h
    void DiskReset(Regs& r);         // 0Dh
    void SetVerifyFlag(Regs& r);     // 2Eh
    void GetVerifyFlag(Regs& r);     // 54h
    void GetListOfLists(Regs& r);    // 52h
    void ServerFunction(Regs& r);    // 5Dh
    // INT 2Fh services of the line editor's history (AH 48h, the command-line editor's number).
    void GetHistoryLine(Regs& r);    // 4811h
    void AddHistoryLine(Regs& r);    // 4812h

    Machine& machine() { return machine_; }
    MemoryBlocks& blocks() { return *blocks_; }
    Processes& processes() { return *processes_; }
    Console& console() { return *console_; }
    Files& files() { return *files_; }
    HostReports& reports() { return *reports_; }

    uint16_t CurrentPsp() const { return current_psp_; }
    void SetCurrentPsp(uint16_t psp);
    uint8_t InDos() const;
    void SetInDos(uint8_t value);

    uint8_t VersionMajor() const { return machine_.config().DosMajor; }
    uint8_t VersionMinor() const { return machine_.config().DosMinor; }

    void SetProgramFiles(ProgramFiles* files) { program_files_ = files; }
    ProgramFiles* program_files() const { return program_files_; }
    void SetProcessObserver(ProcessObserver* observer) { observer_ = observer; }
    ProcessObserver* observer() const { return observer_; }

    // Binds a kernel handler for `vector` at its own address in the kernel code segment.
    void BindKernelVector(uint8_t vector, HostHandler handler);

private:
    static HandlerResult Entry(void* self, Regs& regs);
    // The far jumps and the routine of the CP/M call.
    void InstallCpmCall();
    // Brings the swappable data area and the current-directory table up to date when the date
    // or the drives changed.
    void PublishState();

    Machine& machine_;
    std::unique_ptr<MemoryBlocks> blocks_;
    std::unique_ptr<Processes> processes_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<HostReports> reports_;
    ProgramFiles* program_files_ = nullptr;
    ProcessObserver* observer_ = nullptr;
    uint16_t current_psp_ = 0;
    bool verify_ = false;  // VERIFY ON: writes are read back (nothing to check on a host folder)
    uint32_t published_date_ = 0;
    uint32_t published_drives_ = ~0u;
};

}  // namespace pc::dos
