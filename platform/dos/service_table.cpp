// The table of INT 21h services, in function order. Each entry calls its module's member function
// straight, through one plain function made for it here.

#include "platform/dos/service_table.h"

#include <array>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/processes.h"

namespace pc::dos {

namespace {

template <class C>
C& Module(Dos& dos);
template <>
Dos& Module<Dos>(Dos& dos) { return dos; }
template <>
Files& Module<Files>(Dos& dos) { return dos.files(); }
template <>
Console& Module<Console>(Dos& dos) { return dos.console(); }
template <>
Processes& Module<Processes>(Dos& dos) { return dos.processes(); }
template <>
MemoryBlocks& Module<MemoryBlocks>(Dos& dos) { return dos.blocks(); }

template <class C>
void CallMember(Dos& dos, Regs& r, void (C::*member)(Regs&)) { (Module<C>(dos).*member)(r); }
template <class C>
void CallMember(Dos& dos, Regs& r, void (C::*member)(Dos&, Regs&)) { (Module<C>(dos).*member)(dos, r); }

template <auto Member>
void Run(Dos& dos, Regs& r) { CallMember(dos, r, Member); }

constexpr ServiceEntry Table[] = {
    {0x00, "Terminate program", Run<&Processes::TerminateProgram>},
    {0x01, "Keyboard input with echo", Run<&Console::KeyboardInputWithEcho>},
    {0x02, "Display output", Run<&Console::DisplayOutput>},
    {0x06, "Direct console I/O", Run<&Console::DirectConsoleIo>},
    {0x07, "Direct console input", Run<&Console::DirectConsoleInput>},
    {0x08, "Console input without echo", Run<&Console::ConsoleInput>},
    {0x09, "Display string", Run<&Console::DisplayString>},
    {0x0A, "Buffered keyboard input", Run<&Console::BufferedInput>},
    {0x0B, "Check input status", Run<&Console::CheckInputStatus>},
    {0x0C, "Flush buffer and read", Run<&Console::FlushAndRead>},
    {0x0D, "Disk reset", Run<&Dos::DiskReset>},
    {0x0E, "Select default drive", Run<&Files::SelectDrive>},
    {0x0F, "Open file with FCB", Run<&Files::FcbOpen>},
    {0x10, "Close file with FCB", Run<&Files::FcbClose>},
    {0x14, "Sequential read with FCB", Run<&Files::FcbRead>},
    {0x15, "Sequential write with FCB", Run<&Files::FcbWrite>},
    {0x16, "Create file with FCB", Run<&Files::FcbCreate>},
    {0x19, "Get default drive", Run<&Files::GetDefaultDrive>},
    {0x1A, "Set disk transfer address", Run<&Files::SetDta>},
    {0x25, "Set interrupt vector", Run<&Dos::SetVectorService>},
    {0x29, "Parse filename into FCB", Run<&Files::ParseFileName>},
    {0x2A, "Get date", Run<&Dos::GetDate>},
    {0x2B, "Set date", Run<&Dos::SetDate>},
    {0x2C, "Get time", Run<&Dos::GetTime>},
    {0x2D, "Set time", Run<&Dos::SetTime>},
    {0x2E, "Set verify flag", Run<&Dos::SetVerifyFlag>},
    {0x2F, "Get disk transfer address", Run<&Files::GetDta>},
    {0x30, "Get DOS version", Run<&Dos::GetVersion>},
    {0x31, "Keep process", Run<&Processes::KeepProcess>},
    {0x33, "Ctrl+Break checking", Run<&Dos::BreakChecking>},
    {0x34, "Get InDOS flag address", Run<&Dos::GetInDosAddress>},
    {0x35, "Get interrupt vector", Run<&Dos::GetVectorService>},
    {0x36, "Get free disk space", Run<&Files::GetFreeSpace>},
    {0x39, "Make directory", Run<&Files::MakeDirectory>},
    {0x3A, "Remove directory", Run<&Files::RemoveDirectory>},
    {0x3B, "Change current directory", Run<&Files::ChangeDirectory>},
    {0x3C, "Create or truncate file", Run<&Files::CreateOrTruncate>},
    {0x3D, "Open file", Run<&Files::OpenExisting>},
    {0x3E, "Close file", Run<&Files::CloseHandle>},
    {0x3F, "Read from file or device", Run<&Files::ReadFromHandle>},
    {0x40, "Write to file or device", Run<&Files::WriteToHandle>},
    {0x41, "Delete file", Run<&Files::DeleteFile>},
    {0x42, "Move file pointer", Run<&Files::MovePointer>},
    {0x43, "Get or set file attributes", Run<&Files::FileAttributes>},
    {0x44, "I/O control for devices", Run<&Files::IoControl>},
    {0x45, "Duplicate handle", Run<&Files::DuplicateHandle>},
    {0x46, "Force duplicate handle", Run<&Files::ForceDuplicate>},
    {0x47, "Get current directory", Run<&Files::GetCurrentDirectory>},
    {0x48, "Allocate memory", Run<&MemoryBlocks::AllocateMemory>},
    {0x49, "Free memory", Run<&MemoryBlocks::FreeMemory>},
    {0x4A, "Resize memory block", Run<&MemoryBlocks::ResizeMemory>},
    {0x4B, "Load or execute program", Run<&Processes::ExecProgram>},
    {0x4C, "Terminate with return code", Run<&Processes::TerminateWithCode>},
    {0x4D, "Get return code", Run<&Processes::GetReturnCode>},
    {0x4E, "Find first matching file", Run<&Files::FindFirst>},
    {0x4F, "Find next matching file", Run<&Files::FindNext>},
    {0x50, "Set PSP", Run<&Processes::SetPsp>},
    {0x51, "Get PSP", Run<&Processes::GetPsp>},
    {0x52, "Get list of lists", Run<&Dos::GetListOfLists>},
    {0x54, "Get verify flag", Run<&Dos::GetVerifyFlag>},
    {0x56, "Rename file", Run<&Files::RenameFile>},
    {0x57, "Get or set file date and time", Run<&Files::FileDateTime>},
    {0x5B, "Create new file", Run<&Files::CreateNew>},
    {0x5D, "Server function (swappable data area)", Run<&Dos::ServerFunction>},
    {0x60, "Canonical file name", Run<&Files::CanonicalName>},
    {0x62, "Get PSP", Run<&Processes::GetPsp>},
    {0x69, "Get or set media ID (serial number)", Run<&Files::MediaId>},
    {0x6C, "Extended open or create", Run<&Files::ExtendedOpen>},
};

// The entries by function number.
constexpr std::array<const ServiceEntry*, 256> ByFunction() {
    std::array<const ServiceEntry*, 256> by{};
    for (const ServiceEntry& e : Table) by[e.Function] = &e;
    return by;
}
constexpr std::array<const ServiceEntry*, 256> Index = ByFunction();

}  // namespace

const ServiceEntry* Dos::Service(uint8_t function) { return Index[function]; }

}  // namespace pc::dos
