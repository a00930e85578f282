// Critical errors: a drive fault met by a disk access calls INT 24h with the registers a real
// DOS gives it and carries out the answer. DOS's own handler (no program hooked INT 24h) writes
// its message without a prompt and fails the call.
//
// The answers: retry checks the fault again (and calls INT 24h again while it lasts); fail ends
// the call with error 83; abort ends the running program with exit kind 2 (critical error) and
// exit code 0, as DOS's abort does (its return code by 4Dh is 0200h); ignore goes on as if the
// access had worked: a read reads, a write reports every byte written without writing one, and
// a directory access finds nothing (so an open reports "file not found" and a change of the
// directory "access denied").

#include <string>

#include "program_interface/critical_errors.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/processes.h"

namespace pc::dos {

namespace {
// The kernel's ErrorMode byte is set for as long as INT 24h runs, also when it unwinds.
class ErrorModeScope {
public:
    explicit ErrorModeScope(Memory& m) : m_(m) { m_.Write8(FarPtr(KernelDataSegment, kernel_data::ErrorMode), 1); }
    ~ErrorModeScope() { m_.Write8(FarPtr(KernelDataSegment, kernel_data::ErrorMode), 0); }
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;

private:
    Memory& m_;
};

}  // namespace

FaultOutcome Files::CheckFileAccess(const OpenFile& f, DiskOp op, DiskArea area) {
    return CheckAccess(f.DriveIndex, op, area, area == DiskArea::Data && op == DiskOp::Read ? &f.PathText : nullptr, &f.Medium);
}

FaultOutcome Files::CheckAccess(uint8_t drive_index, DiskOp op, DiskArea area, const std::string* data_path,
                                const uint32_t* medium) {
    for (;;) {
        Drive* drive = drives_.Get(drive_index);
        if (!drive) return FaultOutcome::Proceed;
        const DriveFaults& faults = drive->Faults();
        int code = -1;
        if (faults.NotReady || !drive->FolderPresent()) code = critical::NotReady;
        else if (medium && *medium != drives_.Medium(drive_index)) code = critical::InvalidDiskChange;
        else if (op == DiskOp::Write && faults.WriteProtected) code = critical::WriteProtect;
        else if (op == DiskOp::Read && data_path && faults.DataErrorFiles.count(*data_path)) code = critical::DataError;
        if (code < 0) return FaultOutcome::Proceed;

        Regs r;
        // Disk error; fail, retry and ignore allowed (bits 3-5); the area and the write bit.
        r.SetAH(uint8_t(0x38 | (uint8_t(area) << 1) | (op == DiskOp::Write ? 1 : 0)));
        r.SetAL(drive_index);
        r.DI = uint16_t(code);
        r.BP = KernelDataSegment;
        r.SI = files_data::DiskDeviceHeader;
        {
            ErrorModeScope scope(dos_.machine().memory);
            dos_.machine().interrupts.Raise(0x24, r);
        }
        switch (CriticalAnswer(r.AL())) {
        case CriticalAnswer::Ignore: return FaultOutcome::Ignore;
        case CriticalAnswer::Retry: continue;
        case CriticalAnswer::Abort:
            // DOS's own process has nothing to end: the call fails instead.
            if (dos_.CurrentPsp() != dos_.processes().RootPsp()) dos_.processes().Terminate(0, ExitKind::CriticalError);
            return FaultOutcome::Fail;
        default: return FaultOutcome::Fail;
        }
    }
}

HandlerResult Files::DefaultCriticalHandler(Regs& r) {
    // "Not ready reading drive A" with CR LF around it, then fail (DOS 3.1 and later).
    std::string line = "\r\n";
    line += pc::CriticalErrorText(uint8_t(r.DI));
    line += (r.AH() & 1) ? " writing drive " : " reading drive ";
    line += char('A' + (r.AL() & 0x1F));
    line += "\r\n";
    dos_.console().Write(line);
    r.SetAL(uint8_t(CriticalAnswer::Fail));
    return HandlerResult::Answered;
}

}  // namespace pc::dos
