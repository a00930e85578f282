#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "platform/bios/speaker.h"
#include "program_interface/layouts.h"
#include "tests/monitor/monitor_support.h"

namespace {

using namespace ku::test;
using pc::FarPtr;

constexpr uint8_t Hooked[] = {0x09, 0x1C, 0x21, 0x2F};
constexpr pc::KeyEvent HotKey{0, 0, 0x07};  // Ctrl + left Shift + right Shift, no character

std::vector<FarPtr> Vectors(TestPc& pc) {
    std::vector<FarPtr> v;
    for (uint8_t n : Hooked) v.push_back(pc.machine().interrupts.Vector(n));
    return v;
}

uint16_t LargestFree(TestPc& pc) {
    pc::Regs r;
    r.AX = 0x4800;
    r.BX = 0xFFFF;
    pc.machine().Raise(0x21, r);
    return r.BX;
}

std::string CounterText(TestPc& pc) { return pc.Screen()[0].substr(77, 3); }
std::vector<uint8_t> CounterAttributes(TestPc& pc) {
    auto row = pc.ScreenAttributes()[0];
    return {row[77], row[78], row[79]};
}
uint64_t Now(TestPc& pc) { return pc.machine().clock.TotalTicks(); }

class CounterRemovalScenario : public BothBuilds<MonitorTest> {};

TEST_P(CounterRemovalScenario, TheCounterShowsThreeDigitsInBlackOnGrey) {
    ASSERT_EQ(InstallMonitor(pc_, "700"), 0x0300);
    SetScript("EDIT", [] {
        for (int i = 1; i <= 6; ++i) Open("C:\\F" + std::to_string(i));
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    pc_.Tick();
    EXPECT_EQ(CounterText(pc_), "007");
    EXPECT_EQ(CounterAttributes(pc_), (std::vector<uint8_t>{0x70, 0x70, 0x70}));
    // The viewer may load a table: the count is read anew every tick.
    pc_.memory().Write16(ProbeFromHost(pc_).Header + 10, 250);
    pc_.Tick();
    EXPECT_EQ(CounterText(pc_), "250");
}

TEST_P(CounterRemovalScenario, WithCountDisplayOffNothingIsPaintedAndTheViewerCanSwitchItOn) {
    ASSERT_EQ(InstallMonitor(pc_, "n"), 0x0300);
    std::string before = CounterText(pc_);
    pc_.Tick(50);
    EXPECT_EQ(CounterText(pc_), before);
    pc_.memory().Write16(ProbeFromHost(pc_).Header + 116, 1);
    pc_.Tick();
    EXPECT_EQ(CounterText(pc_), "000");
}

// Counts the video-mode requests that reach the BIOS.
struct ModeProbeSpy {
    explicit ModeProbeSpy(TestPc& pc) {
        pc::Machine& m = pc.machine();
        previous = m.interrupts.Vector(0x10);
        FarPtr entry(0xF000, 0x1300);
        m.interrupts.Bind(
            entry,
            [this](pc::Regs& r) {
                if (r.AH() == 0x0F) ++count;
                return pc::HandlerResult::PassOn;
            },
            &previous, 0, "mode spy");
        m.interrupts.SetVector(0x10, entry);
    }
    FarPtr previous;
    int count = 0;
};

TEST_P(CounterRemovalScenario, TheVideoModeIsAskedOnTheFirstTickAndThenEvery42) {
    ModeProbeSpy spy(pc_);
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    pc_.Tick();
    EXPECT_EQ(spy.count, 1);
    pc_.Tick(41);
    EXPECT_EQ(spy.count, 1);
    pc_.Tick();
    EXPECT_EQ(spy.count, 2);
    // A switch to mode 7 moves the counter to B000h at the next probe.
    pc::Regs mode;
    mode.AX = 0x0007;
    pc_.machine().Raise(0x10, mode);
    pc_.Tick(42);
    EXPECT_EQ(spy.count, 3);
    EXPECT_EQ(CounterText(pc_), "000");
    EXPECT_EQ(pc_.machine().bios().VideoSegment(), pc::VideoSegmentMono);
}

TEST_P(CounterRemovalScenario, TheMonochromeOptionWritesToB000AndNeverAsksTheBios) {
    ModeProbeSpy spy(pc_);
    ASSERT_EQ(InstallMonitor(pc_, "/n"), 0x0300);
    pc_.Tick(100);
    EXPECT_EQ(spy.count, 0);
    FarPtr cells(pc::VideoSegmentMono, 77 * 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pc_.memory().Read8(cells + uint16_t(2 * i)), '0');
        EXPECT_EQ(pc_.memory().Read8(cells + uint16_t(2 * i + 1)), 0x70);
    }
}

// The speaker log as on and off ticks, relative to `start`.
std::vector<std::pair<int64_t, bool>> Beeps(TestPc& pc, uint64_t start) {
    std::vector<std::pair<int64_t, bool>> out;
    for (const pc::SpeakerEvent& e : pc.SpeakerLog()) {
        out.emplace_back(int64_t(e.Tick) - int64_t(start), e.On);
        if (e.On) {
            EXPECT_EQ(e.Divisor, 2711);
        }
    }
    return out;
}

TEST_P(CounterRemovalScenario, ARemovalWithAProgramResidentAfterTheMonitorIsRefusedWithA27TickBeep) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    ASSERT_EQ(pc_.Run("C:\\CALLCNT.COM"), 0x0300);
    auto vectors = Vectors(pc_);
    pc_.machine().PressKey(HotKey);
    uint64_t start = Now(pc_);
    pc_.Tick();  // the request is taken at this tick
    pc_.Tick(5);
    pc_.machine().PressKey(HotKey);  // ignored while the refusal beep sounds
    pc_.Tick(60);
    EXPECT_EQ(Beeps(pc_, start), (std::vector<std::pair<int64_t, bool>>{{1, true}, {28, false}}));
    EXPECT_TRUE(ProbeFromHost(pc_).Found);
    EXPECT_EQ(Vectors(pc_), vectors);
    // Still recording.
    SetScript("EDIT", [] { return 0; });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    EXPECT_EQ(ReadTable(pc_).size(), 2u);
}

TEST_P(CounterRemovalScenario, ARemovalAfterSomeoneHookedOneOfItsVectorsIsRefused) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    for (uint8_t vector : Hooked) {
        SCOPED_TRACE(int(vector));
        pc::Machine& m = pc_.machine();
        static FarPtr previous;
        previous = m.interrupts.Vector(vector);
        FarPtr entry(0xF000, uint16_t(0x1400 + vector * 4));
        m.interrupts.Bind(entry, [](pc::Regs&) { return pc::HandlerResult::PassOn; }, &previous, 0, "later hook");
        m.interrupts.SetVector(vector, entry);
        size_t log_size = pc_.SpeakerLog().size();
        pc_.machine().PressKey(HotKey);
        pc_.Tick(30);
        ASSERT_EQ(pc_.SpeakerLog().size(), log_size + 2);
        EXPECT_TRUE(pc_.SpeakerLog()[log_size].On);
        EXPECT_EQ(pc_.SpeakerLog()[log_size + 1].Tick - pc_.SpeakerLog()[log_size].Tick, 27u);
        EXPECT_TRUE(ProbeFromHost(pc_).Found);
        m.interrupts.SetVector(vector, previous);
    }
}

