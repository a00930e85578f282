#pragma once
// DOS processes: exec (load and execute, load only, overlay), the environment and PSP that exec
// builds, terminate, terminate and stay resident, the return code, the current PSP. A program
// runs as a nested call of the exec that started it; terminating unwinds back to that exec.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cpu/cpu_registers.h"
#include "platform/dos/errors.h"
#include "platform/dos/result.h"
#include "platform/program_registry.h"

namespace pc::dos {

class Dos;

enum class ExitKind : uint8_t { Normal = 0, CtrlBreak = 1, CriticalError = 2, Resident = 3 };

// Thrown by the terminate services; caught by the exec that runs the process.
struct ProgramExit {
    uint8_t Code;
    ExitKind Kind;
    uint16_t KeepParagraphs;
};

struct Process {
    uint16_t Psp = 0;
    uint16_t Parent = 0;
    uint16_t Environment = 0;
    std::string Path;  // canonical path of the program file
    const ProgramEntry* Entry = nullptr;
    std::unique_ptr<ProgramInstance> Instance;
    uint16_t NextEntryOffset = 0x100;  // next free entry address in the code area
    bool Resident = false;
    // A program of real code runs on the processor from here, with this stack.
    bool RealCode = false;
    FarPtr Start;
    FarPtr Stack;
    // Loaded without running (4B01h) by real code, which runs it in its own run of the processor:
    // when it ends, that caller goes on at the PSP's terminate address with the registers of its
    // exec call (`Resume`) and the stack its PSP kept.
    bool RunsInCaller = false;
    CpuRegisters Resume;
};

class Processes {
public:
    explicit Processes(Dos& dos);
    ~Processes();

    // INT 21h services (service_table.cpp).
    void TerminateProgram(Regs& r);  // 00h
    void KeepProcess(Regs& r);       // 31h
    void ExecProgram(Regs& r);       // 4Bh
    void TerminateWithCode(Regs& r); // 4Ch
    void GetReturnCode(Regs& r);     // 4Dh
    void SetPsp(Regs& r);            // 50h
    void GetPsp(Regs& r);            // 51h, 62h
    // The process DOS itself runs as at boot: the parent of the first program, with the master
    // environment.
    void CreateRootProcess(const std::string& environment);
    uint16_t RootPsp() const { return root_psp_; }
    // A process that runs no program of the PC: it stands for programs outside it (host_reports.h).
    // A child of the root process, resident until the PC powers off, with `data_paragraphs` of
    // its own after the PSP and an environment of `environment_bytes` without strings. Its blocks
    // carry `name`. Nothing when DOS has not the memory.
    std::optional<uint16_t> CreateHostProcess(const std::string& name, uint16_t data_paragraphs,
                                              uint16_t environment_bytes);

    // 4Bh as a program calls it. Subfunction 0 returns when the child has ended.
    DosResult<void> Exec(uint8_t mode, FarPtr path, FarPtr params);
    // Exec from the host as a child of the current process (the root when nothing runs): the
    // path and tail are placed in kernel memory first. The result is the 4Dh return code.
    DosResult<uint16_t> RunFromHost(const std::string& path, const std::string& tail);

    [[noreturn]] void Terminate(uint8_t code, ExitKind kind, uint16_t keep_paragraphs = 0);
    uint16_t ReturnCode() const { return return_code_; }

    Process* ByPsp(uint16_t psp);
    // The process whose code runs now: the owner of the handler being executed, else the current
    // PSP's process.
    Process* Running();

    // The disk transfer address of the process with PSP `psp`: PSP:0080h until it sets one.
    FarPtr Dta(uint16_t psp) const {
        auto it = dta_.find(psp);
        return it == dta_.end() ? FarPtr(psp, 0x80) : it->second;
    }
    void SetDta(uint16_t psp, FarPtr dta) { dta_[psp] = dta; }

private:
    DosResult<Process*> Load(FarPtr path, FarPtr params);
    // The segment of the new environment block.
    DosResult<uint16_t> BuildEnvironment(uint16_t parent_env, const std::string& program_path);
    void BuildPsp(Process& process, uint16_t block_size, FarPtr params);
    // Takes the block and the image for `process`: a native program's layout or a real one's.
    DosResult<uint16_t> AllocateNative(const ProgramEntry& entry);
    DosResult<uint16_t> LoadReal(Process& process, std::string_view file);
    void Run(Process& process);
    ProgramExit RunNative(Process& process);
    ProgramExit RunReal(Process& process);
    // The real program that runs in the run of `process` now and was loaded by 4B01h, if any.
    Process* RunningInCaller(const Process& process);
    // It ended: it is finished, and its caller goes on as DOS returns to it, with `regs`.
    void ResumeCaller(Process& child, const ProgramExit& exit, CpuRegisters& regs);
    // The processes `psp` loaded that have not ended and are not resident.
    std::vector<uint16_t> LoadedChildren(uint16_t psp) const;
    void Finish(Process& process, const ProgramExit& exit);
    void FinishReal(Process& process, const ProgramExit& exit);
    // After a real program: DOS's memory chain whole, and no vector left in memory it gave back
    // (`freed`, linear ranges); otherwise the PC cannot be trusted and stops.
    void CheckAfterRealProgram(const std::string& name, const std::vector<std::pair<uint32_t, uint32_t>>& freed);

    Dos& dos_;
    std::map<uint16_t, std::unique_ptr<Process>> processes_;
    uint16_t root_psp_ = 0;
    uint16_t return_code_ = 0;
    std::map<uint16_t, FarPtr> dta_;  // by PSP, of the processes that set one
};

}  // namespace pc::dos
