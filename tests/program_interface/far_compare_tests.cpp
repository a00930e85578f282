// Far bytes compared in place with a near buffer, on both builds: the simulated PC's memory, and
// the real-mode routine as KURES.EXE holds it, called on an x86 emulator the way g++ -m16 code
// calls it (dword arguments, a 4-byte return address), with SS = DS = ES the data segment. The
// cases: equal, a difference at the first or the last byte, no bytes at all, and a far pointer
// whose bytes pass the end of their segment, which wrap to its start.

#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "program_interface/program_api.h"
#include "tests/support/test_pc.h"

namespace {

using ku::test::Build;

struct Case {
    const char* Name;
    uint16_t Offset;      // in FarSegment
    const char* Far;      // the bytes from the far pointer on, wrapping inside the segment
    const char* Linear;   // the bytes at the linear address right after the segment's end
    const char* Near;
    uint16_t Size;
    bool Equal;
};

constexpr uint16_t FarSegment = 0x5000;
constexpr pc::FarPtr PastSegment(FarSegment + 0x1000, 0);

const Case Cases[] = {
    {"Equal", 0x0120, "ABCDEFGH", "", "ABCDEFGH", 8, true},
    {"FirstByteDiffers", 0x0120, "xBCDEFGH", "", "ABCDEFGH", 8, false},
    {"LastByteDiffers", 0x0120, "ABCDEFGx", "", "ABCDEFGH", 8, false},
    {"ZeroLength", 0x0120, "xxxxxxxx", "", "ABCDEFGH", 0, true},
    {"WrapsToTheSegmentStart", 0xFFFC, "ABCDEFGH", "EFGx", "ABCDEFGH", 8, true},
    {"DiffersAfterTheWrap", 0xFFFC, "ABCDEFGx", "EFGH", "ABCDEFGH", 8, false},
};

bool NativeEqual(const Case& c) {
    ku::test::TestPc pc;
    pc::Memory& memory = pc.memory();
    memory.WriteBlock(PastSegment, c.Linear, uint32_t(std::char_traits<char>::length(c.Linear)));
    memory.WriteBlock(pc::FarPtr(FarSegment, c.Offset), c.Far, uint32_t(std::char_traits<char>::length(c.Far)));
    return pc::EqualFar(pc::FarPtr(FarSegment, c.Offset), c.Near, c.Size);
}

// The real program's layout for the call: its code segment, and a data segment with the near
// buffer, the stack, and the offset the routine returns to, where the run stops.
constexpr uint16_t CodeSegment = 0x1000;
constexpr uint16_t DataSegment = 0x3000;
constexpr uint16_t NearOffset = 0x0200;
constexpr uint32_t StackTop = 0xFF00;
constexpr uint32_t ReturnOffset = 0xFFF0;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the linker put pc::EqualFar in KURES.EXE's code segment, from its map.
uint32_t RealEqualFarOffset() {
    // The line reads "                0x00002ef1                pc::EqualFar(pc::FarPtr, ...)".
    std::string map = ReadFile(KU_KURES_MAP);
    size_t name = map.find(" pc::EqualFar(");
    if (name == std::string::npos) return 0;
    size_t number = map.rfind("0x", name);
    if (number == std::string::npos || map.find('\n', number) < name) return 0;
    return uint32_t(std::stoul(map.substr(number + 2, name - number - 2), nullptr, 16));
}

uint32_t Linear(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16 + offset; }

void Write(uc_engine* uc, uint32_t at, const void* bytes, size_t size) { uc_mem_write(uc, at, bytes, size); }

// The routine as the real build runs it; the test fails when it cannot run it.
bool RealEqual(const Case& c) {
    std::string exe = ReadFile(std::string(ku::test::RealProgramFolder()) + "/KURES.EXE");
    uint32_t entry = RealEqualFarOffset();
    EXPECT_GT(exe.size(), 64u);
    EXPECT_NE(entry, 0u) << "no pc::EqualFar in " << KU_KURES_MAP;
    if (exe.size() <= 64 || entry == 0) return !c.Equal;
    size_t header = size_t(uint8_t(exe[8]) | uint8_t(exe[9]) << 8) * 16;

    uc_engine* uc = nullptr;
    EXPECT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
    uc_mem_map(uc, 0, 0x100000, UC_PROT_ALL);
    Write(uc, Linear(CodeSegment, 0), exe.data() + header, exe.size() - header);
    std::string past(c.Linear);
    Write(uc, PastSegment.Linear(), past.data(), past.size());
    std::string far(c.Far);
    for (size_t i = 0; i < far.size(); ++i) Write(uc, Linear(FarSegment, uint16_t(c.Offset + i)), &far[i], 1);
    std::string near(c.Near);
    Write(uc, Linear(DataSegment, NearOffset), near.data(), near.size());
    // Arguments pushed right to left as dwords: the far pointer (offset in the low word), the
    // near pointer, the size; then the return address.
    uint32_t frame[4] = {ReturnOffset, uint32_t(FarSegment) << 16 | c.Offset, NearOffset, c.Size};
    uint32_t esp = StackTop - sizeof frame;
    Write(uc, Linear(DataSegment, uint16_t(esp)), frame, sizeof frame);

    uint32_t cs = CodeSegment, ds = DataSegment, eflags = 0x0002, eax = 0;
    uc_reg_write(uc, UC_X86_REG_CS, &cs);
    uc_reg_write(uc, UC_X86_REG_DS, &ds);
    uc_reg_write(uc, UC_X86_REG_ES, &ds);
    uc_reg_write(uc, UC_X86_REG_SS, &ds);
    uc_reg_write(uc, UC_X86_REG_ESP, &esp);
    uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags);
    uc_err err = uc_emu_start(uc, Linear(CodeSegment, uint16_t(entry)), Linear(CodeSegment, uint16_t(ReturnOffset)),
                              0, 10000);
    EXPECT_EQ(err, UC_ERR_OK) << uc_strerror(err);
    uint32_t ip = 0, sp = 0;
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    uc_reg_read(uc, UC_X86_REG_ESP, &sp);
    uc_reg_read(uc, UC_X86_REG_EAX, &eax);
    uc_close(uc);
    EXPECT_EQ(ip, ReturnOffset) << "the routine did not return";
    EXPECT_EQ(sp, StackTop - sizeof frame + 4) << "the routine did not keep its stack";
    return uint8_t(eax) != 0;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }
std::string CaseName(const ::testing::TestParamInfo<Case>& c) { return c.param.Name; }

class EqualFar : public ::testing::TestWithParam<std::tuple<Case, Build>> {};

TEST_P(EqualFar, ComparesInPlace) {
    const auto& [c, build] = GetParam();
    EXPECT_EQ(build == Build::Native ? NativeEqual(c) : RealEqual(c), c.Equal);
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualFar, ::testing::Combine(::testing::ValuesIn(Cases), ku::test::BothBuildValues()),
                         ku::test::BuildAndCaseNames<Case>(CaseName));

}  // namespace
