#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace {

using pc::KeyEvent;

struct WireCase {
    const char* name;
    uint8_t scan;
    uint8_t character;
    std::optional<pc::WireCode> wire;
};

TEST(KeyboardWireCodes, KeyWordsGoBackToTheCodesTheKeyboardSends) {
    using W = pc::WireCode;
    const WireCase cases[] = {
        {"letter", 0x1E, 'a', W{0x1E, false}},
        {"F1", 0x3B, 0, W{0x3B, false}},
        {"Shift+F1", 0x54, 0, W{0x3B, false}},
        {"Ctrl+F10", 0x67, 0, W{0x44, false}},
        {"Alt+F10", 0x71, 0, W{0x44, false}},
        {"F11", 0x85, 0, W{0x57, false}},
        {"Ctrl+F12", 0x8A, 0, W{0x58, false}},
        {"Alt+1", 0x78, 0, W{0x02, false}},
        {"Alt+=", 0x83, 0, W{0x0D, false}},
        {"Ctrl+Left", 0x73, 0, W{0x4B, false}},
        {"Ctrl+Tab", 0x94, 0, W{0x0F, false}},
        {"grey Up", 0x48, 0xE0, W{0x48, true}},
        {"grey Ctrl+Home", 0x77, 0xE0, W{0x47, true}},
        {"keypad Enter", 0xE0, 0x0D, W{0x1C, true}},
        {"keypad slash", 0xE0, '/', W{0x35, true}},
        {"Ctrl+keypad slash", 0x95, 0, W{0x35, true}},
        {"Alt+keypad Enter", 0xA6, 0, W{0x1C, true}},
        {"no key: 9Ah", 0x9A, 0, std::nullopt},
        {"no key: past A6h", 0xA7, 0, std::nullopt},
        {"no scan code", 0x00, 0x82, std::nullopt},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<pc::WireCode> wire = pc::WireCodeOf(c.scan, c.character);
        ASSERT_EQ(wire.has_value(), c.wire.has_value());
        if (!wire) continue;
        EXPECT_EQ(wire->Make, c.wire->Make);
        EXPECT_EQ(wire->Extended, c.wire->Extended);
    }
}

// The controller alone on its ports, its IRQ 1 counted.
class KeyboardControllerTest : public ::testing::Test {
protected:
    KeyboardControllerTest() { controller_.Map(ports_); }

    // What a program polling the controller reads: every code, each once the status shows it,
    // until a hundred polls find nothing.
    std::vector<uint8_t> Drain() {
        std::vector<uint8_t> codes;
        for (;;) {
            int polls = 0;
            while ((ports_.In(0x64) & 0x01) == 0)
                if (++polls == 100) return codes;
            codes.push_back(ports_.In(0x60));
        }
    }

    pc::Ports ports_;
    int irqs_ = 0;
    pc::KeyboardController controller_{[this] { ++irqs_; }};
};

TEST_F(KeyboardControllerTest, EachCodeWaitsInTheOutputBufferUntilReadAndRaisesIrq1) {
    EXPECT_EQ(ports_.In(0x64), 0x14);  // empty: system flag, keylock open
    controller_.Press(KeyEvent{'a', 0x1E, 0});
    EXPECT_EQ(irqs_, 1);
    EXPECT_EQ(ports_.In(0x64), 0x15);
    EXPECT_EQ(ports_.In(0x60), 0x1E);
    EXPECT_EQ(ports_.In(0x60), 0x1E);  // the register keeps its byte for every reader
    EXPECT_EQ(ports_.In(0x64), 0x14);  // the next code is still on its way
    EXPECT_FALSE(controller_.OutputBufferFull());
    controller_.Advance();  // the keyboard sends its next code
    EXPECT_EQ(irqs_, 2);
    EXPECT_EQ(ports_.In(0x60), 0x9E);
    controller_.Advance();
    EXPECT_EQ(irqs_, 2);
    EXPECT_EQ(ports_.In(0x64), 0x14);
}

