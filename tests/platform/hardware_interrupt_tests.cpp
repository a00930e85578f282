#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "program_interface/program_api.h"
#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;
using pc::HandlerResult;
using pc::Regs;

// What the keyboard hook of KEYWATCH read from the keyboard controller, one entry per INT 09h.
std::vector<uint8_t> watched_codes;
std::vector<bool> output_full_after_read;

// A program that hooks INT 09h in front of the BIOS, as a resident pop-up does, reads the code
// of each interrupt from port 60h, and waits for two keys with INT 16h.
class KeyWatcher : public pc::Program {
public:
    uint8_t Main() override {
        pc::HookVector(0x09, hook_, &OnKeyboard, this);
        uint16_t keys[2];
        for (uint16_t& key : keys) {
            Regs r;
            r.AX = 0x0000;
            pc::Interrupt(0x16, r);
            key = r.AX;
        }
        pc::UnhookVector(0x09, hook_);
        return keys[0] == 0x2D00 && keys[1] == 0x1071 ? 0 : 1;
    }

private:
    static HandlerResult OnKeyboard(void*, Regs&) {
        watched_codes.push_back(pc::InPort(0x60));
        output_full_after_read.push_back((pc::InPort(0x64) & 0x01) != 0);
        return HandlerResult::PassOn;
    }
    pc::HookRecord hook_;
};

class HardwareInterruptTest : public ::testing::Test {
protected:
    // A host handler in front of vector `n` that runs `body` and passes the call on.
    void Hook(uint8_t n, std::function<void()> body) {
        previous_[n] = machine().interrupts.Vector(n);
        FarPtr entry(0x9000, uint16_t(n * 16));
        machine().interrupts.Bind(entry, [body](Regs&) { body(); return HandlerResult::PassOn; }, &previous_[n], 0,
                                  "test");
        machine().interrupts.SetVector(n, entry);
    }
    pc::Machine& machine() { return pc_.machine(); }
    uint8_t InService() {
        machine().ports.Out(0x20, 0x0B);
        uint8_t isr = machine().ports.In(0x20);
        machine().ports.Out(0x20, 0x0A);
        return isr;
    }
    uint16_t Counter0() {
        uint8_t low = machine().ports.In(0x40);
        return uint16_t(low | machine().ports.In(0x40) << 8);
    }

    ku::test::TestPc pc_;
    FarPtr previous_[256];
};

TEST_F(HardwareInterruptTest, AProgramHookingInt09ReadsEveryMakeAndBreakCodeFromPort60h) {
    watched_codes.clear();
    output_full_after_read.clear();
    pc_.programs().Register<KeyWatcher>("KEYWATCH");
    pc_.AddProgramFile("C:\\KEYWATCH.COM", "KEYWATCH");
    pc_.Key(0, 0x2D, pc::keyboard_status::Alt);  // Alt+X
    pc_.Key('q', 0x10, 0);                       // Alt comes up, then q
    EXPECT_EQ(pc_.Run("C:\\KEYWATCH.COM"), 0);
    EXPECT_EQ(watched_codes, (std::vector<uint8_t>{0x38, 0x2D, 0xAD, 0xB8, 0x10, 0x90}));
    EXPECT_EQ(output_full_after_read, std::vector<bool>(6, false));
    EXPECT_EQ(InService(), 0);  // the BIOS ended each interrupt
}

// A hook that calls the handler before it first (which ends the interrupt) and reads the port
// afterwards, making a DOS call in between, still reads the code of its own interrupt.
TEST_F(HardwareInterruptTest, EveryHandlerOfTheChainReadsItsOwnInterruptsCode) {
    static FarPtr previous;
    static std::vector<std::pair<uint8_t, uint8_t>> seen;  // before the DOS call, after it
    seen.clear();
    previous = machine().interrupts.Vector(0x09);
    machine().interrupts.Bind(FarPtr(0x9000, 0), [this](Regs& r) {
        machine().interrupts.CallFar(previous, r);
        uint8_t before = machine().ports.In(0x60);
        Regs version;
        version.AX = 0x3000;
        machine().Raise(0x21, version);
        seen.push_back({before, machine().ports.In(0x60)});
        return HandlerResult::Answered;
    }, nullptr, 0, "after the BIOS");
    machine().interrupts.SetVector(0x09, FarPtr(0x9000, 0));
    machine().PressKey({'A', 0x1E, pc::keyboard_status::LeftShift});
    EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, uint8_t>>{{0x2A, 0x2A}, {0x1E, 0x1E}, {0x9E, 0x9E}}));
    EXPECT_EQ(machine().bios().keyboard().ring().Peek(), uint16_t(0x1E41));
}

