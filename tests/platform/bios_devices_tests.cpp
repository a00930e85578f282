// Printer 0, the timer interrupts and the speaker ports.
#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "program_interface/layouts.h"
#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;
using pc::HandlerResult;
using pc::PrinterFault;
using pc::PrinterFaultKind;
using pc::Regs;

class BiosDeviceTest : public ::testing::Test {
protected:
    Regs Int(uint8_t n, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.AX = ax;
        r.CX = cx;
        r.DX = dx;
        pc_.machine().Raise(n, r);
        return r;
    }
    uint8_t PrintChar(char c) { return Int(0x17, uint16_t(0x0000 | uint8_t(c))).AH(); }
    uint8_t PrinterStatus() { return Int(0x17, 0x0200).AH(); }
    uint32_t BdaTicks() { return pc_.memory().Read32(FarPtr(pc::bda::Segment, pc::bda::TickCount)); }

    ku::test::TestPc pc_;
};

TEST_F(BiosDeviceTest, PrinterPrintsToTheSinkAndAnswersReady) {
    EXPECT_EQ(PrintChar('A'), 0x90);
    EXPECT_EQ(PrintChar('\r'), 0x90);
    EXPECT_EQ(PrintChar('\n'), 0x90);
    EXPECT_EQ(PrinterStatus(), 0x90);
    EXPECT_EQ(Int(0x17, 0x0100).AH(), 0x90);
    EXPECT_EQ(pc_.Printer(), "A\r\n");
    // No second printer: the call returns with the registers as they were.
    EXPECT_EQ(Int(0x17, 0x0042, 0, 1).AX, 0x0042);
    EXPECT_EQ(pc_.Printer(), "A\r\n");
    EXPECT_EQ(pc_.memory().Read16(FarPtr(pc::bda::Segment, pc::bda::PrinterPorts)), 0x378);
}

struct FaultCase {
    PrinterFaultKind kind;
    uint8_t status;
};

TEST_F(BiosDeviceTest, PrinterFaultHoldsAtItsCharacterUntilCleared) {
    const FaultCase cases[] = {
        {PrinterFaultKind::TimeOut, 0x01},
        {PrinterFaultKind::IoError, 0x08},
        {PrinterFaultKind::PaperOut, 0x20},
        {PrinterFaultKind::PaperOutIoError, 0x28},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(int(c.status));
        ku::test::TestPc pc;
        auto print = [&](char ch) {
            Regs r;
            r.AX = uint8_t(ch);
            pc.machine().Raise(0x17, r);
            return r.AH();
        };
        auto status = [&] {
            Regs r;
            r.AX = 0x0200;
            pc.machine().Raise(0x17, r);
            return r.AH();
        };
        pc.SetPrinterFaults({PrinterFault{2, c.kind}});
        EXPECT_EQ(print('A'), 0x90);
        EXPECT_EQ(status(), 0x90);
        EXPECT_EQ(print('B'), 0x90);
        // The third character (index 2) fails, as often as it is tried, and so do status reads.
        EXPECT_EQ(status(), c.status);
        for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(print('C'), c.status);
        EXPECT_EQ(pc.Printer(), "AB");
        pc.ClearPrinterFault();
        EXPECT_EQ(print('C'), 0x90);
        EXPECT_EQ(print('D'), 0x90);
        EXPECT_EQ(pc.Printer(), "ABCD");
        EXPECT_EQ(pc.machine().bios().printer().FailedAttempts(), 3u);
    }
}

TEST_F(BiosDeviceTest, PrinterSwitchedOffOutOfPaperOrBusyPrintsNothingUntilOnAgain) {
    struct SwitchCase {
        pc::PrinterSwitch state;
        uint8_t status;  // of a status read
        uint8_t print;   // of a print attempt
    };
    const SwitchCase cases[] = {
        {pc::PrinterSwitch::Off, 0x01, 0x01},
        {pc::PrinterSwitch::PaperOut, 0x28, 0x28},
        {pc::PrinterSwitch::Busy, 0x10, 0x11},
    };
    pc::Printer& printer = pc_.machine().bios().printer();
    for (const SwitchCase& c : cases) {
        printer.SetSwitch(c.state);
        EXPECT_EQ(PrinterStatus(), c.status);
        EXPECT_EQ(PrintChar('x'), c.print);
        // The switch holds over a fault script that would let the character through.
        pc_.ClearPrinterFault();
        EXPECT_EQ(PrintChar('x'), c.print);
        printer.SetSwitch(pc::PrinterSwitch::On);
        EXPECT_EQ(PrintChar('A'), 0x90);
    }
    EXPECT_EQ(pc_.Printer(), "AAA");
}