TEST_P(CounterRemovalScenario, ARemovalWithNothingAfterTheMonitorGivesEverythingBack) {
    auto vectors = Vectors(pc_);
    uint16_t largest = LargestFree(pc_);
    ASSERT_EQ(InstallMonitor(pc_, "700"), 0x0300);
    ASSERT_NE(Vectors(pc_), vectors);
    uint16_t psp = MonitorPsp(pc_);
    ASSERT_NE(psp, 0);
    pc_.machine().PressKey(HotKey);
    uint64_t start = Now(pc_);
    pc_.Tick();
    // The short beep: on and off within the tick of the removal.
    EXPECT_EQ(Beeps(pc_, start), (std::vector<std::pair<int64_t, bool>>{{1, true}, {1, false}}));
    EXPECT_FALSE(ProbeFromHost(pc_).Found);
    EXPECT_EQ(Vectors(pc_), vectors);
    for (const auto& b : pc_.Chain()) EXPECT_NE(b.Owner, psp) << b.Name;
    EXPECT_EQ(LargestFree(pc_), largest);
    // The PC goes on: ticks, keys and DOS calls reach the handlers that were there before.
    pc_.Tick(5);
    pc_.machine().PressKey(HotKey);
    SetScript("EDIT", [] {
        Open("C:\\AFTER.TXT");
        return 0;
    });
    EXPECT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
}