TEST_F(HardwareInterruptTest, TheTimerTickRunsInt08ThenInt1ChInServiceAndEndsTheInterruptAfterwards) {
    std::vector<uint8_t> isr_in_hook;
    uint32_t start = machine().clock.TicksSinceMidnight();
    Hook(0x1C, [&] { isr_in_hook.push_back(InService()); });
    pc_.Tick(2);
    EXPECT_EQ(isr_in_hook, (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_EQ(InService(), 0);
    EXPECT_EQ(machine().clock.TicksSinceMidnight(), start + 2);
}

TEST_F(HardwareInterruptTest, InterruptsThatComeWhileAHandlerRunsWaitUntilItReturns) {
    std::vector<std::string> seen;
    bool nested = false;
    Hook(0x1C, [&] {
        seen.push_back("1Ch in");
        if (!nested) {
            nested = true;
            machine().TimerTick();               // the same line: held until the end of interrupt
            machine().PressKey({'k', 0x25, 0});  // a lower line, held as well
        }
        seen.push_back("1Ch out");
    });
    Hook(0x09, [&] { seen.push_back("09h " + std::to_string(machine().ports.In(0x60))); });
    uint64_t start = machine().clock.TotalTicks();
    pc_.Tick();
    // Then both are pending; the timer's line has the higher priority.
    EXPECT_EQ(seen, (std::vector<std::string>{"1Ch in", "1Ch out", "1Ch in", "1Ch out", "09h 37", "09h 165"}));
    EXPECT_EQ(machine().clock.TotalTicks(), start + 2);
    EXPECT_EQ(machine().bios().keyboard().ring().Peek(), uint16_t(0x256B));
}

TEST_F(HardwareInterruptTest, AMaskedTimerLineHoldsOneTickUntilUnmasked) {
    int hooks = 0;
    Hook(0x1C, [&] { ++hooks; });
    uint64_t start = machine().clock.TotalTicks();
    machine().ports.Out(0x21, 0xB9);
    pc_.Tick(3);  // one request is held; the others are lost, as on a PC
    EXPECT_EQ(hooks, 0);
    machine().ports.Out(0x21, 0xB8);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(machine().clock.TotalTicks(), start + 1);
}

TEST_F(HardwareInterruptTest, AHandlerLeftByUnwindingDoesNotKeepItsLineInService) {
    bool fail = true;
    int hooks = 0;
    Hook(0x1C, [&] {
        ++hooks;
        if (fail) {
            fail = false;
            throw std::runtime_error("the program ended inside its timer hook");
        }
    });
    EXPECT_THROW(pc_.Tick(), std::runtime_error);
    EXPECT_EQ(InService(), 0);
    pc_.Tick();
    EXPECT_EQ(hooks, 2);
}

// With its interrupt masked, a program reads the keyboard itself; its codes come as time passes.
TEST_F(HardwareInterruptTest, WithIrq1MaskedTheCodesWaitAtPort60hAndTheNextComesWithTime) {
    int interrupts = 0;
    Hook(0x09, [&] { ++interrupts; });
    machine().ports.Out(0x21, 0xBA);
    machine().PressKey({'a', 0x1E, 0});
    EXPECT_EQ(machine().ports.In(0x64) & 0x01, 0x01);
    EXPECT_EQ(machine().ports.In(0x60), 0x1E);
    EXPECT_EQ(machine().ports.In(0x64) & 0x01, 0x00);
    pc_.Tick();
    EXPECT_EQ(machine().ports.In(0x64) & 0x01, 0x01);
    EXPECT_EQ(machine().ports.In(0x60), 0x9E);
    EXPECT_EQ(interrupts, 0);
    EXPECT_TRUE(machine().bios().keyboard().ring().Empty());
}

TEST_F(HardwareInterruptTest, TheIntervalTimersCounterZeroMovesOnWithEveryReadAndRestartsAtEachTick) {
    uint16_t first = Counter0();
    EXPECT_EQ(Counter0(), first - 16);
    machine().ports.Out(0x43, 0x00);  // latch counter 0: the reads give the count latched
    uint16_t latched = Counter0();
    EXPECT_EQ(latched, first - 16);
    EXPECT_EQ(Counter0(), first - 32);
    // A delay loop that waits for the counter to run down by a thousand counts ends.
    int polls = 0;
    while (uint16_t(first - Counter0()) < 1000 && polls < 1000) ++polls;
    EXPECT_LT(polls, 100);
    pc_.Tick();
    EXPECT_EQ(Counter0(), 0x10000 - 16);
    // A new divisor (mode 2, low then high byte) restarts the count from it.
    machine().ports.Out(0x43, 0x34);
    machine().ports.Out(0x40, 0x00);
    machine().ports.Out(0x40, 0x10);
    EXPECT_EQ(Counter0(), 0x1000 - 16);
}

TEST_F(HardwareInterruptTest, TheKeyboardAcknowledgeOnPort61hLeavesTheSpeakerAlone) {
    machine().ports.Out(0x43, 0xB6);  // counter 2, through the interval timer's control port
    machine().ports.Out(0x42, 0x33);
    machine().ports.Out(0x42, 0x05);
    machine().ports.Out(0x61, 0x03);
    ASSERT_TRUE(machine().bios().speaker().Sounding());
    EXPECT_EQ(machine().bios().speaker().Divisor(), 0x0533);
    machine().PressKey({'a', 0x1E, 0});
    EXPECT_EQ(machine().ports.In(0x61), 0x03);
    EXPECT_TRUE(machine().bios().speaker().Sounding());
    EXPECT_EQ(pc_.SpeakerLog().size(), 1u);
}

}  // namespace