TEST_F(BiosDeviceTest, PrinterFaultThatClearsByItselfServesARetryLoop) {
    // The first character times out twice, then goes through; the fourth is out of paper once.
    pc_.SetPrinterFaults({PrinterFault{3, PrinterFaultKind::PaperOut, 1}, PrinterFault{0, PrinterFaultKind::TimeOut, 2}});
    std::vector<uint8_t> answers;
    for (char c : std::string("WXYZ")) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            uint8_t status = PrintChar(c);
            answers.push_back(status);
            if ((status & 0x29) == 0) break;
        }
    }
    EXPECT_EQ(answers, (std::vector<uint8_t>{0x01, 0x01, 0x90, 0x90, 0x90, 0x20, 0x90}));
    EXPECT_EQ(pc_.Printer(), "WXYZ");
}

TEST_F(BiosDeviceTest, PrinterFaultsAtOneIndexHoldInTurnAndPassedOnesNeverFire) {
    EXPECT_EQ(PrintChar('a'), 0x90);
    pc_.SetPrinterFaults({PrinterFault{0, PrinterFaultKind::IoError}, PrinterFault{1, PrinterFaultKind::TimeOut, 1},
                          PrinterFault{1, PrinterFaultKind::PaperOut}});
    EXPECT_EQ(PrintChar('b'), 0x01);
    EXPECT_EQ(PrintChar('b'), 0x20);
    pc_.ClearPrinterFault();
    EXPECT_EQ(PrintChar('b'), 0x90);
    pc_.ClearPrinterFault();  // nothing holds the printer: no effect
    EXPECT_EQ(pc_.Printer(), "ab");
}

TEST_F(BiosDeviceTest, TimerTickAdvancesTheClockAndCallsTheUserHookAfterwards) {
    uint32_t start = pc_.machine().clock.TicksSinceMidnight();
    EXPECT_EQ(BdaTicks(), start);
    std::vector<uint32_t> seen;
    FarPtr previous = pc_.machine().interrupts.Vector(0x1C);
    pc_.machine().interrupts.Bind(FarPtr(0x9000, 0), [&](Regs&) {
        seen.push_back(BdaTicks());
        return HandlerResult::PassOn;
    }, &previous, 0, "test");
    pc_.machine().interrupts.SetVector(0x1C, FarPtr(0x9000, 0));
    pc_.Tick(3);
    EXPECT_EQ(seen, (std::vector<uint32_t>{start + 1, start + 2, start + 3}));
    EXPECT_EQ(pc_.machine().clock.TotalTicks(), 3u);
    Regs r = Int(0x1A, 0x0000);
    EXPECT_EQ(uint32_t(r.CX) << 16 | r.DX, start + 3);
    EXPECT_EQ(r.AL(), 0);
}

TEST_F(BiosDeviceTest, MidnightSetsTheFlagUntilTheTickCountIsRead) {
    ku::test::TestPc late({.Start = {1994, 12, 31, 23, 59, 59, 90}});
    uint32_t start = late.machine().clock.TicksSinceMidnight();
    late.Tick(int(pc::Clock::TicksPerDay - start));
    EXPECT_EQ(late.memory().Read32(FarPtr(pc::bda::Segment, pc::bda::TickCount)), 0u);
    EXPECT_EQ(late.memory().Read8(FarPtr(pc::bda::Segment, pc::bda::MidnightFlag)), 1);
    EXPECT_EQ(late.machine().clock.Now().Year, 1995);
    Regs r;
    r.AX = 0x0000;
    late.machine().Raise(0x1A, r);
    EXPECT_EQ(r.AL(), 1);
    r.AX = 0x0000;
    late.machine().Raise(0x1A, r);
    EXPECT_EQ(r.AL(), 0);
}

TEST_F(BiosDeviceTest, SetTickCountReadsBackExactly) {
    for (uint32_t ticks : {0u, 1u, 17u, 65535u, 65536u, 983040u, pc::Clock::TicksPerDay - 1}) {
        SCOPED_TRACE(ticks);
        Int(0x1A, 0x0100, uint16_t(ticks >> 16), uint16_t(ticks));
        Regs r = Int(0x1A, 0x0000);
        EXPECT_EQ(uint32_t(r.CX) << 16 | r.DX, ticks);
        EXPECT_EQ(BdaTicks(), ticks);
    }
}