// The shell, loaded before the monitor, waits for a key in DOS: the hot key acts meanwhile.
TEST_P(CounterRemovalScenario, TheHotKeyWorksWhileAProgramLoadedBeforeTheMonitorWaitsForAKey) {
    static bool found_after = true;
    SetScript("SHELL", [] {
        pc::Regs run;
        run.AX = 0x4B00;
        pc::FarPtr params = pc::TransferArea() + 0x100;
        pc::ExecParams p{};
        pc::WriteBlock(params, &p, sizeof p);
        run.ES = params.Segment;
        run.BX = params.Offset;
        EXPECT_FALSE(CallDos(run, "C:\\KURES.COM").CF());
        pc::Regs wait;
        wait.AX = 0x0800;
        wait = CallDos(wait);
        EXPECT_EQ(wait.AL(), 'x');
        found_after = ku::MultiplexProbe().Found;
        return 0;
    });
    pc_.Key(HotKey.Char, HotKey.Scan, HotKey.Shift);
    pc_.QueueTicks(1);
    pc_.Key('x');
    ASSERT_EQ(pc_.Run("C:\\SHELL.COM"), 0);
    EXPECT_FALSE(found_after);
}

// A program loaded after the monitor holds memory after its table: removal is refused then, so
// a running viewer never loses the header under it.
TEST_P(CounterRemovalScenario, TheHotKeyWhileAProgramLoadedAfterTheMonitorRunsIsRefused) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        pc::Regs wait;
        wait.AX = 0x0800;
        CallDos(wait);
        return 0;
    });
    pc_.Key(HotKey.Char, HotKey.Scan, HotKey.Shift);
    pc_.QueueTicks(30);
    pc_.Key('x');
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    EXPECT_TRUE(ProbeFromHost(pc_).Found);
    ASSERT_EQ(pc_.SpeakerLog().size(), 2u);
    EXPECT_EQ(pc_.SpeakerLog()[1].Tick - pc_.SpeakerLog()[0].Tick, 27u);
}

// A request waits while DOS is inside a call that is not a console function.
TEST_P(CounterRemovalScenario, ARemovalRequestWaitsUntilDosIsOutOfItsCall) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    pc::Regs version;
    version.AX = 0x3000;
    pc_.machine().Raise(0x21, version);  // the last call DOS took: not a console function
    FarPtr in_dos(pc::dos::KernelDataSegment, pc::dos::kernel_data::InDos);
    pc_.memory().Write8(in_dos, 1);
    pc_.machine().PressKey(HotKey);
    pc_.Tick(10);
    EXPECT_TRUE(ProbeFromHost(pc_).Found);
    EXPECT_TRUE(pc_.SpeakerLog().empty());
    pc_.memory().Write8(in_dos, 0);
    pc_.Tick();
    EXPECT_FALSE(ProbeFromHost(pc_).Found);
}

// A tick that comes in the middle of a recording (here: while DOS forms the canonical name for
// the monitor) leaves the request for a later tick.
TEST_P(CounterRemovalScenario, ARemovalRequestWaitsWhileARecordingRuns) {
    pc::Machine& m = pc_.machine();
    static FarPtr previous;
    static bool found_during = false;
    static bool armed = false;
    previous = m.interrupts.Vector(0x21);
    FarPtr entry(0xF000, 0x1500);
    m.interrupts.Bind(
        entry,
        [&m](pc::Regs& r) {
            if (r.AH() == 0x60 && armed) {
                armed = false;
                m.TimerTick();
                m.memory.WriteBlock(FarPtr(0x0050, 0), ku::resident::SignatureText, 8);
                found_during = ku::MultiplexProbeAt(FarPtr(0x0050, 0)).Found;
            }
            return pc::HandlerResult::PassOn;
        },
        &previous, 0, "tick during recording");
    m.interrupts.SetVector(0x21, entry);
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        Open("C:\\DATA\\DURING.TXT");
        return 0;
    });
    // The hot key comes while EDIT runs; its own exec is recorded before the key.
    pc_.machine().PressKey(HotKey);
    armed = true;
    EXPECT_EQ(InstallMonitor(pc_), 1);  // any watched call will do: the second copy's load
    EXPECT_FALSE(armed);
    EXPECT_TRUE(found_during);
    EXPECT_TRUE(pc_.SpeakerLog().empty());
    pc_.Tick();
    EXPECT_FALSE(ProbeFromHost(pc_).Found);
}

INSTANTIATE_TEST_SUITE_P(Builds, CounterRemovalScenario, BothBuildValues(), BuildName);

}  // namespace
