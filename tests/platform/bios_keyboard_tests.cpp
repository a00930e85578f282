#include <gtest/gtest.h>

#include <functional>

#include "platform/bios/bios.h"
#include "program_interface/layouts.h"
#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;
using pc::HandlerResult;
using pc::Regs;

class KeyboardTest : public ::testing::Test {
protected:
    Regs Int16(uint16_t ax, uint16_t cx = 0) {
        Regs r;
        r.AX = ax;
        r.CX = cx;
        pc_.machine().Raise(0x16, r);
        return r;
    }
    uint8_t Status() { return pc_.memory().Read8(FarPtr(pc::bda::Segment, pc::bda::KeyboardStatus)); }
    // A handler in front of vector `n` that runs `body` and passes the call on.
    void Hook(uint8_t n, std::function<void()> body) {
        previous_ = pc_.machine().interrupts.Vector(n);
        FarPtr entry(0x9000, uint16_t(n * 16));
        pc_.machine().interrupts.Bind(entry, [body](Regs&) { body(); return HandlerResult::PassOn; }, &previous_, 0, "test");
        pc_.machine().interrupts.SetVector(n, entry);
    }

    ku::test::TestPc pc_;
    FarPtr previous_;
};

TEST_F(KeyboardTest, HooksOfInt09SeeShiftStateAndEachCodeAtPort60hBeforeTheKeyIsBuffered) {
    struct Seen {
        uint8_t status;
        uint8_t port;
        bool buffered;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    Hook(0x09, [&] {
        seen.push_back({Status(), pc_.machine().ports.In(0x60), !pc_.machine().bios().keyboard().ring().Empty()});
    });
    pc_.machine().PressKey({'A', 0x1E, pc::keyboard_status::LeftShift});
    // Left Shift goes down, then A is made and broken; the key is stored at its make code.
    constexpr uint8_t Shift = pc::keyboard_status::LeftShift;
    EXPECT_EQ(seen, (std::vector<Seen>{{Shift, 0x2A, false}, {Shift, 0x1E, false}, {Shift, 0x9E, true}}));
    Regs r = Int16(0x0100);
    EXPECT_FALSE(r.ZF());
    EXPECT_EQ(r.AX, 0x1E41);
    EXPECT_EQ(Int16(0x0200).AL(), pc::keyboard_status::LeftShift);
}

TEST_F(KeyboardTest, ShiftKeysAloneSendTheirMakeAndBreakCodesAndBufferNothing) {
    std::vector<std::pair<uint8_t, uint8_t>> seen;  // status, code
    Hook(0x09, [&] { seen.push_back({Status(), pc_.machine().ports.In(0x60)}); });
    pc_.machine().PressKey({0, 0, 0x07});  // Ctrl + left Shift + right Shift
    pc_.machine().PressKey({0, 0, 0x07});  // still held: the keyboard repeats them
    pc_.machine().PressKey({0, 0, 0x00});
    pc_.machine().PressKey({0, 0, 0x00});  // nothing held, nothing changed: no code
    EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, uint8_t>>{{7, 0x36}, {7, 0x2A}, {7, 0x1D},
                                                              {7, 0x36}, {7, 0x2A}, {7, 0x1D},
                                                              {0, 0xB6}, {0, 0xAA}, {0, 0x9D}}));
    EXPECT_TRUE(Int16(0x0100).ZF());
    EXPECT_EQ(Status(), 0);
}

TEST_F(KeyboardTest, HookThatAnswersKeepsTheKeyFromTheBuffer) {
    FarPtr entry(0x9000, 0);
    pc_.machine().interrupts.Bind(entry, [](Regs&) { return HandlerResult::Answered; }, nullptr, 0, "eater");
    pc_.machine().interrupts.SetVector(0x09, entry);
    pc_.machine().PressKey({'x', 0x2D, 0});
    EXPECT_TRUE(Int16(0x0100).ZF());
}

TEST_F(KeyboardTest, ReadReturnsKeysInOrderAndPeekLeavesThem) {
    pc_.machine().PressKey({'a', 0x1E, 0});
    pc_.machine().PressKey({0, 0x3B, 0});  // F1
    EXPECT_EQ(Int16(0x0100).AX, 0x1E61);
    EXPECT_EQ(Int16(0x1100).AX, 0x1E61);
    EXPECT_EQ(Int16(0x0000).AX, 0x1E61);
    EXPECT_EQ(Int16(0x1000).AX, 0x3B00);
    EXPECT_TRUE(Int16(0x0100).ZF());
    EXPECT_TRUE(Int16(0x1100).ZF());
}

