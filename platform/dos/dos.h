#pragma once
// The DOS kernel: the INT 21h dispatcher with its table of services, the kernel's data (InDOS,
// current PSP, version), and the default handlers of INT 20h and 22h-2Fh. The services live in
// modules (memory blocks, processes, console, files) that register their functions here.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/errors.h"
#include "platform/machine.h"

namespace pc::dos {

// Kernel code (entry points of the DOS vectors) and data. The first memory block header
// follows; conventional memory ends at A000h.
constexpr uint16_t KernelCodeSegment = 0x0070;
constexpr uint16_t KernelDataSegment = 0x00C0;
constexpr uint16_t FirstBlockSegment = 0x0200;
constexpr uint16_t MemoryEndSegment = 0xA000;

// Offsets in the kernel data segment.
namespace kernel_data {
constexpr uint16_t ErrorMode = 0x0000;  // set while INT 24h runs; the byte before InDOS, as in DOS
constexpr uint16_t InDos = 0x0001;
constexpr uint16_t TerminateAddress = 0x0010;  // where INT 22h points for the root process
constexpr uint16_t FileServices = 0x0400;      // 400h bytes of the file services (device headers)
}  // namespace kernel_data

class MemoryBlocks;
class Processes;
class Console;
class Files;

using Service = std::function<void(Regs&)>;

// Finds a program file for exec and reads it. The file services implement it.
class ProgramFiles {
public:
    struct Found {
        std::string CanonicalPath;  // C:\DIR\NAME.EXT
        std::string Bytes;
    };
    virtual ~ProgramFiles() = default;
    virtual std::optional<Found> ReadProgramFile(const std::string& dos_path, DosError& error) = 0;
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

    // Puts `service` into the INT 21h table as function `function`.
    void Register(uint8_t function, Service service);
    // The INT 21h kernel handler: the end of every INT 21h chain.
    void Dispatch(Regs& regs);

    // The one adapter from a result to the registers: CF and AX.
    static void Fail(Regs& regs, DosError error) {
        regs.AX = uint16_t(error);
        regs.SetCF(true);
    }
    static void Succeed(Regs& regs) { regs.SetCF(false); }

    Machine& machine() { return machine_; }
    MemoryBlocks& blocks() { return *blocks_; }
    Processes& processes() { return *processes_; }
    Console& console() { return *console_; }
    Files& files() { return *files_; }

    uint16_t CurrentPsp() const { return current_psp_; }
    void SetCurrentPsp(uint16_t psp) { current_psp_ = psp; }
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
    void InstallMiscServices();

    Machine& machine_;
    std::array<Service, 256> services_;
    std::unique_ptr<MemoryBlocks> blocks_;
    std::unique_ptr<Processes> processes_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<Files> files_;
    ProgramFiles* program_files_ = nullptr;
    ProcessObserver* observer_ = nullptr;
    uint16_t current_psp_ = 0;
};

}  // namespace pc::dos
