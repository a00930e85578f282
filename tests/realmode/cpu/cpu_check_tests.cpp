// The processor check at the start of each real DOS executable: the program's start is run on an
// x86 emulator in 16-bit real mode with the FLAGS that PUSHF gives on an 8086 (bits 12 to 15
// always set) or on an 80286 in real mode (always clear), and DOS's INT 21h answered by the test.
// On both the program must write its message, end with exit code 1 and have asked DOS for
// nothing else, using only 8086 instructions on the way; on a 386 it goes on to its start-up.

#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum class Cpu { I8086, I286, I386 };

// Where the program is loaded: its PSP, then the image 100h bytes above.
constexpr uint16_t PspSegment = 0x0FF0;
constexpr uint16_t LoadSegment = PspSegment + 0x10;
constexpr uint64_t MemoryBytes = 0x100000;

struct DosCall {
    uint8_t Function = 0;
    std::string Text;  // the string of function 09h, without its '$'
    uint8_t ExitCode = 0;
};

struct StartRun {
    Cpu Processor = Cpu::I386;
    std::vector<DosCall> Calls;
    std::vector<uint64_t> Not8086;  // addresses of instructions an 8086 does not have
    bool PreviousWasPushf = false;
    std::string Error;
};

uint32_t Reg(uc_engine* uc, int id) {
    uint32_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
}

uint32_t Linear(uint32_t segment, uint32_t offset) { return (segment << 4) + (offset & 0xFFFF); }

// The first byte of an instruction that no 8086 decodes as the assembler meant it: the 386's
// operand and address size and FS/GS prefixes, the 0Fh opcodes, and the 186's new instructions.
bool Not8086Opcode(uint8_t byte) {
    return byte == 0x0F || (byte >= 0x60 && byte <= 0x6F) || byte == 0xC0 || byte == 0xC1 || byte == 0xC8 ||
           byte == 0xC9;
}

void OnCode(uc_engine* uc, uint64_t address, uint32_t, void* user) {
    StartRun& run = *static_cast<StartRun*>(user);
    // The word PUSHF has just pushed, as the processor asked for would have pushed it.
    if (run.PreviousWasPushf && run.Processor != Cpu::I386) {
        uint32_t top = Linear(Reg(uc, UC_X86_REG_SS), Reg(uc, UC_X86_REG_SP));
        uint16_t flags = 0;
        uc_mem_read(uc, top, &flags, 2);
        flags = run.Processor == Cpu::I8086 ? uint16_t(flags | 0xF000) : uint16_t(flags & 0x0FFF);
        uc_mem_write(uc, top, &flags, 2);
    }
    uint8_t opcode = 0;
    uc_mem_read(uc, address, &opcode, 1);
    run.PreviousWasPushf = opcode == 0x9C;
    if (Not8086Opcode(opcode)) run.Not8086.push_back(address);
}

void OnInterrupt(uc_engine* uc, uint32_t number, void* user) {
    StartRun& run = *static_cast<StartRun*>(user);
    if (number != 0x21) {
        run.Error = "INT " + std::to_string(number);
        uc_emu_stop(uc);
        return;
    }
    DosCall call;
    uint32_t ax = Reg(uc, UC_X86_REG_AX);
    call.Function = uint8_t(ax >> 8);
    if (call.Function == 0x09) {
        uint32_t at = Linear(Reg(uc, UC_X86_REG_DS), Reg(uc, UC_X86_REG_DX));
        for (char c = 0; call.Text.size() < 200; ++at) {
            uc_mem_read(uc, at, &c, 1);
            if (c == '$') break;
            call.Text += c;
        }
        run.Calls.push_back(call);
        return;
    }
    call.ExitCode = uint8_t(ax);
    run.Calls.push_back(call);
    // Anything but a string ends the test's run: an exit, or the start-up that follows the check.
    uc_emu_stop(uc);
}