struct TranslationCase {
    const char* name;
    uint16_t stored;    // scan in the high byte, character in the low byte
    uint16_t classic;   // what 00h and 01h return
    uint16_t enhanced;  // what 10h and 11h return
};

TEST_F(KeyboardTest, ClassicFunctionsTranslateEnhancedKeyCodes) {
    const TranslationCase cases[] = {
        {"grey Up", 0x48E0, 0x4800, 0x48E0},
        {"grey Ctrl+Home", 0x77E0, 0x7700, 0x77E0},
        {"keypad Enter", 0xE00D, 0x1C0D, 0xE00D},
        {"keypad Ctrl+Enter", 0xE00A, 0x1C0A, 0xE00A},
        {"keypad slash", 0xE02F, 0x352F, 0xE02F},
        {"character E0h typed with Alt and the keypad", 0x00E0, 0x00E0, 0x00E0},
        {"plain letter", 0x1E61, 0x1E61, 0x1E61},
        {"classic Up", 0x4800, 0x4800, 0x4800},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Int16(0x0500, c.stored).AL(), 0);
        EXPECT_EQ(Int16(0x0100).AX, c.classic);
        EXPECT_EQ(Int16(0x1100).AX, c.enhanced);
        EXPECT_EQ(Int16(0x0000).AX, c.classic);
        ASSERT_EQ(Int16(0x0500, c.stored).AL(), 0);
        EXPECT_EQ(Int16(0x1000).AX, c.enhanced);
    }
}

TEST_F(KeyboardTest, RingHoldsFifteenKeysAndWrapsInOrder) {
    for (uint8_t i = 0; i < 16; ++i) pc_.machine().PressKey({uint8_t('a' + i), uint8_t(0x10 + i), 0});
    // The sixteenth key found the ring full and was dropped; stuffing fails the same way.
    EXPECT_EQ(Int16(0x05FF, 0x0101).AL(), 1);
    for (uint8_t i = 0; i < 15; ++i) EXPECT_EQ(Int16(0x0000).AL(), 'a' + i);
    EXPECT_TRUE(Int16(0x0100).ZF());
    // Many rounds past the end of the ring keep the order.
    for (int round = 0; round < 40; ++round) {
        uint8_t c = uint8_t('0' + round % 10);
        ASSERT_EQ(Int16(0x0500, uint16_t(0x0200 | c)).AL(), 0);
        ASSERT_EQ(Int16(0x0500, uint16_t(0x0300 | c)).AL(), 0);
        ASSERT_EQ(Int16(0x0000).AX, 0x0200 | c) << "round " << round;
        ASSERT_EQ(Int16(0x0000).AX, 0x0300 | c) << "round " << round;
    }
    uint16_t head = pc_.memory().Read16(FarPtr(pc::bda::Segment, pc::bda::KeyBufferHead));
    EXPECT_GE(head, pc::bda::KeyBuffer);
    EXPECT_LT(head, pc::bda::KeyBuffer + 32);
}

TEST_F(KeyboardTest, ReadWaitsForInputFromTheEventSource) {
    pc_.QueueTicks(3);
    pc_.Key('z', 0x2C);
    uint64_t before = pc_.machine().clock.TotalTicks();
    EXPECT_EQ(Int16(0x0000).AX, 0x2C7A);
    EXPECT_EQ(pc_.machine().clock.TotalTicks(), before + 3);  // the ticks came first, while waiting
    // With the script spent, a further wait ends the run.
    EXPECT_THROW(Int16(0x0000), pc::PowerOff);
}

TEST_F(KeyboardTest, PeekPollsTheEventSourceFirst) {
    struct Typist : pc::EventSource {
        void WaitForInput(pc::Machine&) override { throw pc::PowerOff(1, "not expected"); }
        void Poll(pc::Machine& machine) override {
            if (!typed) machine.PressKey({'q', 0x10, 0});
            typed = true;
        }
        bool typed = false;
    } typist;
    pc_.machine().SetEventSource(&typist);
    Regs r = Int16(0x0100);
    EXPECT_FALSE(r.ZF());
    EXPECT_EQ(r.AX, 0x1071);
    pc_.machine().SetEventSource(nullptr);
}

TEST_F(KeyboardTest, DosDirectConsoleInputGivesExtendedKeysAsZeroThenScan) {
    pc_.machine().PressKey({0xE0, 0x50, 0});  // grey Down
    Regs r;
    r.AX = 0x0700;
    pc_.machine().Raise(0x21, r);
    EXPECT_EQ(r.AL(), 0);
    r.AX = 0x0700;
    pc_.machine().Raise(0x21, r);
    EXPECT_EQ(r.AL(), 0x50);
}

}  // namespace
