// The interactive front-end with a fake terminal: typed bytes reach the program in order even
// when they come faster than it reads, the screen is drawn, a small terminal gets its message,
// and Ctrl+] powers off.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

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

// What kupc says at the start shows over the bottom row until a key is typed; it never enters
// video memory.
TEST_F(Interactive, TheStartNoticeShowsUntilAKeyIsTyped) {
    session_.Notify({"kupc: watching C: with inotify"});
    terminal_.typed = {"", "", "exit\r"};
    ASSERT_TRUE(RunShell());
    EXPECT_NE(terminal_.written.find("kupc: watching C: with inotify"), std::string::npos);
    for (const std::string& row : pc_.Screen()) EXPECT_EQ(row.find("watching"), std::string::npos) << row;
    // Drawn afresh, the screen has no notice any more.
    terminal_.written.clear();
    terminal_.resized = true;
    session_.Render(pc_.machine());
    EXPECT_NE(terminal_.written.find("C:\\>"), std::string::npos);
    EXPECT_EQ(terminal_.written.find("watching"), std::string::npos);
}

// Esc and a letter in one read, as a paste gives them: after the terminal's answer that it sends
// Alt apart, Esc starts the line again and "dir" runs; without one the pair is Alt+D and "ir" is
// no command.
TEST(InteractiveEscape, TheTerminalsAnswerDecidesWhatEscBeforeALetterIs) {
    struct Case {
        const char* Answer;
        bool DirRuns;
    } cases[] = {{"\x1b[?1u", true}, {"\x1b[>4;2m", true}, {"", false}};
    for (const Case& c : cases) {
        test::TestPc pc;
        pc.programs().Register<shell::CommandInterpreter>(
            "COMMAND", pc::ProgramLayout{0x6000, shell::area::Bytes, 0x0100, 0x0800});
        pc.MapDrive('C');
        pc.AddProgramFile("Z:\\COMMAND.COM", "COMMAND");
        pc.dos().files().drives().SetDefault(2);
        FakeTerminal terminal;
        terminal.typed = {c.Answer, "xyz\x1b" "dir\r", "exit\r"};
        InteractiveSession session(terminal);
        pc.machine().SetEventSource(&session);
        ASSERT_TRUE(pc.Run("Z:\\COMMAND.COM", " /P /D"));
        EXPECT_EQ(pc.Stdout().find("Directory of") != std::string::npos, c.DirRuns) << c.Answer + 1 << pc.Stdout();
    }
}

// Ctrl+C typed right after Enter, before the shell has ended the line: "^C" stands on a line of
// its own below the command, not over its prompt.
TEST_F(Interactive, CtrlCRightAfterEnterShowsOnItsOwnLine) {
    terminal_.typed.push_back("ver\r\x03");
    terminal_.typed.push_back("exit\r");
    ASSERT_TRUE(RunShell());
    std::vector<std::string> screen = pc_.Screen();
    auto row = std::find_if(screen.begin(), screen.end(), [](const std::string& r) { return r.rfind("C:\\>ver", 0) == 0; });
    ASSERT_NE(row, screen.end());
    ASSERT_NE(row + 1, screen.end());
    EXPECT_EQ(row[1].substr(0, 3), "^C ") << row[0] << "\n" << row[1] << "\n" << row[2] << "\n" << row[3] << "\n" << row[4];
    for (const std::string& r : screen) EXPECT_EQ(r.find("^C\\>"), std::string::npos) << r;
}

// A terminal that runs a check before each read: to look at the PC while the session runs.
class WatchedTerminal : public FakeTerminal {
public:
    std::string Read(int timeout_ms) override {
        if (before_read) before_read();
        return FakeTerminal::Read(timeout_ms);
    }
    std::function<void()> before_read;
};

class InteractiveDevices : public ::testing::Test {
protected:
    void SetUp() override {
        pc_.programs().Register<shell::CommandInterpreter>(
            "COMMAND", pc::ProgramLayout{0x6000, shell::area::Bytes, 0x0100, 0x0800});
        pc_.MapDrive('C');
        std::string first = pc_.MapDrive('A', test::TestDrive{true});
        second_ = first + "-2";
        std::filesystem::create_directories(second_);
        std::ofstream(second_ + "/SECOND.TXT") << "the second diskette\r\n";
        pc_.AddProgramFile("Z:\\COMMAND.COM", "COMMAND");
        pc_.dos().files().drives().SetDefault(2);
        diskettes_.Add('A', {first, second_});
        session_.SetDiskettes(&diskettes_);
        pc_.machine().SetEventSource(&session_);
    }
    void TearDown() override { std::filesystem::remove_all(second_); }
    std::optional<uint16_t> RunShell() { return pc_.Run("Z:\\COMMAND.COM", " /P /D"); }

