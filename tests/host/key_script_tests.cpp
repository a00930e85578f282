// Key scripts, the event source that plays them, and the code page 437 table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/input/key_script.h"
#include "host/input/script_input.h"
#include "platform/bios/cp437.h"
#include "tests/support/test_pc.h"

namespace {

using pc::KeyEvent;
using ku::host::ScriptItem;

std::string Describe(const ScriptItem& item) {
    char text[48];
    if (const KeyEvent* k = std::get_if<KeyEvent>(&item)) {
        std::snprintf(text, sizeof text, "key %02X/%02X/%02X", k->Char, k->Scan, k->Shift);
    } else if (const ku::host::ScriptTicks* t = std::get_if<ku::host::ScriptTicks>(&item)) {
        std::snprintf(text, sizeof text, "ticks %u", t->Count);
    } else if (const ku::host::ScriptWait* w = std::get_if<ku::host::ScriptWait>(&item)) {
        std::snprintf(text, sizeof text, "wait %u ms", w->Milliseconds);
    } else if (const ku::host::ScriptDiskette* d = std::get_if<ku::host::ScriptDiskette>(&item)) {
        static const char* const acts[] = {"disk", "eject", "insert", "protect", "unprotect"};
        std::snprintf(text, sizeof text, "%s %c %u", acts[size_t(d->Act)], d->Drive, d->Number);
    } else if (const ku::host::ScriptPrinter* p = std::get_if<ku::host::ScriptPrinter>(&item)) {
        std::snprintf(text, sizeof text, "printer %u", unsigned(p->Switch));
    } else {
        std::snprintf(text, sizeof text, "screen");
    }
    return text;
}

std::string Describe(const std::vector<ScriptItem>& items) {
    std::string out;
    for (const ScriptItem& item : items) out += (out.empty() ? "" : ", ") + Describe(item);
    return out;
}

struct ScriptCase {
    const char* script;
    const char* items;
};

TEST(KeyScript, ParsesKeysTicksScreensAndBraces) {
    const ScriptCase cases[] = {
        {"aZ1!", "key 61/1E/00, key 5A/2C/02, key 31/02/00, key 21/02/02"},
        {" -_/?", "key 20/39/00, key 2D/0C/00, key 5F/0C/02, key 2F/35/00, key 3F/35/02"},
        {"{Enter}{Esc}{Tab}{Shift+Tab}", "key 0D/1C/00, key 1B/01/00, key 09/0F/00, key 00/0F/02"},
        {"{Backspace}{Ctrl+Backspace}", "key 08/0E/00, key 7F/0E/04"},
        {"{Up}{Down}{Left}{Right}", "key 00/48/00, key 00/50/00, key 00/4B/00, key 00/4D/00"},
        {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}", "key 00/47/00, key 00/4F/00, key 00/49/00, key 00/51/00, key 00/52/00, key 00/53/00"},
        {"{F1}{F10}", "key 00/3B/00, key 00/44/00"},
        {"{Alt+A}{Alt+Z}{Alt+1}{Alt+9}{Alt+0}", "key 00/1E/08, key 00/2C/08, key 00/78/08, key 00/80/08, key 00/81/08"},
        {"{Ctrl+Home}{Ctrl+End}{Ctrl+PgUp}{Ctrl+PgDn}", "key 00/77/04, key 00/75/04, key 00/84/04, key 00/76/04"},
        {"{Ctrl+Left}{Ctrl+Right}{Ctrl+C}", "key 00/73/04, key 00/74/04, key 03/2E/04"},
        {"{Ctrl+Break}", "key 00/46/04"},
        {"{HotKey}", "key 00/00/07, key 00/00/00"},
        {"{Tick 5}{Tick}{Tick 0}{Screen}", "ticks 5, ticks 1, ticks 0, screen"},
        {"{Wait 250}{Wait 0}", "wait 250 ms, wait 0 ms"},
        {"{{x}}", "key 7B/1A/02, key 78/2D/00, key 7D/1B/02"},
        {"a\r\nb\nc\t", "key 61/1E/00, key 0D/1C/00, key 62/30/00, key 0D/1C/00, key 63/2E/00, key 09/0F/00"},
        {"\xC3\xA9\xE2\x96\x92", "key 82/00/00, key B1/00/00"},  // é and ▒ as if typed with Alt and the keypad
        {"a{Disk A 2}{Disk b: 12}b", "key 61/1E/00, disk A 2, disk B 12, key 62/30/00"},
        {"{Eject A}{Insert a:}{Protect A on}{Protect B off}", "eject A 1, insert A 1, protect A 1, unprotect B 1"},
        {"{Printer on}{Printer off}{Printer paper-out}{Printer busy}", "printer 0, printer 1, printer 2, printer 3"},
        {"", ""},
    };
    for (const ScriptCase& c : cases) {
        ku::host::KeyScript parsed = ku::host::ParseKeyScript(c.script);
        ASSERT_TRUE(parsed.Ok()) << c.script << ": " << parsed.Error->Message;
        EXPECT_EQ(Describe(parsed.Items), c.items) << "script " << c.script;
    }
}

struct ErrorCase {
    const char* script;
    size_t offset;
    const char* message_part;
};

TEST(KeyScript, RejectsBadScriptsWithTheOffsetAndAClearMessage) {
    const ErrorCase cases[] = {
        {"ab{Foo}", 2, "unknown key name {Foo}"},
        {"{enter}", 0, "unknown key name {enter}"},  // names are case-sensitive
        {"x{Enter", 1, "without its closing }"},
        {"a}b", 1, "lone }"},
        {"{Tick x}", 0, "whole number"},
        {"{Tick -1}", 0, "whole number"},
        {"{Tick 99999999999}", 0, "whole number"},
        {"{Tick 1000001}", 0, "at most 1000000"},
        {"{Wait}", 0, "unknown key name {Wait}"},
        {"{Wait 1.5}", 0, "the time must be a whole number"},
        {"{Wait 3600001}", 0, "at most 3600000 milliseconds"},
        {"x{Disk A 0}", 1, "{Disk L N}, N from 1"},
        {"{Disk A}", 0, "{Disk L N}"},
        {"{Disk A 2x}", 0, "{Disk L N}"},
        {"{Disk Z 1}", 0, "{Disk L N}"},  // Z: is no diskette drive
        {"{Disk AB 1}", 0, "{Disk L N}"},
        {"{Eject}", 0, "{Eject L}"},
        {"{Insert A now}", 0, "{Insert L}"},
        {"{Protect A}", 0, "{Protect L on}"},
        {"{Protect A yes}", 0, "{Protect L on}"},
        {"{Printer}", 0, "{Printer on}"},
        {"{Printer jammed}", 0, "{Printer on}"},
        {"\x01", 0, "no key types"},
        {"\xFF", 0, "no key types"},
        {"\xE2\x82\xAC", 0, "no key types"},  // the euro sign is not in code page 437
    };
    for (const ErrorCase& c : cases) {
        ku::host::KeyScript parsed = ku::host::ParseKeyScript(c.script);
        ASSERT_FALSE(parsed.Ok()) << c.script;
        EXPECT_TRUE(parsed.Items.empty());
        EXPECT_EQ(parsed.Error->Offset, c.offset) << c.script;
        EXPECT_NE(parsed.Error->Message.find(c.message_part), std::string::npos) << parsed.Error->Message;
    }
}

TEST(KeyScript, NamedKeyTableServesDecoders) {
    EXPECT_EQ(ku::host::keys::Named("F1"), (KeyEvent{0, 0x3B, 0}));
    EXPECT_EQ(ku::host::keys::Named("Alt+X"), (KeyEvent{0, 0x2D, 0x08}));
    EXPECT_FALSE(ku::host::keys::Named("HotKey"));
    EXPECT_FALSE(ku::host::keys::Named("F11"));
    // Every name in the table parses to its own key.
    for (const ku::host::keys::NamedKey& key : ku::host::keys::All()) {
        ku::host::KeyScript parsed = ku::host::ParseKeyScript("{" + key.Name + "}");
        ASSERT_TRUE(parsed.Ok()) << key.Name;
        ASSERT_EQ(parsed.Items.size(), 1u);
        EXPECT_EQ(std::get<KeyEvent>(parsed.Items[0]), key.Key) << key.Name;
    }
}

TEST(ScriptInput, DeliversOneKeyOrOneRunOfTicksPerWaitAndShowsScreensOnTheWay) {
    ku::test::TestPc pc;
    pc.Keys("a{Screen}{Tick 0}{Tick 3}b");
    pc::Machine& m = pc.machine();
    m.WaitForInput();
    EXPECT_EQ(m.bios().keyboard().ring().Pop(), 0x1E61);
    EXPECT_TRUE(pc.Snapshots().empty());
    m.WaitForInput();  // the screen is shown, the empty tick run passed, then three ticks
    EXPECT_EQ(pc.Snapshots().size(), 1u);
    EXPECT_EQ(m.clock.TotalTicks(), 3u);
    EXPECT_TRUE(m.bios().keyboard().ring().Empty());
    m.WaitForInput();
    EXPECT_EQ(m.bios().keyboard().ring().Pop(), 0x3062);
    EXPECT_TRUE(pc.InputSpent());
    try {
        m.WaitForInput();
        FAIL() << "a spent script must power off";
    } catch (const pc::PowerOff& off) {
        EXPECT_EQ(off.ExitCode(), 99);
    }
}

TEST(ScriptInput, HotKeyReachesInt09HooksAsThreeHeldShiftKeysThenARelease) {
    ku::test::TestPc pc;
    pc::Machine& m = pc.machine();
    std::vector<uint8_t> seen;
    pc::FarPtr previous = m.interrupts.Vector(0x09);
    m.interrupts.Bind(pc::FarPtr(0x9000, 0), [&](pc::Regs&) {
        seen.push_back(m.memory.Read8(pc::FarPtr(0x40, 0x17)));
        return pc::HandlerResult::PassOn;
    }, &previous, 0, "test");
    m.interrupts.SetVector(0x09, pc::FarPtr(0x9000, 0));
    pc.Keys("{HotKey}");
    m.WaitForInput();
    m.WaitForInput();
    // Right Shift, left Shift and Ctrl go down one after the other, then come up.
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x07, 0x07, 0x07, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(m.bios().keyboard().ring().Empty());
}

TEST(ScriptInput, PendingScreensAreShownAtTheEndOfARun) {
    ku::test::TestPc pc;
    ku::host::ScriptInput input;
    int shown = 0;
    input.SetScreenCallback([&](pc::Machine&) { ++shown; });
    input.Add(ku::host::ParseKeyScript("{Screen}{Screen}x{Screen}").Items);
    input.ShowPendingScreens(pc.machine());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(input.Pending(), 2u);
}

TEST(ScriptInput, AWaitIsWaitedOutBeforeTheNextKeyWithTheHostsWaitWhenItHasOne) {
    ku::test::TestPc pc;
    ku::host::ScriptInput input;
    std::vector<std::string> seen;
    input.SetWaitCallback([&](pc::Machine& m, std::chrono::milliseconds ms) {
        bool empty = m.bios().keyboard().ring().Empty();
        seen.push_back("wait " + std::to_string(ms.count()) + (empty ? ", no key yet" : ", a key"));
    });
    input.Add(ku::host::ParseKeyScript("{Wait 40}{Wait 0}x").Items);
    input.WaitForInput(pc.machine());
    EXPECT_EQ(seen, (std::vector<std::string>{"wait 40, no key yet", "wait 0, no key yet"}));
    EXPECT_EQ(pc.machine().bios().keyboard().ring().Peek(), uint16_t(0x2D78));
    EXPECT_TRUE(input.Empty());
}

// While a wait lets wall time pass the timer ticks at 18.2 a second: what the wait's callback
// sees at any moment carries the ticks of the time waited so far, and a short wait's part of a
// tick is kept for the next.
TEST(ScriptInput, TheTimerTicksWithTheWallClockWhileAWaitLasts) {
    using Steady = std::chrono::steady_clock;
    constexpr double TickMs = pc::Clock::TickNanoseconds / 1e6;
    ku::test::TestPc pc;
    ku::host::ScriptInput input;
    Steady::time_point start;
    int worst = 0;
    size_t calls = 0;
    input.SetWaitCallback([&](pc::Machine& m, std::chrono::milliseconds ms) {
        // Each slice of the wait ends at a tick (or at the wait's end).
        EXPECT_LE(ms.count(), 56);
        double elapsed = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        int expected = int(elapsed / TickMs);
        worst = std::max(worst, std::abs(int(m.clock.TotalTicks()) - expected));
        ++calls;
        std::this_thread::sleep_for(ms);
    });
    input.Add(ku::host::ParseKeyScript("{Wait 3000}x").Items);
    start = Steady::now();
    input.WaitForInput(pc.machine());
    EXPECT_NEAR(double(pc.machine().clock.TotalTicks()), 3000 / TickMs, 1.5);
    EXPECT_LE(worst, 2);
    EXPECT_GE(calls, 54u);
    EXPECT_EQ(pc.machine().bios().keyboard().ring().Peek(), uint16_t(0x2D78));

    // Forty waits of 10 ms make 400 ms: seven ticks.
    ku::test::TestPc short_waits;
    ku::host::ScriptInput stepped;
    std::string script;
    for (int i = 0; i < 40; ++i) script += "{Wait 10}";
    stepped.Add(ku::host::ParseKeyScript(script + "x").Items);
    stepped.WaitForInput(short_waits.machine());
    EXPECT_EQ(short_waits.machine().clock.TotalTicks(), 7u);
}

// Echoes the keys it reads through DOS until Esc, as a line editor would.
class Echo : public pc::Program {
public:
    uint8_t Main() override {
        for (;;) {
            pc::Regs r;
            r.AX = 0x0700;
            pc::Interrupt(0x21, r);
            if (r.AL() == 0x1B) return 5;
            pc::Regs w;
            w.AX = 0x0200;
            w.DX = r.AL() == 0 ? '*' : r.AL();  // an extended key shows as a star
            pc::Interrupt(0x21, w);
            if (r.AL() == 0) {
                r.AX = 0x0700;
                pc::Interrupt(0x21, r);  // its scan code
            }
        }
    }
};

TEST(ScriptInput, ProgramReadsTheScriptThroughDosAndSnapshotsShowItsScreen) {
    ku::test::TestPc pc;
    pc.programs().Register<Echo>("ECHO");
    pc.AddProgramFile("C:\\ECHO.COM", "ECHO");
    pc.Keys("Hi{F1}{Screen}{Tick 2}!{Esc}");
    std::optional<uint16_t> code = pc.Run("C:\\ECHO.COM");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 5);
    ASSERT_EQ(pc.Snapshots().size(), 1u);
    EXPECT_EQ(pc.Snapshots()[0][0].substr(0, 4), "Hi* ");
    EXPECT_EQ(pc.Screen()[0].substr(0, 4), "Hi*!");
    EXPECT_EQ(pc.machine().clock.TotalTicks(), 2u);
    EXPECT_TRUE(pc.InputSpent());
}

TEST(KeyScript, TestPcKeysRefusesABadScript) {
    ku::test::TestPc pc;
    EXPECT_THROW(pc.Keys("{Nope}"), std::invalid_argument);
}

TEST(Cp437, TableRoundTripsAndRendersRowsAsUtf8) {
    int mapped = 0;
    for (int b = 1; b < 256; ++b) {
        char32_t u = pc::cp437::ToUnicode(uint8_t(b));
        ASSERT_EQ(pc::cp437::FromUnicode(u), uint8_t(b)) << "byte " << b;
        ++mapped;
    }
    EXPECT_EQ(mapped, 255);
    EXPECT_EQ(pc::cp437::ToUnicode(0), U' ');
    EXPECT_EQ(pc::cp437::ToUtf8(std::string("\xC9\xCD\xBB A\x01", 6)), "╔═╗ A☺");
    EXPECT_EQ(pc::cp437::ToUtf8(std::string("\xE0\xE1\xFE\xFF", 4)), "αß■\u00A0");
    EXPECT_EQ(pc::cp437::ToUtf8(std::string(1, '\0')), " ");
}

}  // namespace
