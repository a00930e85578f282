#include <gtest/gtest.h>

#include "common/call_counter.h"
#include "platform/dos/dos.h"
#include "tests/monitor/monitor_support.h"

namespace {

using namespace ku::test;
using pc::FarPtr;

// FLAGS as a caller's PUSHF has them: bit 1 is always set on the x86.
constexpr uint16_t CallerFlags = pc::flags::Interrupt | pc::flags::Carry | 0x0002;

pc::Regs RawProbe(TestPc& pc, const char (&signature)[8]) {
    pc.memory().WriteBlock(FarPtr(0x0050, 0x0200), signature, 8);
    pc::Regs r;
    r.AX = 0x5453;
    r.BX = 0;
    r.CX = 0;
    r.DX = 0x1111;
    r.DS = 0x0050;
    r.SI = 0x0200;
    r.ES = 0x2222;
    r.DI = 0x3333;
    r.BP = 0x4444;
    r.Flags = CallerFlags;
    pc.machine().Raise(0x2F, r);
    return r;
}

class MultiplexScenario : public BothBuilds<MonitorTest> {};

TEST_P(MultiplexScenario, OnlyTheExactEightBytesGetAnAnswerAndEveryOtherCallerCountsTheMonitor) {
    pc::Regs before = RawProbe(pc_, ku::resident::SignatureText);
    EXPECT_EQ(before.AX, 0x5453);
    EXPECT_EQ(before.CX, 0);
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);

    pc::Regs hit = RawProbe(pc_, ku::resident::SignatureText);
    EXPECT_EQ(hit.AX, 0xFFFF);
    EXPECT_EQ(FarPtr(hit.ES, hit.DI), ProbeFromHost(pc_).Header);
    EXPECT_EQ(hit.CX, 0);
    EXPECT_EQ(hit.DS, 0x0050);
    EXPECT_EQ(hit.SI, 0x0200);
    EXPECT_EQ(hit.DX, 0x1111);
    EXPECT_EQ(hit.BP, 0x4444);

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        char other[8];
        std::memcpy(other, ku::resident::SignatureText, 8);
        other[i] = char(other[i] ^ 0x20);  // case or NUL versus blank: any single byte differs
        pc::Regs miss = RawProbe(pc_, other);
        EXPECT_EQ(miss.AX, 0x5453);
        EXPECT_EQ(miss.CX, 1);
        EXPECT_EQ(miss.DS, 0x0050);
        EXPECT_EQ(miss.SI, 0x0200);
        EXPECT_EQ(miss.ES, 0x2222);
        EXPECT_EQ(miss.DI, 0x3333);
        EXPECT_EQ(miss.Flags, CallerFlags);
    }
}

// Another handler of the multiplex chain that counts itself, as a monitor of another signature
// would: the monitor's own probe at installation stores the count.
TEST_P(MultiplexScenario, ProbeCountKeepsTheCxOfTheInstallationProbe) {
    pc::Machine& m = pc_.machine();
    static FarPtr previous;
    previous = m.interrupts.Vector(0x2F);
    FarPtr entry(0xF000, 0x1200);
    m.interrupts.Bind(
        entry,
        [](pc::Regs& r) {
            if (r.AX == 0x5453) r.CX = uint16_t(r.CX + 1);
            return pc::HandlerResult::PassOn;
        },
        &previous, 0, "other monitor");
    m.interrupts.SetVector(0x2F, entry);
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    EXPECT_EQ(ReadHeader(pc_).ProbeCount, 1);
}

uint16_t CallCounterValue(TestPc& pc) {
    for (const auto& b : pc.Chain())
        if (b.Name == "CALLCNT" && b.Owner == b.Segment())
            return pc.memory().Read16(FarPtr(b.Segment(), pc::ProgramLayout{}.DataOffset()));
    return 0xFFFF;
}

