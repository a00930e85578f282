// The interactive front-end with a fake terminal: typed bytes reach the program in order even
// when they come faster than it reads, the screen is drawn, a small terminal gets its message,
// and Ctrl+] powers off.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "host/interactive.h"
#include "shell/shell_transfer_area.h"
#include "shell/interpreter.h"
#include "tests/support/test_pc.h"

namespace ku::host {
namespace {

class FakeTerminal : public Terminal {
public:
    void Write(std::string_view bytes) override { written.append(bytes); }
    std::string Read(int) override {
        if (typed.empty()) return {};
        std::string next = typed.front();
        typed.pop_front();
        return next;
    }
    TerminalSize Size() override { return size; }
    bool Resized() override { return std::exchange(resized, false); }

    std::deque<std::string> typed;
    std::string written;
    TerminalSize size;
    bool resized = false;
};

class Interactive : public ::testing::Test {
protected:
    void SetUp() override {
        pc_.programs().Register<shell::CommandInterpreter>(
            "COMMAND", pc::ProgramLayout{0x6000, shell::area::Bytes, 0x0100, 0x0800});
        pc_.MapDrive('C');
        pc_.AddProgramFile("Z:\\COMMAND.COM", "COMMAND");
        pc_.dos().files().drives().SetDefault(2);
        pc_.machine().SetEventSource(&session_);
    }
    std::optional<uint16_t> RunShell() { return pc_.Run("Z:\\COMMAND.COM", " /P /D"); }

    test::TestPc pc_;
    FakeTerminal terminal_;
    InteractiveSession session_{terminal_};
};

TEST_F(Interactive, KeysTypedFasterThanTheProgramReadsAreNotLost) {
    // More than the 15 keys the BIOS buffer holds, in one read.
    std::string line = "echo 0123456789abcdefghijklmnopqrstuvwxyz";
    terminal_.typed.push_back(line + "\r");
    terminal_.typed.push_back("exit\r");
    ASSERT_TRUE(RunShell());
    EXPECT_NE(pc_.Stdout().find("0123456789abcdefghijklmnopqrstuvwxyz\r\n"), std::string::npos) << pc_.Stdout();
    session_.Render(pc_.machine());
    EXPECT_NE(terminal_.written.find("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

// The monitor's beeps are heard: the speaker going on rings the terminal's bell once.
TEST_F(Interactive, TheSpeakerRingsTheBell) {
    terminal_.typed.push_back("exit\r");
    ASSERT_TRUE(RunShell());
    session_.Render(pc_.machine());
    EXPECT_EQ(terminal_.written.find('\a'), std::string::npos);
    pc_.machine().bios().speaker().Beep();
    session_.Render(pc_.machine());
    session_.Render(pc_.machine());
    EXPECT_EQ(std::count(terminal_.written.begin(), terminal_.written.end(), '\a'), 1);
}

TEST_F(Interactive, ASmallTerminalGetsAMessageInsteadOfTheScreen) {
    terminal_.size = TerminalSize{60, 20};
    terminal_.typed.push_back("exit\r");
    ASSERT_TRUE(RunShell());
    EXPECT_NE(terminal_.written.find("at least 80x25 characters; this one is 60x20"), std::string::npos);
    EXPECT_EQ(terminal_.written.find("C:\\>"), std::string::npos);
    terminal_.size = TerminalSize{80, 25};
    terminal_.resized = true;
    session_.Render(pc_.machine());
    EXPECT_NE(terminal_.written.find("C:\\>"), std::string::npos);
}

// A terminal whose reads take the time they wait for, on a clock of its own.
class TimedTerminal : public FakeTerminal {
public:
    std::string Read(int timeout_ms) override {
        now += std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 1);
        if (now - start >= std::chrono::seconds(10) && !typed.empty()) return FakeTerminal::Read(0);
        return {};
    }
    InteractiveSession::Clock::time_point start{};
    InteractiveSession::Clock::time_point now{};
};

TEST(InteractiveClock, TheTimerTicks182TimesASecondOfWallTime) {
    test::TestPc pc;
    pc.programs().Register<shell::CommandInterpreter>(
        "COMMAND", pc::ProgramLayout{0x6000, shell::area::Bytes, 0x0100, 0x0800});
    pc.MapDrive('C');
    pc.AddProgramFile("Z:\\COMMAND.COM", "COMMAND");
    pc.dos().files().drives().SetDefault(2);
    TimedTerminal terminal;
    terminal.typed.push_back("exit\r");
    InteractiveSession session(terminal, [&terminal] { return terminal.now; });
    pc.machine().SetEventSource(&session);
    uint64_t before = pc.machine().clock.TotalTicks();
    ASSERT_TRUE(pc.Run("Z:\\COMMAND.COM", " /P /D"));
    // Ten seconds at the prompt: 182 ticks, give or take the one under way.
    uint64_t ticks = pc.machine().clock.TotalTicks() - before;
    EXPECT_GE(ticks, 181u);
    EXPECT_LE(ticks, 183u);
}

TEST(InteractiveKeys, CtrlKeysAndTheCtrlBreakBinding) {
    using Kind = TerminalKey::Kind;
    EXPECT_EQ(ToPcKey(TerminalKey{Kind::Ctrl, 0x03, {}}), (pc::KeyEvent{0x03, 0x2E, pc::keyboard_status::Ctrl}));
    EXPECT_EQ(ToPcKey(TerminalKey{Kind::Ctrl, 0x1B, {}}), (pc::KeyEvent{0x1B, 0x1A, pc::keyboard_status::Ctrl}));
    EXPECT_EQ(ToPcKey(TerminalKey{Kind::Ctrl, 0x1C, {}}), ku::host::keys::Named("Ctrl+Break"));
}

TEST_F(Interactive, CtrlBracketPowersOffAndF12IsTheHotKey) {
    terminal_.typed.push_back("\x1b[24~");
    terminal_.typed.push_back("\x1d");
    try {
        RunShell();
        FAIL() << "the PC did not power off";
    } catch (const pc::PowerOff& off) {
        EXPECT_EQ(off.ExitCode(), 0);
    }
}

}  // namespace
}  // namespace ku::host
