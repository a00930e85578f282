#include "platform/dos/dos.h"

#include <algorithm>
#include <cstdio>

#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/host_reports.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/processes.h"
#include "platform/dos/service_table.h"
#include "platform/real_code.h"
#include "program_interface/layouts.h"

namespace pc::dos {

namespace {
// The master environment of the root process; room to grow for SET.
constexpr char MasterEnvironment[] = "COMSPEC=Z:\\COMMAND.COM\0PATH=Z:\\\0";

// InDOS is raised for the length of every INT 21h call, also when the call ends by unwinding.
class InDosScope {
public:
    explicit InDosScope(Dos& dos) : dos_(dos) { dos_.SetInDos(uint8_t(dos_.InDos() + 1)); }
    ~InDosScope() { dos_.SetInDos(uint8_t(dos_.InDos() - 1)); }
    InDosScope(const InDosScope&) = delete;
    InDosScope& operator=(const InDosScope&) = delete;

private:
    Dos& dos_;
};
}  // namespace

Dos::Dos(Machine& machine)
    : machine_(machine),
      blocks_(std::make_unique<MemoryBlocks>(machine.memory, machine.interrupts)),
      processes_(std::make_unique<Processes>(*this)),
      console_(std::make_unique<Console>(*this)),
      files_(std::make_unique<Files>(*this)),
      reports_(std::make_unique<HostReports>(*this)) {}

Dos::~Dos() = default;

uint8_t Dos::InDos() const { return machine_.memory.Read8(FarPtr(KernelDataSegment, kernel_data::InDos)); }
void Dos::SetInDos(uint8_t value) { machine_.memory.Write8(FarPtr(KernelDataSegment, kernel_data::InDos), value); }

void Dos::SetCurrentPsp(uint16_t psp) {
    current_psp_ = psp;
    machine_.memory.Write16(FarPtr(KernelDataSegment, kernel_data::SdaCurrentPsp), psp);
}

void Dos::PublishState() {
    Memory& m = machine_.memory;
    if (machine_.clock.DateKey() != published_date_) {
        published_date_ = machine_.clock.DateKey();
        DateTime now = machine_.clock.Now();
        m.Write8(FarPtr(KernelDataSegment, kernel_data::SdaDay), now.Day);
        m.Write8(FarPtr(KernelDataSegment, kernel_data::SdaMonth), now.Month);
        m.Write16(FarPtr(KernelDataSegment, kernel_data::SdaYear), uint16_t(now.Year - 1980));
        m.Write16(FarPtr(KernelDataSegment, kernel_data::SdaDaysSince1980), uint16_t(machine_.clock.DaysSince1980()));
        m.Write8(FarPtr(KernelDataSegment, kernel_data::SdaWeekday), machine_.clock.Weekday());
    }
    if (files_->drives().Changes() != published_drives_) {
        published_drives_ = files_->drives().Changes();
        files_->PublishDrives();
    }
}


void Dos::BindKernelVector(uint8_t vector, HostHandler handler) {
    FarPtr entry(KernelCodeSegment, uint16_t(0x0100 + vector * 8));
    machine_.interrupts.Bind(entry, std::move(handler), nullptr, 0, "DOS");
    machine_.interrupts.SetVector(vector, entry);
}

void Dos::InstallCpmCall() {
    // With the far call's and the CALL 5's return addresses on the stack, the routine leaves an
    // interrupt's frame (the CALL 5's return, the program's CS, FLAGS) and calls INT 21h through
    // its vector, so that what hooks it sees the call; a function past 24h returns AL 0.
    static constexpr uint8_t Routine[] = {
        0x55,              // push bp
        0x89, 0xE5,        // mov bp, sp
        0x50,              // push ax
        0x8B, 0x46, 0x06,  // mov ax, [bp+6]    the CALL 5's return
        0x89, 0x46, 0x02,  // mov [bp+2], ax    over the far call's offset
        0x9C,              // pushf
        0x58,              // pop ax
        0x89, 0x46, 0x06,  // mov [bp+6], ax    FLAGS where the CALL 5's return was
        0x58,              // pop ax
        0x5D,              // pop bp
        0x80, 0xF9, 0x24,  // cmp cl, 24h
        0x77, 0x07,        // ja beyond
        0x88, 0xCC,        // mov ah, cl
        0xCD, 0x21,        // int 21h
        0xCA, 0x02, 0x00,  // retf 2            with the flags DOS returned
        0xB0, 0x00,        // beyond: mov al, 0
        0xCF,              // iret
    };
    Memory& m = machine_.memory;
    FarPtr routine(KernelCodeSegment, CpmEntryOffset);
    m.WriteBlock(routine, Routine, sizeof Routine);
    uint8_t jump[5] = {0xEA, uint8_t(routine.Offset), uint8_t(routine.Offset >> 8), uint8_t(routine.Segment),
                       uint8_t(routine.Segment >> 8)};
    uint32_t wrapped = CpmCallTarget.Linear() & 0xFFFFF;
    for (uint32_t at : {wrapped, CpmCallTarget.Linear()}) {
        FarPtr place = at < 0x100000 ? FarPtr(0, uint16_t(at)) : FarPtr(0xFFFF, uint16_t(at - 0xFFFF0));
        m.WriteBlock(place, jump, sizeof jump);
        machine_.real_code().AllowCode(at, at + sizeof jump);
    }
}

HandlerResult Dos::Entry(void* self, Regs& regs) {
    static_cast<Dos*>(self)->Dispatch(regs);
    return HandlerResult::Answered;
}

void Dos::Dispatch(Regs& regs) {
    // A call the host reports has been made already, outside the PC.
    if (reports_->Answer(regs)) return;
    const ServiceEntry* service = Service(regs.AH());
    if (!service) {
        char line[48];
        std::snprintf(line, sizeof line, "INT 21h function %02Xh is not implemented", regs.AH());
        machine_.LogOnce(line);
        Fail(regs, DosError::InvalidFunction);
        return;
    }
    InDosScope in_dos(*this);
    PublishState();
    // BREAK ON: every call looks for Ctrl+C first, except direct console I/O, which hands it over
    // as a character, and the calls DOS answers without switching to its own stack (the break
    // flag itself, the current PSP), which an INT 23h handler may make. Nor do the calls made
    // while the host reports one: a break then would end the host's process.
    uint8_t function = regs.AH();
    bool exempt = function == 0x06 || function == 0x07 || function == 0x33 || function == 0x50 ||
                  function == 0x51 || function == 0x62;
    if (!exempt && !reports_->Active() && console_->BreakOn()) console_->CheckBreak();
    service->Run(*this, regs);
    PublishState();
}

void Dos::Install() {
    blocks_->Init(FirstBlockSegment, MemoryEndSegment);
    files_->Install();
    SetProgramFiles(files_.get());
    SetProcessObserver(files_.get());

    BindKernelVector(0x20, [this](Regs&) -> HandlerResult { processes_->Terminate(0, ExitKind::Normal); });
    // A divide error of real code: the message, and the program ends as a Ctrl+C ends it.
    BindKernelVector(0x00, [this](Regs&) -> HandlerResult {
        files_->WriteHandle(2, "\r\nDivide overflow\r\n");
        processes_->Terminate(0, ExitKind::CtrlBreak);
    });
    // Every DOS call ends here: a plain function, no function object in between.
    FarPtr dos_entry(KernelCodeSegment, uint16_t(0x0100 + 0x21 * 8));
    machine_.interrupts.Bind(dos_entry, &Dos::Entry, this, nullptr, 0, "DOS");
    machine_.interrupts.SetVector(0x21, dos_entry);
    // INT 22h is the address a process returns to; termination here unwinds instead, so it is
    // only a valid address. DOS's own INT 23h ends the program on Ctrl+C (CF set); a command
    // interpreter puts its own in place. INT 1Bh: the keyboard BIOS saw Ctrl+Break.
    BindKernelVector(0x22, [](Regs&) { return HandlerResult::Answered; });
    BindKernelVector(0x23, [](Regs& r) {
        r.SetCF(true);
        return HandlerResult::Answered;
    });
    BindKernelVector(0x1B, [this](Regs&) {
        console_->NoteCtrlBreak();
        return HandlerResult::Answered;
    });
    // Without a program handler a critical error is reported on the console and fails the call.
    BindKernelVector(0x24, [this](Regs& r) { return files_->DefaultCriticalHandler(r); });
    BindKernelVector(0x27, [this](Regs& r) -> HandlerResult {  // Terminate and stay resident (old form)
        processes_->Terminate(0, ExitKind::Resident, uint16_t((uint32_t(r.DX) + 15) / 16));
    });
    BindKernelVector(0x28, [](Regs&) { return HandlerResult::Answered; });  // DOS idle
    InstallCpmCall();
    BindKernelVector(0x2F, [this](Regs& r) {                               // Multiplex
        if (r.AX == 0x1226) {
            // DOS-internal open: DS:DX the name, CL the access mode; as function 3Dh.
            Regs open = r;
            open.AX = uint16_t(0x3D00 | r.CL());
            Dispatch(open);
            r.AX = open.AX;
            r.Flags = open.Flags;
        }
        if (r.AX == 0x4811) GetHistoryLine(r);
        if (r.AX == 0x4812) AddHistoryLine(r);
        return HandlerResult::Answered;
    });

    // The list of lists: what DOS keeps of its own tables for programs that look there.
    Memory& m = machine_.memory;
    FarPtr list(KernelDataSegment, kernel_data::ListOfLists);
    m.Write16(FarPtr(KernelDataSegment, kernel_data::FirstBlockWord), FirstBlockSegment);
    m.WriteFar(list + list_of_lists::ConDevice, FarPtr(KernelDataSegment, files_data::ConDeviceHeader));
    m.Write16(list + list_of_lists::MaxSectorBytes, 512);
    m.WriteFar(list + list_of_lists::CdsPointer, FarPtr(KernelDataSegment, kernel_data::Cds));
    m.Write8(list + list_of_lists::BlockDevices, Drives::LastDrive);
    m.Write8(list + list_of_lists::LastDrive, Drives::LastDrive);

    processes_->CreateRootProcess(std::string(MasterEnvironment, sizeof MasterEnvironment - 1));
    PublishState();
}

// The history that Up and Down recall is the kernel's (line_editor.h); a command interpreter
// lists it and adds the lines it was handed as typed ones. 4811h: line BX (0 the oldest) to
// DS:DX, NUL-terminated in CX bytes, its length in AX; CF set when there is no such line.
void Dos::GetHistoryLine(Regs& r) {
    const auto& history = console_->Editor().History();
    if (r.BX >= history.size() || r.CX == 0) {
        r.SetCF(true);
        return;
    }
    const std::string& line = history[r.BX];
    uint16_t length = uint16_t(std::min<size_t>(line.size(), r.CX - 1u));
    machine_.memory.WriteBlock(FarPtr(r.DS, r.DX), line.data(), length);
    machine_.memory.Write8(FarPtr(r.DS, uint16_t(r.DX + length)), 0);
    r.AX = length;
    r.SetCF(false);
}

// 4812h: the NUL-terminated line at DS:DX becomes the newest of the history.
void Dos::AddHistoryLine(Regs& r) {
    console_->Editor().Remember(machine_.memory.ReadString(FarPtr(r.DS, r.DX), 127));
    r.SetCF(false);
}

void Dos::SetVectorService(Regs& r) { machine_.interrupts.SetVector(r.AL(), FarPtr(r.DS, r.DX)); }

void Dos::GetVectorService(Regs& r) {
    FarPtr v = machine_.interrupts.Vector(r.AL());
    r.ES = v.Segment;
    r.BX = v.Offset;
}

void Dos::GetVersion(Regs& r) {
    r.SetAL(VersionMajor());
    r.SetAH(VersionMinor());
    r.BX = 0xFF00;  // OEM: Microsoft
    r.CX = 0;
}

void Dos::GetInDosAddress(Regs& r) {
    r.ES = KernelDataSegment;
    r.BX = kernel_data::InDos;
}

void Dos::GetDate(Regs& r) {
    DateTime now = machine_.clock.Now();
    r.CX = now.Year;
    r.SetDH(now.Month);
    r.SetDL(now.Day);
    r.SetAL(machine_.clock.Weekday());
}

void Dos::SetDate(Regs& r) {
    if (!Clock::ValidDate(r.CX, r.DH(), r.DL())) {
        r.SetAL(0xFF);
        return;
    }
    machine_.clock.SetDate(r.CX, r.DH(), r.DL());
    r.SetAL(0);
}

void Dos::GetTime(Regs& r) {
    DateTime now = machine_.clock.Now();
    r.SetCH(now.Hour);
    r.SetCL(now.Minute);
    r.SetDH(now.Second);
    r.SetDL(now.Hundredths);
}

void Dos::SetTime(Regs& r) { r.SetAL(machine_.clock.SetTime(r.CH(), r.CL(), r.DH(), r.DL()) ? 0 : 0xFF); }

void Dos::BreakChecking(Regs& r) {
    Memory& m = machine_.memory;
    FarPtr flag(KernelDataSegment, kernel_data::BreakFlag);
    if (r.AL() == 0) r.SetDL(m.Read8(flag));
    else if (r.AL() == 1) m.Write8(flag, r.DL() & 1);
    else if (r.AL() == 5) r.SetDL(3);  // boot drive C:
    else if (r.AL() == 6) {
        // The true version; revision A (DL 0), and DOS in low memory, not in the HMA or ROM (DH 0).
        r.BX = uint16_t(VersionMajor() | (VersionMinor() << 8));
        r.DX = 0;
    }
    else r.SetAL(0xFF);
}

void Dos::DiskReset(Regs&) {}  // nothing is cached

void Dos::SetVerifyFlag(Regs& r) { verify_ = (r.AL() & 1) != 0; }

void Dos::GetVerifyFlag(Regs& r) { r.SetAL(verify_ ? 1 : 0); }

void Dos::GetListOfLists(Regs& r) {
    r.ES = KernelDataSegment;
    r.BX = kernel_data::ListOfLists;
}

void Dos::ServerFunction(Regs& r) {
    // Only 06h, the address of the swappable data area.
    if (r.AL() != 0x06) return Fail(r, DosError::InvalidFunction);
    r.DS = KernelDataSegment;
    r.SI = kernel_data::Sda;
    r.CX = kernel_data::SdaSwappedInDos;
    r.DX = kernel_data::SdaAlwaysSwapped;
    Succeed(r);
}

}  // namespace pc::dos
