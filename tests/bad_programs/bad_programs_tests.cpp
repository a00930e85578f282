// Programs that crash or hang a PC, at kupc's prompt: each ends with one line that says what it
// did and where, DOS's memory comes back, and the next command runs; or, where the PC cannot be
// trusted any more, kupc powers off with exit code 98 and says why. A crafted .EXE header gives
// DOS's error for the exec and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dosbox/kupc_run.h"

namespace {

namespace fs = std::filesystem;

struct BadCase {
    const char* Name;
    const char* Program;
    std::vector<std::string> Options;
    const char* Says;      // a line of kupc's output
    bool PromptComesBack;  // the next command runs; otherwise the PC stopped
    int ExitCode;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.Name; }

const BadCase Cases[] = {
    {"InvalidOpcode", "BADOP", {}, "BADOP.COM stopped: invalid opcode at ", true, 0},
    {"CallThroughANullPointer", "NOWHERE", {}, "NOWHERE.COM stopped: jump to where no program is at 0000:0000", true, 0},
    {"DivisionByZero", "DIVZERO", {}, "Divide overflow", true, 0},
    {"HaltWithInterruptsOff", "CLIHLT", {}, "CLIHLT.COM stopped: halted with interrupts disabled at ", true, 0},
    {"NeverCallsDosUntilCtrlBreak", "SPIN", {"--keys", "{Ctrl+Break}"}, "^C", true, 0},
    {"NeverCallsDosWithInterruptsOff", "CLISPIN", {"--time-limit", "1"}, "kupc: the time limit of 1 s is over", false, 97},
    {"StackRunsOverTheProgramIntoItsPsp", "STACKCOM", {}, "STACKCOM.COM stopped: stack overflow at ", true, 0},
    {"StackPointerPassesZero", "STACKEXE", {}, "STACKEXE.EXE stopped: stack overflow at ", true, 0},
    {"RunsPastTheEndOfItsSegment", "PASTEND", {}, "PASTEND.COM stopped: code ran past the end of its segment at ",
     true, 0},
    {"LeavesAVectorInFreedMemory", "IVTLEAVE", {},
     "kupc: the PC stopped: IVTLEAVE.COM ended and left INT 1Ch in the memory it gave back", false, 98},
    {"DamagesTheMemoryChain", "MCBSMASH", {}, "kupc: the PC stopped: MCBSMASH.COM damaged DOS's chain of memory blocks",
     false, 98},
    {"RelocationsPastTheFile", "MZLIES", {}, "EXEC failure", true, 0},
    {"MoreMemoryThanThePcHas", "MZHUGE", {}, "Program too big to fit in memory", true, 0},
};

class BadPrograms : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPrograms, EndWithOneClearLine) {
    const BadCase& c = GetParam();
    ku::test::KupcRun kupc(c.Name, KU_KUPC_PATH);
    for (const auto& entry : fs::directory_iterator(KU_BAD_PROGRAM_DIR)) kupc.CopyIn(entry.path().string());
    kupc.Run({c.Program, "MEM", "ECHO the prompt came back"}, c.Options);
    ASSERT_TRUE(kupc.Succeeded()) << kupc.Failure();
    const std::string& out = kupc.Output();
    EXPECT_NE(out.find(c.Says), std::string::npos) << out;
    EXPECT_EQ(out.find(c.Says), out.rfind(c.Says)) << "said once: " << out;
    EXPECT_EQ(out.find("the prompt came back\n") != std::string::npos, c.PromptComesBack) << out;
    EXPECT_EQ(kupc.ExitCode(), c.ExitCode) << out;
    if (c.PromptComesBack) {
        // The program's memory came back: MEM shows no block of it.
        std::string name = std::string(c.Program) + " ";
        size_t mem = out.find("C:\\>MEM");
        ASSERT_NE(mem, std::string::npos) << out;
        EXPECT_EQ(out.find(name, mem), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, BadPrograms, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.Name); });

}  // namespace
