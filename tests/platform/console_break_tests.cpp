// DOS's Ctrl+C and Ctrl+Break checks: which console functions act on them, INT 23h and what its
// answer does, BREAK ON for every call, and Ctrl+Break through the keyboard BIOS and INT 1Bh.

#include <gtest/gtest.h>

#include <string>

#include "program_interface/layouts.h"
#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;
using pc::Regs;

// What the test programs do, set by each test before its run.
struct Plan {
    uint8_t function = 0x08;      // the DOS function a reader calls, or 0Ah for a line
    bool hook_break = false;      // install an INT 23h handler that lets the program go on
    bool break_on = false;        // BREAK ON before the work
    std::string read;             // what the reader got
    int breaks_seen = 0;          // calls of the program's INT 23h handler
};
Plan* g_plan = nullptr;

uint8_t Dos(uint16_t ax, uint16_t dx = 0) {
    Regs r;
    r.AX = ax;
    r.DX = dx;
    pc::Interrupt(0x21, r);
    return r.AL();
}

// Reads three keys (or one line) with the planned function; exit code 5.
class Reader : public pc::Program {
public:
    uint8_t Main() override {
        Plan& plan = *g_plan;
        if (plan.hook_break) {
            pc::HookVector(0x23, hook_, [](void*, Regs& r) {
                ++g_plan->breaks_seen;
                r.SetCF(false);
                return pc::HandlerResult::Answered;
            }, nullptr);
        }
        if (plan.function == 0x0A) {
            FarPtr buffer = pc::TransferArea();
            pc::Write8(buffer, 20);
            Regs r;
            r.AX = 0x0A00;
            r.DS = buffer.Segment;
            r.DX = buffer.Offset;
            pc::Interrupt(0x21, r);
            for (uint8_t i = 0; i < pc::Read8(buffer + 1); ++i) plan.read.push_back(char(pc::Read8(buffer + uint16_t(2 + i))));
            return 5;
        }
        for (int i = 0; i < 3; ++i) plan.read.push_back(char(Dos(uint16_t(plan.function << 8))));
        return 5;
    }

private:
    pc::HookRecord hook_;
};

// Makes 5000 calls that are not console I/O (get current drive); exit code 7.
class Worker : public pc::Program {
public:
    uint8_t Main() override {
        if (g_plan->break_on) Dos(0x3301, 1);
        for (int i = 0; i < 5000; ++i) Dos(0x1900);
        return 7;
    }
};

// Stays resident with a DOS hook that makes a call of its own inside every 19h call, as a
// resident monitor asks DOS things while it handles a program's call.
int g_nested_started = 0;
int g_nested_done = 0;
class NestingResident : public pc::Program {
public:
    uint8_t Main() override {
        pc::HookVector(0x21, hook_, [](void* self, Regs& r) {
            auto* me = static_cast<NestingResident*>(self);
            if (r.AH() == 0x19 && !me->inside_) {
                me->inside_ = true;
                ++g_nested_started;
                Dos(0x1900);
                ++g_nested_done;
                me->inside_ = false;
            }
            return pc::HandlerResult::PassOn;
        }, this);
        pc::TerminateResident(0, uint16_t((pc::StackPosition().Offset >> 4) + 1));
    }

private:
    pc::HookRecord hook_;
    bool inside_ = false;
};

class ConsoleBreak : public ::testing::Test {
protected:
    void SetUp() override {
        pc_.programs().Register<Reader>("READER");
        pc_.programs().Register<Worker>("WORKER");
        pc_.programs().Register<NestingResident>("NESTING");
        pc_.AddProgramFile("C:\\NESTING.COM", "NESTING");
        pc_.AddProgramFile("C:\\READER.COM", "READER");
        pc_.AddProgramFile("C:\\WORKER.COM", "WORKER");
        g_plan = &plan_;
    }
    std::optional<uint16_t> Run(const char* program, const std::string& keys) {
        pc_.Keys(keys);
        return pc_.Run(program);
    }

    ku::test::TestPc pc_;
    Plan plan_;
};

constexpr uint16_t EndedByBreak = 0x0100;  // 4Dh: exit kind 1, code 0

struct ReadCase {
    const char* name;
    uint8_t function;
    const char* keys;
    uint16_t result;
    std::string read;
};

