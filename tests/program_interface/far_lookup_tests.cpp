// The lookup of a key in a far table, compared in place, on both builds: in the simulated PC's
// memory, and the real-mode routine as KURES.EXE holds it, called on an x86 emulator the way
// g++ -m16 code calls it (dword arguments, a 4-byte return address), with SS = DS = ES the data
// segment. One record is a compare of two byte strings: equal, a difference at the first or the
// last byte, no bytes at all, bytes that pass the end of their segment and wrap to its start.
// Several: the first match wins, none gives the count, and records past the segment's end wrap.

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
    uint16_t Offset;  // of the first record, in FarSegment
    uint16_t Count;
    uint16_t Stride;
    const char* Far;     // the bytes from the first record on, wrapping inside the segment
    const char* Linear;  // the bytes at the linear address right after the segment's end
    const char* Key;
    uint16_t Size;
    uint16_t Found;
};

constexpr uint16_t FarSegment = 0x5000;
constexpr pc::FarPtr PastSegment(FarSegment + 0x1000, 0);

// One record is a compare: found (0) when equal, else not (1).
const Case Cases[] = {
    {"Equal", 0x0120, 1, 0, "ABCDEFGH", "", "ABCDEFGH", 8, 0},
    {"FirstByteDiffers", 0x0120, 1, 0, "xBCDEFGH", "", "ABCDEFGH", 8, 1},
    {"LastByteDiffers", 0x0120, 1, 0, "ABCDEFGx", "", "ABCDEFGH", 8, 1},
    {"ZeroLength", 0x0120, 1, 0, "xxxxxxxx", "", "ABCDEFGH", 0, 0},
    {"WrapsToTheSegmentStart", 0xFFFC, 1, 0, "ABCDEFGH", "EFGx", "ABCDEFGH", 8, 0},
    {"DiffersAfterTheWrap", 0xFFFC, 1, 0, "ABCDEFGx", "EFGH", "ABCDEFGH", 8, 1},
    {"FindsTheFirstOfTwoMatches", 0x0120, 3, 4, "xxxxABxxABxx", "", "AB", 2, 1},
    {"FindsTheLastRecord", 0x0120, 3, 4, "AxxxxBxxABxx", "", "AB", 2, 2},
    {"NoneMatches", 0x0120, 3, 4, "AxxxxBxxxxxx", "", "AB", 2, 3},
    {"FindsAMatchAmongSix", 0x0120, 6, 4, "xxxxxxxxABxxABxxxxxxxxxx", "", "AB", 2, 2},
    {"FindsTheLastOfSix", 0x0120, 6, 4, "AxxxxBxxxxxxxxxxxxxxABxx", "", "AB", 2, 5},
    {"NoRecords", 0x0120, 0, 4, "ABxx", "", "AB", 2, 0},
    {"RecordsWrapToTheSegmentStart", 0xFFF8, 2, 8, "xxxxxxxxABxx", "xxxx", "AB", 2, 1},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }
std::string CaseName(const ::testing::TestParamInfo<Case>& c) { return c.param.Name; }

uint16_t NativeFind(const Case& c) {
    ku::test::TestPc pc;
    pc::Memory& memory = pc.memory();
    memory.WriteBlock(PastSegment, c.Linear, uint32_t(std::char_traits<char>::length(c.Linear)));
    memory.WriteBlock(pc::FarPtr(FarSegment, c.Offset), c.Far, uint32_t(std::char_traits<char>::length(c.Far)));
    return pc::FindFar(pc::FarPtr(FarSegment, c.Offset), c.Count, c.Stride, c.Key, c.Size);
}

// The real program's layout for the call: its code segment, with the offset the routine returns
// to, where the run stops; a data segment with the key and the stack.
constexpr uint16_t CodeSegment = 0x1000;
constexpr uint16_t DataSegment = 0x3000;
constexpr uint16_t KeyOffset = 0x0200;
constexpr uint32_t StackTop = 0xFF00;
constexpr uint32_t ReturnOffset = 0xFFF0;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the linker put pc::FindFar in KURES.EXE's code segment, from its map.
uint32_t RealFindFarOffset() {
    // The line reads "                0x00002ef1                pc::FindFar(pc::FarPtr, ...)".
    std::string map = ReadFile(KU_KURES_MAP);
    size_t name = map.find(" pc::FindFar(");
    if (name == std::string::npos) return 0;
    size_t number = map.rfind("0x", name);
    if (number == std::string::npos || map.find('\n', number) < name) return 0;
    return uint32_t(std::stoul(map.substr(number + 2, name - number - 2), nullptr, 16));
}

uint32_t Linear(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16 + offset; }

void Write(uc_engine* uc, uint32_t at, const void* bytes, size_t size) { uc_mem_write(uc, at, bytes, size); }

// The routine as the real build runs it; the test fails when it cannot run it.
uint16_t RealFind(const Case& c) {
    std::string exe = ReadFile(std::string(ku::test::RealProgramFolder()) + "/KURES.EXE");
    uint32_t entry = RealFindFarOffset();
    EXPECT_GT(exe.size(), 64u);
    EXPECT_NE(entry, 0u) << "no pc::FindFar in " << KU_KURES_MAP;
    if (exe.size() <= 64 || entry == 0) return uint16_t(c.Found + 1);
    size_t header = size_t(uint8_t(exe[8]) | uint8_t(exe[9]) << 8) * 16;

    uc_engine* uc = nullptr;
    EXPECT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
    uc_mem_map(uc, 0, 0x100000, UC_PROT_ALL);
    Write(uc, Linear(CodeSegment, 0), exe.data() + header, exe.size() - header);
    std::string past(c.Linear);
    Write(uc, PastSegment.Linear(), past.data(), past.size());
    std::string far(c.Far);
    for (size_t i = 0; i < far.size(); ++i) Write(uc, Linear(FarSegment, uint16_t(c.Offset + i)), &far[i], 1);
    std::string key(c.Key);
    Write(uc, Linear(DataSegment, KeyOffset), key.data(), key.size());
    // Arguments pushed right to left as dwords: the far pointer (offset in the low word), the
    // count, the stride, the key's near pointer, the size; then the return address.
    uint32_t frame[6] = {ReturnOffset, uint32_t(FarSegment) << 16 | c.Offset, c.Count, c.Stride, KeyOffset, c.Size};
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
    uint32_t ip = 0, sp = 0, ds_after = 0;
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    uc_reg_read(uc, UC_X86_REG_ESP, &sp);
    uc_reg_read(uc, UC_X86_REG_DS, &ds_after);
    uc_reg_read(uc, UC_X86_REG_EAX, &eax);
    uc_close(uc);
    EXPECT_EQ(ip, ReturnOffset) << "the routine did not return";
    EXPECT_EQ(sp, StackTop - sizeof frame + 4) << "the routine did not keep its stack";
    EXPECT_EQ(ds_after, DataSegment) << "the routine did not give DS back";
    return uint16_t(eax);
}

class FindFar : public ::testing::TestWithParam<std::tuple<Case, Build>> {};

TEST_P(FindFar, ComparesInPlace) {
    const auto& [c, build] = GetParam();
    EXPECT_EQ(build == Build::Native ? NativeFind(c) : RealFind(c), c.Found);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindFar, ::testing::Combine(::testing::ValuesIn(Cases), ku::test::BothBuildValues()),
                         ku::test::BuildAndCaseNames<Case>(CaseName));

}  // namespace