// On the multiplex route DOS may already be inside a call. The monitor then asks DOS only for the
// PSP (51h); drive, directory, date and time come from what it knows and from the BIOS.
TEST_P(MultiplexScenario, TheMultiplexRouteAsksDosOnlyWhenDosCanTakeIt) {
    struct Case {
        const char* what;
        uint8_t outer_function;  // the last call made with InDOS 0
        uint8_t in_dos;
        bool asks_dos;
    } cases[] = {
        {"DOS idle", 0x30, 0, true},
        {"inside a console call", 0x0B, 1, true},
        {"inside a file call", 0x30, 1, false},
        {"nested twice", 0x0B, 2, false},
    };
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    ASSERT_EQ(pc_.Run("C:\\CALLCNT.COM"), 0x0300);  // counts every INT 21h call, the monitor's too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static uint16_t calls;
        static const Case* current;
        current = &c;
        SetScript("EDIT", [this] {
            pc::Regs where;
            where.AX = 0x3400;
            where = CallDos(where);
            FarPtr in_dos(where.ES, where.BX);
            pc::Regs outer;
            outer.AX = uint16_t(current->outer_function << 8);
            CallDos(outer);
            pc::Write8(in_dos, current->in_dos);
            uint16_t before = CallCounterValue(pc_);
            pc::Regs mux;
            mux.AX = 0x1226;
            CallMultiplex(mux, "MUX.TXT");
            calls = uint16_t(CallCounterValue(pc_) - before);
            pc::Write8(in_dos, 0);
            return 0;
        });
        ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
        // Asked: 19h, 47h, 2Ah, 2Ch and 51h. Not asked: 51h alone. DOS's own open
        // is dispatched inside DOS and does not pass the vector again.
        if (c.asks_dos) {
            EXPECT_EQ(calls, 5);
        } else {
            EXPECT_EQ(calls, 1);
        }
        auto table = ReadTable(pc_);
        const ku::DirEntry& e = table.back();
        EXPECT_EQ(std::string(e.FileName, 4), std::string("MUX\0", 4));
        EXPECT_EQ(e.Drive, 'C');
        EXPECT_EQ(std::string(e.Directory, 2), std::string("\\\0", 2));
        EXPECT_EQ(e.AccessMonth, 3);
        EXPECT_EQ(e.AccessDay, 15);
        EXPECT_EQ(e.AccessHour, 10);
        EXPECT_EQ(e.AccessMinute, 30);
        EXPECT_EQ(std::string(e.ProgramName, 5), std::string("EDIT\0", 5));
    }
}

// While DOS is busy a relative name on the multiplex route still gets the real default drive,
// its current directory and today's date: the monitor reads them from DOS's current-directory
// table and swappable data area, not from what DOS told it last.
TEST_P(MultiplexScenario, TheMultiplexRouteWhileDosIsBusyReadsDosOwnRecords) {
    pc_.MapDrive('D');
    pc_.WriteHostFile('D', "DATA/KEEP", "");
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [this] {
        pc::Regs r;
        r.AX = 0x0E00;
        r.DX = 3;  // D:
        CallDos(r);
        r.AX = 0x3B00;
        CallDos(r, "\\DATA");
        r.AX = 0x2B00;  // the date moves on without the monitor asking for it
        r.CX = 1994;
        r.DX = (4 << 8) | 20;
        CallDos(r);
        pc::Regs where;
        where.AX = 0x3400;
        where = CallDos(where);
        FarPtr in_dos(where.ES, where.BX);
        pc::Regs outer;
        outer.AX = 0x3000;
        CallDos(outer);
        pc::Write8(in_dos, 1);  // inside a file call
        pc::Regs mux;
        mux.AX = 0x1226;
        CallMultiplex(mux, "MUX.TXT");
        pc::Write8(in_dos, 0);
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_FALSE(table.empty());
    const ku::DirEntry& e = table.back();
    EXPECT_EQ(std::string(e.FileName, 4), std::string("MUX\0", 4));
    EXPECT_EQ(e.Drive, 'D');
    EXPECT_EQ(std::string(e.Directory, 7), std::string("\\DATA\\\0", 7));
    EXPECT_EQ(e.AccessMonth, 4);
    EXPECT_EQ(e.AccessDay, 20);
}

INSTANTIATE_TEST_SUITE_P(Builds, MultiplexScenario, BothBuildValues(), BuildName);

}  // namespace