std::string ReadExe(const std::string& name) {
    std::ifstream in(std::string(KU_DOS_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t HeaderWord(const std::string& exe, size_t at) {
    return uint16_t(uint8_t(exe[at]) | uint8_t(exe[at + 1]) << 8);
}

// Loads `name` as DOS loads an MZ program without relocations and runs it from its entry.
StartRun RunStart(const std::string& name, Cpu cpu) {
    StartRun run;
    run.Processor = cpu;
    std::string exe = ReadExe(name);
    if (exe.size() < 64 || exe.substr(0, 2) != "MZ") {
        run.Error = "no MZ program " + name;
        return run;
    }
    uc_engine* uc = nullptr;
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) {
        run.Error = "no emulator";
        return run;
    }
    uc_mem_map(uc, 0, MemoryBytes, UC_PROT_ALL);
    size_t header = size_t(HeaderWord(exe, 0x08)) * 16;
    uc_mem_write(uc, Linear(LoadSegment, 0), exe.data() + header, exe.size() - header);
    const uint8_t psp_start[2] = {0xCD, 0x20};
    uc_mem_write(uc, Linear(PspSegment, 0), psp_start, 2);
    uint32_t cs = LoadSegment + HeaderWord(exe, 0x16), ip = HeaderWord(exe, 0x14);
    uint32_t ss = LoadSegment + HeaderWord(exe, 0x0E), sp = HeaderWord(exe, 0x10);
    uint32_t ds = PspSegment, flags = 0x0202;
    uc_reg_write(uc, UC_X86_REG_CS, &cs);
    uc_reg_write(uc, UC_X86_REG_IP, &ip);
    uc_reg_write(uc, UC_X86_REG_SS, &ss);
    uc_reg_write(uc, UC_X86_REG_SP, &sp);
    uc_reg_write(uc, UC_X86_REG_DS, &ds);
    uc_reg_write(uc, UC_X86_REG_ES, &ds);
    uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
    uc_hook code_hook, interrupt_hook;
    uc_hook_add(uc, &code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode), &run, 1, 0);
    uc_hook_add(uc, &interrupt_hook, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), &run, 1, 0);
    uc_err err = uc_emu_start(uc, Linear(cs, ip), MemoryBytes, 0, 100000);
    if (err != UC_ERR_OK && run.Error.empty()) run.Error = uc_strerror(err);
    uc_close(uc);
    return run;
}

struct Program {
    const char* File;
    const char* Name;
};
constexpr Program Programs[] = {{"KURES.EXE", "KuRes"}, {"KUDIR.EXE", "KuDir"}, {"KUINSTAL.EXE", "KuInstal"}};

TEST(CpuCheck, OnAn8086OrA286EachProgramSaysWhatItNeedsAndEnds) {
    for (const Program& program : Programs) {
        for (Cpu cpu : {Cpu::I8086, Cpu::I286}) {
            SCOPED_TRACE(std::string(program.File) + (cpu == Cpu::I8086 ? " on an 8086" : " on a 286"));
            StartRun run = RunStart(program.File, cpu);
            ASSERT_EQ(run.Error, "");
            ASSERT_EQ(run.Calls.size(), 2u);
            EXPECT_EQ(run.Calls[0].Function, 0x09);
            EXPECT_EQ(run.Calls[0].Text, std::string(program.Name) + " needs an 80386 or later. Bye....\r\n");
            EXPECT_EQ(run.Calls[1].Function, 0x4C);
            EXPECT_EQ(run.Calls[1].ExitCode, 1);
            EXPECT_TRUE(run.Not8086.empty()) << "a 386 instruction ran at " << std::hex << run.Not8086.front();
        }
    }
}

// On a 386 the check lets the program go on: its first DOS call is the start-up's resize of its
// memory block, with no message before it.
TEST(CpuCheck, OnA386TheProgramStartsUp) {
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.File);
        StartRun run = RunStart(program.File, Cpu::I386);
        ASSERT_EQ(run.Error, "");
        ASSERT_EQ(run.Calls.size(), 1u);
        EXPECT_EQ(run.Calls[0].Function, 0x4A);
        EXPECT_FALSE(run.Not8086.empty());
    }
}

}  // namespace