TEST_F(ConsoleBreak, CheckedReadsEndTheProgramAndDirectInputHandsCtrlCOver) {
    const ReadCase cases[] = {
        {"08h", 0x08, "a{Ctrl+C}b", EndedByBreak, "a"},
        {"01h", 0x01, "{Ctrl+C}ab", EndedByBreak, ""},
        {"0Ah", 0x0A, "ab{Ctrl+C}", EndedByBreak, ""},
        {"08h, Ctrl+Break", 0x08, "{Ctrl+Break}abc", EndedByBreak, ""},
        {"07h", 0x07, "a{Ctrl+C}b", 0x0005, "a\x03" "b"},
        {"07h, Ctrl+Break", 0x07, "a{Ctrl+Break}bc", 0x0005, "abc"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ku::test::TestPc pc;
        pc.programs().Register<Reader>("READER");
        pc.AddProgramFile("C:\\READER.COM", "READER");
        Plan plan;
        plan.function = c.function;
        g_plan = &plan;
        pc.Keys(c.keys);
        EXPECT_EQ(pc.Run("C:\\READER.COM"), c.result);
        EXPECT_EQ(plan.read, c.read);
        bool echoed = pc.Stdout().find("^C\r\n") != std::string::npos;
        EXPECT_EQ(echoed, c.result == EndedByBreak);
    }
}

TEST_F(ConsoleBreak, CtrlBreakEmptiesTheKeyBufferAndSetsTheBiosFlag) {
    pc_.machine().PressKey({'x', 0x2D, 0});
    pc_.machine().PressKey({0, 0x46, pc::keyboard_status::Ctrl});
    EXPECT_TRUE(pc_.machine().bios().keyboard().ring().Empty());
    EXPECT_EQ(pc_.memory().Read8(FarPtr(pc::bda::Segment, pc::bda::BreakFlag)) & 0x80, 0x80);
    plan_.function = 0x08;
    EXPECT_EQ(Run("C:\\READER.COM", "abc"), EndedByBreak);  // DOS noted the break for its next check
}

// A handler that returns with CF clear lets the program go on: DOS starts the read again, and
// a line being edited starts again empty.
TEST_F(ConsoleBreak, AHandlerThatClearsCarryContinuesTheRead) {
    plan_.hook_break = true;
    plan_.function = 0x08;
    EXPECT_EQ(Run("C:\\READER.COM", "a{Ctrl+C}bc"), 0x0005);
    EXPECT_EQ(plan_.read, "abc");
    EXPECT_EQ(plan_.breaks_seen, 1);

    Plan line;
    line.hook_break = true;
    line.function = 0x0A;
    g_plan = &line;
    EXPECT_EQ(Run("C:\\READER.COM", "ab{Ctrl+C}cd{Enter}"), 0x0005);
    EXPECT_EQ(line.read, "cd");
    // Row 0 holds the first run's "^C".
    EXPECT_EQ(pc_.Screen()[1].substr(0, 5), "ab^C ");
    EXPECT_EQ(pc_.Screen()[2].substr(0, 3), "cd ");
}

// With BREAK OFF only console I/O looks for Ctrl+C; with BREAK ON every call does. A key script's
// Ctrl+C reaches a program that never waits once it has made enough DOS calls.
TEST_F(ConsoleBreak, BreakOnChecksCallsThatAreNotConsoleIo) {
    plan_.break_on = false;
    EXPECT_EQ(Run("C:\\WORKER.COM", "{Ctrl+C}"), 0x0007);
    EXPECT_TRUE(pc_.InputSpent());
    // The Ctrl+C is still in the keyboard buffer, for whoever reads it.
    EXPECT_FALSE(pc_.machine().bios().keyboard().ring().Empty());
    pc_.machine().bios().keyboard().ring().Clear();

    plan_.break_on = true;
    EXPECT_EQ(Run("C:\\WORKER.COM", "{Ctrl+C}"), EndedByBreak);
    Regs r;
    r.AX = 0x3300;
    pc_.machine().Raise(0x21, r);
    EXPECT_EQ(r.DL(), 1);
}

// A break is never acted on in a call a resident handler makes inside the program's call: that
// would end the program from within the handler. The program's own call takes it.
TEST_F(ConsoleBreak, CallsInsideAResidentHandlerAreNotChecked) {
    ASSERT_EQ(pc_.Run("C:\\NESTING.COM"), 0x0300);
    plan_.break_on = true;
    g_nested_started = g_nested_done = 0;
    EXPECT_EQ(Run("C:\\WORKER.COM", "{Ctrl+C}"), EndedByBreak);
    EXPECT_GT(g_nested_started, 0);
    EXPECT_EQ(g_nested_done, g_nested_started);
}

}  // namespace
