#include "platform/dos/processes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/memory_blocks.h"
#include "program_interface/layouts.h"
#include "platform/machine.h"
#include "platform/real_code.h"
#include "platform/dos/program_image.h"

namespace pc::dos {

namespace {
// Scratch area in kernel data for execs that the host starts.
constexpr uint16_t HostExecArea = 0x0200;
constexpr uint16_t EnvironmentLimit = 0x8000;

uint16_t Paragraphs(uint32_t bytes) { return uint16_t((bytes + 15) / 16); }

// The paragraphs of the memory block at `segment`, as its header says.
uint16_t BlockParagraphs(const Memory& m, uint16_t segment) {
    return m.Read16(FarPtr(uint16_t(segment - 1), offsetof(MemoryBlockHeader, Size)));
}

// "PROG.EXE" of "C:\\DIR\\PROG.EXE".
std::string FileName(const std::string& path) { return path.substr(path.find_last_of("\\:") + 1); }

std::string BaseName(const std::string& path) {
    std::string name = FileName(path);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    return name.substr(0, 8);
}
}  // namespace

Processes::Processes(Dos& dos) : dos_(dos) {}
Processes::~Processes() = default;

Process* Processes::ByPsp(uint16_t psp) {
    auto it = processes_.find(psp);
    return it == processes_.end() ? nullptr : it->second.get();
}

Process* Processes::Running() {
    uint16_t segment = dos_.machine().interrupts.RunningSegment();
    if (Process* p = segment ? ByPsp(segment) : nullptr) return p;
    return ByPsp(dos_.CurrentPsp());
}

void Processes::CreateRootProcess(const std::string& environment) {
    Memory& m = dos_.machine().memory;
    uint16_t largest;
    uint16_t env_size = Paragraphs(uint32_t(environment.size()) + 4);
    uint16_t psp = dos_.blocks().Allocate(0x10, block::DosOwner, largest).Value();
    uint16_t env = dos_.blocks().Allocate(env_size, psp, largest).Value();
    dos_.blocks().SetOwner(psp, psp);
    dos_.blocks().SetName(psp, "COMMAND");
    // Master environment: the strings, the empty string, and a count of 0 (no program path).
    m.WriteBlock(FarPtr(env, 0), environment.data(), uint32_t(environment.size()));
    m.Write8(FarPtr(env, uint16_t(environment.size())), 0);
    m.Write16(FarPtr(env, uint16_t(environment.size() + 1)), 0);

    auto process = std::make_unique<Process>();
    process->Psp = psp;
    process->Parent = psp;
    process->Environment = env;
    process->Path = "";
    BuildPsp(*process, 0x10, FarPtr());
    m.Write16(FarPtr(psp, offsetof(Psp, ParentPsp)), psp);
    root_psp_ = psp;
    dos_.SetCurrentPsp(psp);
    processes_[psp] = std::move(process);
    if (dos_.observer()) dos_.observer()->ProcessStarted(psp, psp);
}

std::optional<uint16_t> Processes::CreateHostProcess(const std::string& name, uint16_t data_paragraphs,
                                                     uint16_t environment_bytes) {
    Memory& m = dos_.machine().memory;
    uint16_t largest;
    uint16_t block_size = uint16_t(0x10 + data_paragraphs);
    auto block = dos_.blocks().Allocate(block_size, root_psp_, largest);
    if (!block.Ok()) return std::nullopt;
    uint16_t psp = block.Value();
    auto env = dos_.blocks().Allocate(Paragraphs(environment_bytes), psp, largest);
    if (!env.Ok()) {
        dos_.blocks().Free(psp);
        return std::nullopt;
    }
    dos_.blocks().SetOwner(psp, psp);
    dos_.blocks().SetName(psp, name);
    for (uint16_t i = 0; i < Paragraphs(environment_bytes) * 16; ++i) m.Write8(FarPtr(env.Value(), i), 0);

    auto process = std::make_unique<Process>();
    process->Psp = psp;
    process->Parent = root_psp_;
    process->Environment = env.Value();
    process->Resident = true;
    BuildPsp(*process, block_size, FarPtr());
    processes_[psp] = std::move(process);
    if (dos_.observer()) dos_.observer()->ProcessStarted(psp, root_psp_);
    return psp;
}

DosResult<uint16_t> Processes::BuildEnvironment(uint16_t parent_env, const std::string& program_path) {
    Memory& m = dos_.machine().memory;
    std::string strings;
    if (parent_env != 0) {
        // Copy the strings up to the empty one that ends them.
        for (uint16_t i = 0; i < EnvironmentLimit; ++i) {
            uint8_t c = m.Read8(FarPtr(parent_env, i));
            if (c == 0 && (strings.empty() || strings.back() == '\0')) break;
            strings.push_back(char(c));
        }
    }
    strings.push_back('\0');
    std::string block = strings;
    block.push_back('\x01');
    block.push_back('\0');
    block += program_path;
    block.push_back('\0');
    uint16_t largest;
    auto env = dos_.blocks().Allocate(Paragraphs(uint32_t(block.size())), dos_.CurrentPsp(), largest);
    if (env.Ok()) m.WriteBlock(FarPtr(env.Value(), 0), block.data(), uint32_t(block.size()));
    return env;
}

void Processes::BuildPsp(Process& process, uint16_t block_size, FarPtr params) {
    Memory& m = dos_.machine().memory;
    Interrupts& ints = dos_.machine().interrupts;
    Psp psp{};
    psp.Int20[0] = 0xCD;
    psp.Int20[1] = 0x20;
    psp.MemoryTop = uint16_t(process.Psp + block_size);
    psp.FarCallDos[0] = 0x9A;
    psp.FarCallDos[1] = uint8_t(CpmCallTarget.Offset);
    psp.FarCallDos[2] = uint8_t(CpmCallTarget.Offset >> 8);
    psp.FarCallDos[3] = uint8_t(CpmCallTarget.Segment);
    psp.FarCallDos[4] = uint8_t(CpmCallTarget.Segment >> 8);
    psp.TerminateVector = ints.Vector(0x22);
    psp.BreakVector = ints.Vector(0x23);
    psp.CriticalErrorVector = ints.Vector(0x24);
    psp.ParentPsp = process.Parent;
    std::memset(psp.HandleTable, 0xFF, sizeof psp.HandleTable);
    psp.EnvironmentSegment = process.Environment;
    psp.HandleCount = 20;
    psp.HandleTablePointer = FarPtr(process.Psp, offsetof(Psp, HandleTable));
    psp.PreviousPsp = FarPtr(0xFFFF, 0xFFFF);
    psp.DosCall[0] = 0xCD;
    psp.DosCall[1] = 0x21;
    psp.DosCall[2] = 0xCB;
    std::memset(psp.Fcb1 + 1, ' ', 11);
    std::memset(psp.Fcb2 + 1, ' ', 11);
    psp.Tail[0] = '\r';
    if (!params.IsNull()) {
        auto p = m.ReadStruct<ExecParams>(params);
        FarPtr tail = p.Tail;
        if (!tail.IsNull()) {
            uint8_t length = std::min<uint8_t>(m.Read8(tail), 126);
            psp.TailLength = length;
            m.ReadBlock(tail + 1, psp.Tail, length);
            psp.Tail[length] = '\r';
        }
        FarPtr fcb1 = p.Fcb1, fcb2 = p.Fcb2;
        if (!fcb1.IsNull() && fcb1.Segment != 0xFFFF) m.ReadBlock(fcb1, psp.Fcb1, 16);
        if (!fcb2.IsNull() && fcb2.Segment != 0xFFFF) m.ReadBlock(fcb2, psp.Fcb2, 16);
    }
    m.WriteStruct(FarPtr(process.Psp, 0), psp);
}

DosResult<Process*> Processes::Load(FarPtr path_ptr, FarPtr params) {
    Memory& m = dos_.machine().memory;
    std::string path = m.ReadString(path_ptr, 127);
    if (!dos_.program_files()) return DosError::FileNotFound;
    auto file = dos_.program_files()->ReadProgramFile(path);
    if (!file.Ok()) return file.Error() == DosError::None ? DosError::FileNotFound : file.Error();
    const std::string& bytes = file.Value().Bytes;
    // A file that names a program of the package starts it natively; any other is real code.
    auto name = ProgramRegistry::NameInFile(bytes);
    const ProgramEntry* entry = name ? dos_.machine().programs().Find(*name) : nullptr;
    // A marker file whose program this PC does not have runs nothing; the package's real .EXE
    // files carry the mark too and are real code when asked for, or when their program is missing.
    bool real_build = IsExe(bytes);
    if (name && !entry && !real_build) return DosError::BadFormat;
    if (real_build && dos_.machine().config().RealModePackage) entry = nullptr;

    uint16_t parent_env = m.Read16(FarPtr(dos_.CurrentPsp(), offsetof(Psp, EnvironmentSegment)));
    if (!params.IsNull()) {
        uint16_t given = m.ReadStruct<ExecParams>(params).Environment;
        if (given != 0) parent_env = given;
    }
    auto environment = BuildEnvironment(parent_env, file.Value().CanonicalPath);
    if (!environment.Ok()) return environment.Error();
    uint16_t env = environment.Value();

    auto process = std::make_unique<Process>();
    process->Parent = dos_.CurrentPsp();
    process->Environment = env;
    process->Path = file.Value().CanonicalPath;
    process->Entry = entry;
    auto block = entry ? AllocateNative(*entry) : LoadReal(*process, bytes);
    if (!block.Ok()) {
        dos_.blocks().Free(env);
        return block.Error();
    }
    uint16_t psp = block.Value();
    process->Psp = psp;
    dos_.blocks().SetOwner(env, psp);
    dos_.blocks().SetOwner(psp, psp);
    dos_.blocks().SetName(psp, BaseName(file.Value().CanonicalPath));
    BuildPsp(*process, BlockParagraphs(m, psp), params);
    // A native program's image stands in for its bytes: an INT 3 filler in the code area.
    if (entry) m.Fill(FarPtr(psp, 0x100), 0xCC, entry->Layout.CodeBytes);
    Process* raw = process.get();
    processes_[psp] = std::move(process);
    return raw;
}

DosResult<uint16_t> Processes::AllocateNative(const ProgramEntry& entry) {
    // A program gets the largest free block, as DOS gives a program whose header asks for all
    // memory; it needs at least its PSP and image.
    uint16_t largest = 0;
    dos_.blocks().Allocate(0xFFFF, 0, largest);
    if (uint32_t(largest) * 16 < entry.Layout.ImageBytes()) return DosError::InsufficientMemory;
    return dos_.blocks().Allocate(largest, block::DosOwner, largest);
}

DosResult<uint16_t> Processes::LoadReal(Process& process, std::string_view file) {
    auto read = ReadProgramImage(file);
    if (!read.Ok()) return read.Error();
    const ProgramImage& image = read.Value();
    // The PSP, the module and what the header asks for at least (a .COM: a paragraph of stack).
    uint32_t need = 0x10 + uint32_t(image.ModuleParagraphs()) + (image.Exe ? image.MinParagraphs : 1);
    uint32_t want = image.MaxParagraphs == 0 ? need : 0x10 + uint32_t(image.ModuleParagraphs()) + image.MaxParagraphs;
    uint16_t largest = 0;
    dos_.blocks().Allocate(0xFFFF, 0, largest);
    if (need > 0xFFFF || largest < need) return DosError::InsufficientMemory;
    uint16_t size = uint16_t(std::min<uint32_t>(std::max(want, need), largest));
    auto block = dos_.blocks().Allocate(size, block::DosOwner, largest);
    if (!block.Ok()) return block.Error();
    uint16_t psp = block.Value();
    uint16_t load = uint16_t(psp + 0x10);
    Memory& m = dos_.machine().memory;
    LoadProgramImage(m, image, load, load);
    process.RealCode = true;
    process.Start = FarPtr(uint16_t(load + image.CodeSegment), image.InstructionPointer);
    process.Stack = FarPtr(uint16_t(load + image.StackSegment), image.StackPointer);
    if (!image.Exe) {
        // A .COM's stack is the top of its segment, or of its block when that is smaller; the
        // word of 0 there returns to the INT 20h at PSP:0000.
        if (size < 0x1000) process.Stack.Offset = uint16_t(size * 16 - 2);
        m.Write16(process.Stack, 0);
    }
    return psp;
}

void Processes::Run(Process& process) {
    Machine& machine = dos_.machine();
    Interrupts& ints = machine.interrupts;
    uint8_t outer_in_dos = dos_.InDos();
    uint16_t outer_segment = ints.RunningSegment();
    // The program runs outside DOS: the exec call has, as far as DOS knows, returned into it.
    dos_.SetInDos(0);
    dos_.SetCurrentPsp(process.Psp);
    ints.SetRunningSegment(process.Psp);
    if (dos_.observer()) dos_.observer()->ProcessStarted(process.Psp, process.Parent);
    ProgramExit exit{0, ExitKind::Normal, 0};
    try {
        exit = process.RealCode ? RunReal(process) : RunNative(process);
    } catch (const ProgramExit& e) {
        exit = e;
    } catch (...) {
        ints.SetRunningSegment(outer_segment);
        dos_.SetInDos(outer_in_dos);
        throw;
    }
    ints.SetRunningSegment(outer_segment);
    if (process.RealCode)
        FinishReal(process, exit);
    else
        Finish(process, exit);
    dos_.SetInDos(outer_in_dos);
}

void Processes::FinishReal(Process& process, const ProgramExit& exit) {
    // What the program owned, before it is given back (a resident one keeps it): no vector may
    // lead there after.
    std::vector<std::pair<uint32_t, uint32_t>> freed;
    if (auto chain = dos_.blocks().Walk(); chain && exit.Kind != ExitKind::Resident) {
        std::vector<uint16_t> owners{process.Psp};
        for (size_t i = 0; i < owners.size(); ++i) {
            std::vector<uint16_t> children = LoadedChildren(owners[i]);
            owners.insert(owners.end(), children.begin(), children.end());
        }
        for (const BlockInfo& block : *chain)
            if (std::find(owners.begin(), owners.end(), block.Owner) != owners.end())
                freed.emplace_back(uint32_t(block.Segment()) * 16, (uint32_t(block.Segment()) + block.Size) * 16);
    }
    std::string name = FileName(process.Path);
    Finish(process, exit);
    CheckAfterRealProgram(name, freed);
}

ProgramExit Processes::RunNative(Process& process) {
    uint32_t need = process.Entry->Layout.MemoryBytes();
    uint16_t block_size = BlockParagraphs(dos_.machine().memory, process.Psp);
    if (uint32_t(block_size) * 16 < need) {
        // What a C start-up does when its data and stack do not fit the block it was given.
        dos_.console().WriteHandle(2, "Abnormal program termination\r\n");
        return ProgramExit{3, ExitKind::Normal, 0};
    }
    process.Instance = process.Entry->Create();
    return ProgramExit{uint8_t(process.Instance->Get().Main()), ExitKind::Normal, 0};
}

ProgramExit Processes::RunReal(Process& process) {
    // As DOS starts a program: DS and ES the PSP, AX the validity of the two FCBs' drives.
    CpuRegisters regs;
    regs.SetCodeAt(process.Start);
    regs.SS = process.Stack.Segment;
    regs.ESP = process.Stack.Offset;
    regs.DS = regs.ES = process.Psp;
    // Its stack is looked at whenever the processor comes to the machine.
    uint16_t block_size = BlockParagraphs(dos_.machine().memory, process.Psp);
    StackBounds bounds{process.Stack.Segment, process.Stack.Offset, uint32_t(process.Psp) * 16,
                       (uint32_t(process.Psp) + block_size) * 16, process.Stack.Segment == process.Psp};
    RealCode& real = dos_.machine().real_code();
    struct Bounded {
        RealCode& real;
        StackBounds outer;
        std::string outer_name;
        ~Bounded() {
            real.SetStackBounds(outer);
            real.SetRunningName(outer_name);
        }
    } bounded{real, real.SetStackBounds(bounds), real.SetRunningName(FileName(process.Path))};
    std::string stop;
    for (;;) {
        try {
            CpuResult result = real.RunProgram(regs);
            stop = DescribeStop(result);
        } catch (const RealCodeStopped& stopped) {
            stop = stopped.what();
        } catch (const ProgramExit& exit) {
            // A program this one loaded and started itself ended: this one goes on.
            Process* child = RunningInCaller(process);
            if (!child) throw;
            ResumeCaller(*child, exit, regs);
            continue;
        }
        break;
    }
    // The processor stopped where a PC would have crashed or hung: the program ends, its memory
    // is given back, and the prompt comes back. The line names the program whose code ran.
    Process* child = RunningInCaller(process);
    std::string name = FileName((child ? *child : process).Path);
    dos_.console().WriteHandle(2, name + " stopped: " + stop + "\r\n");
    return ProgramExit{0xFF, ExitKind::Normal, 0};
}

Process* Processes::RunningInCaller(const Process& process) {
    Process* current = ByPsp(dos_.CurrentPsp());
    for (Process* p = current; p && p->RunsInCaller; p = ByPsp(p->Parent))
        if (p->Parent == process.Psp) return current;
    return nullptr;
}

void Processes::ResumeCaller(Process& child, const ProgramExit& exit, CpuRegisters& regs) {
    Memory& m = dos_.machine().memory;
    // DOS goes back to the terminate address in the PSP (a debugger puts its own there) on the
    // stack the parent had at its last DOS call; the other registers are the exec call's.
    FarPtr back = m.ReadFar(FarPtr(child.Psp, offsetof(Psp, TerminateVector)));
    uint16_t parent = child.Parent;
    regs = child.Resume;
    FinishReal(child, exit);
    FarPtr stack = m.ReadFar(FarPtr(parent, offsetof(Psp, SavedStack)));
    regs.SS = stack.Segment;
    regs.ESP = stack.Offset;
    regs.SetCodeAt(back);
    regs.EFlags |= flags::Interrupt;
    dos_.SetInDos(0);
}

std::vector<uint16_t> Processes::LoadedChildren(uint16_t psp) const {
    std::vector<uint16_t> children;
    for (const auto& [child_psp, child] : processes_)
        if (child->Parent == psp && child_psp != psp && !child->Resident) children.push_back(child_psp);
    return children;
}

void Processes::CheckAfterRealProgram(const std::string& name, const std::vector<std::pair<uint32_t, uint32_t>>& freed) {
    if (!dos_.blocks().Walk()) throw MachineFault(name + " damaged DOS's chain of memory blocks");
    Interrupts& ints = dos_.machine().interrupts;
    for (int number = 0; number < 256; ++number) {
        // The bytes of INT 30h and 31h are the CP/M call's far jump.
        if (number == 0x30 || number == 0x31) continue;
        FarPtr target = ints.Vector(uint8_t(number));
        uint32_t at = target.Linear();
        if (ints.IsBound(target)) continue;
        for (const auto& [begin, end] : freed) {
            if (at < begin || at >= end) continue;
            char line[96];
            std::snprintf(line, sizeof line, "%s ended and left INT %02Xh in the memory it gave back", name.c_str(),
                          number);
            throw MachineFault(line);
        }
    }
}

void Processes::Finish(Process& process, const ProgramExit& exit) {
    Machine& machine = dos_.machine();
    Memory& m = machine.memory;
    auto psp = m.ReadStruct<Psp>(FarPtr(process.Psp, 0));
    machine.interrupts.SetVector(0x22, psp.TerminateVector);
    machine.interrupts.SetVector(0x23, psp.BreakVector);
    machine.interrupts.SetVector(0x24, psp.CriticalErrorVector);
    bool resident = exit.Kind == ExitKind::Resident;
    if (dos_.observer()) dos_.observer()->ProcessEnded(process.Psp, resident);
    dta_.erase(process.Psp);
    uint16_t parent = process.Parent;
    if (resident) {
        uint16_t largest;
        // DOS keeps at least the PSP's six paragraphs... and never more than the block has.
        uint16_t size = BlockParagraphs(m, process.Psp);
        uint16_t keep = std::clamp<uint16_t>(exit.KeepParagraphs, 6, size);
        dos_.blocks().Resize(process.Psp, keep, largest);
        process.Resident = true;
    } else {
        // A program it loaded and that never ended goes with it.
        for (uint16_t child : LoadedChildren(process.Psp))
            if (Process* p = ByPsp(child)) Finish(*p, ProgramExit{0, ExitKind::Normal, 0});
        dos_.blocks().FreeOwnedBy(process.Psp);
        processes_.erase(process.Psp);
    }
    return_code_ = uint16_t((uint16_t(exit.Kind) << 8) | exit.Code);
    dos_.SetCurrentPsp(parent);
}

DosResult<void> Processes::Exec(uint8_t mode, FarPtr path, FarPtr params) {
    Memory& m = dos_.machine().memory;
    switch (mode) {
    case 0x00:  // Load and execute
    case 0x01: {  // Load without executing
        auto loaded = Load(path, params);
        if (!loaded.Ok()) return loaded.Error();
        Process& process = *loaded.Value();
        if (mode == 0x00) {
            Run(process);
            return {};
        }
        if (process.RealCode) {
            // The caller gets the program's own start and stack, with the word of AX DOS pushes.
            FarPtr stack(process.Stack.Segment, uint16_t(process.Stack.Offset - 2));
            m.Write16(stack, 0);
            m.WriteStruct(params + offsetof(ExecParams, InitialStack), LeFar(stack));
            m.WriteStruct(params + offsetof(ExecParams, EntryPoint), LeFar(process.Start));
            if (const CpuRegisters* caller = dos_.machine().real_code().WaitingCaller()) {
                // Real code runs it itself; when it ends, DOS returns to the address after this
                // call (unless the caller puts another into the PSP) on the caller's stack.
                process.RunsInCaller = true;
                process.Resume = *caller;
                m.WriteStruct(FarPtr(process.Psp, offsetof(Psp, TerminateVector)), LeFar(caller->CodeAt()));
                m.WriteStruct(FarPtr(process.Parent, offsetof(Psp, SavedStack)), LeFar(caller->StackTop()));
            }
            // It has the parent's handles from now on, as DOS gives them at the load.
            if (dos_.observer()) dos_.observer()->ProcessStarted(process.Psp, process.Parent);
            dos_.SetCurrentPsp(process.Psp);
            return {};
        }
        // The caller gets the start address and stack; calling the entry address runs the program.
        uint16_t top = uint16_t(process.Entry->Layout.StackTop() - 2);
        FarPtr entry(process.Psp, 0x100);
        uint16_t psp = process.Psp;
        dos_.machine().interrupts.Bind(
            entry,
            [this, psp](Regs&) {
                if (Process* p = ByPsp(psp)) Run(*p);
                return HandlerResult::Answered;
            },
            nullptr, 0, "program entry");
        process.NextEntryOffset = 0x104;
        m.WriteStruct(params + offsetof(ExecParams, InitialStack), LeFar(FarPtr(psp, top)));
        m.WriteStruct(params + offsetof(ExecParams, EntryPoint), LeFar(entry));
        dos_.SetCurrentPsp(psp);
        return {};
    }
    case 0x03: {  // Load overlay
        std::string name = m.ReadString(path, 127);
        if (!dos_.program_files()) return DosError::FileNotFound;
        auto file = dos_.program_files()->ReadProgramFile(name);
        if (!file.Ok()) return file.Error() == DosError::None ? DosError::FileNotFound : file.Error();
        const std::string& bytes = file.Value().Bytes;
        auto p = m.ReadStruct<OverlayParams>(params);
        if (IsExe(bytes) && !ProgramRegistry::NameInFile(bytes)) {
            // An .EXE overlay: its module, relocated by the factor the caller gives.
            auto image = ReadProgramImage(bytes);
            if (!image.Ok()) return image.Error();
            if (uint32_t(p.LoadSegment) * 16 + image.Value().Module.size() > uint32_t(MemoryEndSegment) * 16)
                return DosError::InsufficientMemory;
            LoadProgramImage(m, image.Value(), p.LoadSegment, p.Relocation);
            return {};
        }
        m.WriteBlock(FarPtr(p.LoadSegment, 0), bytes.data(), uint32_t(std::min<size_t>(bytes.size(), 0xFFF0)));
        return {};
    }
    default:
        return DosError::InvalidFunction;
    }
}

DosResult<uint16_t> Processes::RunFromHost(const std::string& path, const std::string& tail) {
    Memory& m = dos_.machine().memory;
    FarPtr area(KernelDataSegment, HostExecArea);
    FarPtr path_ptr = area;
    FarPtr tail_ptr = area + 0x80;
    FarPtr params = area + 0x120;
    m.WriteString(path_ptr, path.substr(0, 127));
    std::string t = tail.substr(0, 126);
    m.Write8(tail_ptr, uint8_t(t.size()));
    m.WriteBlock(tail_ptr + 1, t.data(), uint32_t(t.size()));
    m.Write8(tail_ptr + uint16_t(1 + t.size()), '\r');
    ExecParams p{};
    p.Tail = tail_ptr;
    p.Fcb1 = FarPtr(0xFFFF, 0xFFFF);
    p.Fcb2 = FarPtr(0xFFFF, 0xFFFF);
    m.WriteStruct(params, p);
    Regs r;
    r.AX = 0x4B00;
    r.DS = path_ptr.Segment;
    r.DX = path_ptr.Offset;
    r.ES = params.Segment;
    r.BX = params.Offset;
    dos_.machine().Raise(0x21, r);
    if (r.CF()) return DosError(r.AX);
    return return_code_;
}

void Processes::Terminate(uint8_t code, ExitKind kind, uint16_t keep_paragraphs) {
    throw ProgramExit{code, kind, keep_paragraphs};
}

void Processes::TerminateProgram(Regs&) { Terminate(0, ExitKind::Normal); }
void Processes::KeepProcess(Regs& r) { Terminate(r.AL(), ExitKind::Resident, r.DX); }
void Processes::ExecProgram(Regs& r) { Dos::Finish(r, Exec(r.AL(), FarPtr(r.DS, r.DX), FarPtr(r.ES, r.BX))); }
void Processes::TerminateWithCode(Regs& r) { Terminate(r.AL(), ExitKind::Normal); }
void Processes::GetReturnCode(Regs& r) {
    r.AX = return_code_;
    Dos::Succeed(r);
}
void Processes::SetPsp(Regs& r) { dos_.SetCurrentPsp(r.BX); }
void Processes::GetPsp(Regs& r) { r.BX = dos_.CurrentPsp(); }

}  // namespace pc::dos