TEST_F(BiosDeviceTest, RealTimeClockReadsInBcd) {
    Regs t = Int(0x1A, 0x0200);
    EXPECT_EQ(t.CX, 0x1030);  // 10:30 in the fixture's clock
    EXPECT_FALSE(t.CF());
    Regs d = Int(0x1A, 0x0400);
    EXPECT_EQ(d.CX, 0x1994);
    EXPECT_EQ(d.DX, 0x0315);
}

class SpeakerTest : public BiosDeviceTest {
protected:
    void Out(uint16_t port, uint8_t value) { pc_.machine().ports.Out(port, value); }
    uint8_t In(uint16_t port) { return pc_.machine().ports.In(port); }
    // The tone on, as a program drives it: gate and data bits, control word B6h, divisor.
    void ToneOn(uint16_t divisor) {
        if ((In(0x61) & 3) == 0) {
            Out(0x61, uint8_t(In(0x61) | 3));
            Out(0x43, 0xB6);
        }
        Out(0x42, uint8_t(divisor));
        Out(0x42, uint8_t(divisor >> 8));
    }
    void ToneOff() { Out(0x61, uint8_t(In(0x61) & ~3)); }
};

TEST_F(SpeakerTest, ToneOnAndOffIsLoggedWithItsTicksAndDivisor) {
    pc_.Tick(5);
    ToneOn(2711);
    EXPECT_EQ(In(0x61), 0x03);
    pc_.Tick(27);
    ToneOff();
    EXPECT_EQ(In(0x61), 0x00);
    EXPECT_EQ(pc_.SpeakerLog(), (std::vector<pc::SpeakerEvent>{{5, true, 2711}, {32, false, 2711}}));
}

TEST_F(SpeakerTest, OnlyBothGateBitsSoundAndOtherBitsReadBack) {
    Out(0x43, 0xB6);
    Out(0x42, 0x00);
    Out(0x42, 0x10);
    Out(0x61, 0x01);
    Out(0x61, 0x02);
    Out(0x61, 0xF0);
    EXPECT_EQ(In(0x61), 0xF0);
    EXPECT_TRUE(pc_.SpeakerLog().empty());
    Out(0x61, 0xF3);
    ASSERT_EQ(pc_.SpeakerLog().size(), 1u);
    EXPECT_EQ(pc_.SpeakerLog()[0].Divisor, 0x1000);
}

TEST_F(SpeakerTest, ToneChangesWhileSoundingAreLoggedAndFoldWithinATick) {
    ToneOn(1000);
    ToneOn(2000);  // same tick: the first tone was never heard on its own
    pc_.Tick();
    ToneOn(3000);
    // A control word for channel 0 leaves channel 2 as it was; a low-byte-only mode loads at once.
    Out(0x43, 0x36);
    Out(0x43, 0x90);
    Out(0x42, 0x05);
    pc_.Tick();
    ToneOff();
    ToneOff();
    EXPECT_EQ(pc_.SpeakerLog(), (std::vector<pc::SpeakerEvent>{{0, true, 2000}, {1, true, 0x0B05}, {2, false, 0x0B05}}));
    EXPECT_EQ(pc_.machine().bios().speaker().Divisor(), 0x0B05);
}

}  // namespace

// What a program asks the BIOS about the PC itself: the equipment list and 640 KB of memory;
// the vectors nobody installed lead to an IRET that changes nothing.
TEST(BiosEquipment, EquipmentMemoryAndUnusedVectors) {
    for (bool mono : {false, true}) {
        ku::test::TestPcOptions options;
        options.Mono = mono;
        ku::test::TestPc pc(options);
        Regs r;
        pc.machine().Raise(0x12, r);
        EXPECT_EQ(r.AX, 640);
        pc.machine().Raise(0x11, r);
        EXPECT_EQ(r.AX & 0x0030, mono ? 0x0030 : 0x0020);
        EXPECT_EQ(r.AX & 0x00C1, 0x0041) << "two diskette drives";
        Regs before;
        before.AX = 0x1234;
        before.BX = 0x5678;
        Regs after = before;
        pc.machine().Raise(0x05, after);  // print screen: nothing installed
        EXPECT_EQ(after.AX, before.AX);
        EXPECT_EQ(after.BX, before.BX);
    }
}