TEST_F(KeyboardControllerTest, AnUnreadCodeHoldsBackTheRest) {
    controller_.Press(KeyEvent{'a', 0x1E, 0});
    controller_.Press(KeyEvent{'b', 0x30, 0});
    controller_.Advance();
    EXPECT_EQ(irqs_, 1);
    EXPECT_EQ(controller_.CodesWaiting(), 3u);
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0x1E, 0x9E, 0x30, 0xB0}));
    EXPECT_EQ(irqs_, 4);
}

TEST_F(KeyboardControllerTest, KeysSendShiftChangesThenTheirCodes) {
    struct Case {
        const char* name;
        KeyEvent key;
        std::vector<uint8_t> codes;
    };
    // One run, each key after the ones above it: the shift state carries over.
    const Case cases[] = {
        {"capital A: left Shift down", {'A', 0x1E, 0x02}, {0x2A, 0x1E, 0x9E}},
        {"capital B: Shift still held", {'B', 0x30, 0x02}, {0x30, 0xB0}},
        {"small c: Shift up first", {'c', 0x2E, 0x00}, {0xAA, 0x2E, 0xAE}},
        {"Alt+X", {0, 0x2D, 0x08}, {0x38, 0x2D, 0xAD}},
        {"Alt released", {0, 0, 0x00}, {0xB8}},
        {"grey Down", {0xE0, 0x50, 0}, {0xE0, 0x50, 0xE0, 0xD0}},
        {"F11", {0, 0x85, 0}, {0x57, 0xD7}},
        {"Caps Lock turned on", {0, 0, 0x40}, {0x3A, 0xBA}},
        {"a character with no key", {0x82, 0, 0x40}, {0xB8}},
        {"Ctrl+Break", {0, 0x46, 0x44}, {0x1D, 0x46, 0xC6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller_.Press(c.key);
        EXPECT_EQ(Drain(), c.codes);
    }
}

TEST_F(KeyboardControllerTest, OnlyTheMakeCodeCarriesTheKeyAndOnlyOnce) {
    controller_.Press(KeyEvent{'A', 0x1E, 0x02});
    ASSERT_EQ(ports_.In(0x60), 0x2A);
    EXPECT_FALSE(controller_.TakeKey());
    controller_.Advance();
    ASSERT_EQ(ports_.In(0x60), 0x1E);
    EXPECT_EQ(controller_.TakeKey(), 0x1E41);
    EXPECT_FALSE(controller_.TakeKey());
    controller_.Advance();
    ASSERT_EQ(ports_.In(0x60), 0x9E);
    EXPECT_FALSE(controller_.TakeKey());

    controller_.Press(KeyEvent{0x82, 0, 0});  // é typed with Alt and the keypad
    ASSERT_EQ(ports_.In(0x60), 0xAA);  // the left Shift of 'A' comes up first
    controller_.Advance();
    ASSERT_EQ(ports_.In(0x60), 0xB8);
    EXPECT_EQ(controller_.TakeKey(), 0x0082);
}

TEST_F(KeyboardControllerTest, TheKeyboardsBufferLosesCodesPastSixteen) {
    for (int i = 0; i < 10; ++i) controller_.Press(KeyEvent{'a', 0x1E, 0});
    EXPECT_EQ(Drain().size(), 17u);  // one in the output buffer, sixteen behind it
}

TEST_F(KeyboardControllerTest, AnswersCommandsOfTheControllerAndTheKeyboard) {
    ports_.Out(0x64, 0x20);  // read the command byte
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0x45}));
    ports_.Out(0x64, 0x60);  // write it
    ports_.Out(0x60, 0x47);
    ports_.Out(0x64, 0x20);
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0x47}));
    ports_.Out(0x64, 0xAA);  // self test
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0x55}));
    ports_.Out(0x60, 0xED);  // set the lights, then which: each byte acknowledged
    ports_.Out(0x60, 0x04);
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0xFA, 0xFA}));
    ports_.Out(0x60, 0xFF);  // reset: acknowledged, then the self test passed
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0xFA, 0xAA}));
    ports_.Out(0x64, 0xAD);  // keyboard off: its codes wait
    controller_.Press(KeyEvent{'a', 0x1E, 0});
    EXPECT_EQ(Drain(), std::vector<uint8_t>{});
    ports_.Out(0x64, 0xAE);
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0x1E, 0x9E}));
}

}  // namespace