    test::TestPc pc_;
    std::string second_;
    DisketteSets diskettes_;
    WatchedTerminal terminal_;
    InteractiveSession session_{terminal_};
};

// F11 opens the panel; its keys swap the diskette, write-protect it and switch the printer off,
// while the PC's video memory never holds the panel and the PC gets none of its keys.
TEST_F(InteractiveDevices, ThePanelActsOnTheDevicesWithoutTouchingVideoMemory) {
    terminal_.typed = {"\x1b[23~", "n", "w", "p", "x", "\x1b[23~", "dir a:\r", "exit\r"};
    bool looked = false;
    terminal_.before_read = [&] {
        if (!session_.PanelOpen()) return;
        // While the panel shows, video memory holds none of its cells.
        std::vector<uint8_t> screen(4000);
        pc_.memory().ReadBlock(pc::FarPtr(0xB800, 0), screen.data(), 4000);
        for (size_t i = 0; i < screen.size(); i += 2) EXPECT_NE(screen[i], 0xDA) << "a corner of the box at " << i / 2;
        looked = true;
    };
    ASSERT_TRUE(RunShell());
    EXPECT_TRUE(looked);
    EXPECT_FALSE(session_.PanelOpen());
    std::vector<DisketteSets::DriveState> states = diskettes_.States();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].In, 1u);
    EXPECT_TRUE(states[0].Protected);
    EXPECT_EQ(pc_.machine().bios().printer().Switch(), pc::PrinterSwitch::Off);
    EXPECT_NE(terminal_.written.find("Diskettes and printer"), std::string::npos);
    // The x typed into the panel never reached the prompt; the listing is the second diskette's.
    EXPECT_NE(pc_.Stdout().find("C:\\>dir a:"), std::string::npos) << pc_.Stdout();
    EXPECT_NE(pc_.Stdout().find("SECOND   TXT"), std::string::npos) << pc_.Stdout();
    for (const std::string& row : pc_.Screen()) EXPECT_EQ(row.find("Diskettes and printer"), std::string::npos);
}

// A key script's diskette and printer items reach an interactive run too, each in its turn
// between the keys.
TEST_F(InteractiveDevices, AScriptsDeviceItemsComeInTheirTurn) {
    KeyScript script = ParseKeyScript("dir a:{Enter}{Disk A 2}{Printer off}dir a:{Enter}{Protect A on}exit{Enter}");
    ASSERT_TRUE(script.Ok());
    for (const ScriptItem& item : script.Items) session_.PreScript(item);
    ASSERT_TRUE(RunShell());
    std::string out = pc_.Stdout();
    size_t second = out.find("SECOND   TXT");
    ASSERT_NE(second, std::string::npos) << out;
    // The first listing was the first diskette's: the swap came after it.
    EXPECT_EQ(out.find("SECOND   TXT", second + 1), std::string::npos) << out;
    EXPECT_LT(out.find("dir a:"), out.rfind("dir a:"));
    EXPECT_LT(out.rfind("dir a:"), second);
    EXPECT_TRUE(diskettes_.States()[0].Protected);
    EXPECT_EQ(pc_.machine().bios().printer().Switch(), pc::PrinterSwitch::Off);
}

// {Wait MS} in an interactive run holds the script's next items for that long.
TEST(InteractiveScript, AWaitHoldsTheNextKeys) {
    test::TestPc pc;
    pc.programs().Register<shell::CommandInterpreter>(
        "COMMAND", pc::ProgramLayout{0x6000, shell::area::Bytes, 0x0100, 0x0800});
    pc.MapDrive('C');
    pc.AddProgramFile("Z:\\COMMAND.COM", "COMMAND");
    pc.dos().files().drives().SetDefault(2);
    TimedTerminal terminal;
    InteractiveSession session(terminal, [&terminal] { return terminal.now; });
    KeyScript script = ParseKeyScript("{Wait 2000}exit{Enter}");
    ASSERT_TRUE(script.Ok());
    for (const ScriptItem& item : script.Items) session.PreScript(item);
    pc.machine().SetEventSource(&session);
    ASSERT_TRUE(pc.Run("Z:\\COMMAND.COM", " /P /D"));
    EXPECT_GE(terminal.now - terminal.start, std::chrono::seconds(2));
    EXPECT_LT(terminal.now - terminal.start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace ku::host
