#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/dos.h"
#include "program_interface/layouts.h"
#include "tests/monitor/monitor_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;
using ku::access::Execute;
using ku::access::Overlay;
using ku::access::Read;
using ku::access::Write;

constexpr uint8_t RW = Read | Write;

// The record the test run's own exec of C:\DOS\EDIT.COM makes: DOS's root process has no program
// path, so the program name is all NUL.
DirEntry EditLoad(uint16_t count = 1) { return MakeEntry(Execute, count, 3, 15, 10, 30, "", 'C', "\\DOS\\", "EDIT", "COM"); }
DirEntry ByEdit(uint8_t flags, const std::string& dir, const std::string& name, const std::string& ext) {
    return MakeEntry(flags, 1, 3, 15, 10, 30, "EDIT", 'C', dir, name, ext);
}

pc::Regs WithAx(uint16_t ax) {
    pc::Regs r;
    r.AX = ax;
    return r;
}

class RecordingScenario : public BothBuilds<MonitorTest> {};

TEST_P(RecordingScenario, EachWatchedCallMakesARecordWithItsAccessFlags) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        CallDos(WithAx(0x3C00), "C:\\DATA\\CREATE.TXT");
        Open("C:\\DATA\\READ.TXT", 0);
        Open("C:\\DATA\\WRITE.TXT", 1);
        Open("C:\\DATA\\BOTH.TXT", 2);
        Open("C:\\DATA\\NONE.TXT", 3);
        Open("C:\\DATA\\SHARED.TXT", 0x42);  // sharing bits above the access bits
        CallDos(WithAx(0x5B00), "C:\\DATA\\NEWFILE.TXT");
        pc::Regs ext = WithAx(0x6C00);
        ext.BX = 0x0001;
        CallDos(ext, "C:\\DATA\\EXTOPEN.TXT");
        CallDos(WithAx(0x0F00), Fcb(3, "FCBOPEN", "DAT"));
        CallDos(WithAx(0x1600), Fcb(3, "FCBMAKE", "", true));
        pc::Regs mux = WithAx(0x1226);
        mux.CX = 0x0001;
        CallMultiplex(mux, "C:\\DATA\\INTERNAL.TXT");
        // Overlay load into a spare part of this program's own code area.
        pc::Regs overlay = WithAx(0x4B03);
        pc::FarPtr params = pc::TransferArea() + 0x20;
        pc::Write16(params, uint16_t(pc::CodeSegment() + 0x40));
        pc::Write16(params + 2, 0);
        overlay.ES = params.Segment;
        overlay.BX = params.Offset;
        CallDos(overlay, "C:\\TOOLS\\WORK.EXE");
        CallDos(WithAx(0x4B04), "C:\\TOOLS\\BACK.EXE");
        // Calls that are not watched.
        CallDos(WithAx(0x4B02), "C:\\TOOLS\\NOTME.EXE");
        CallDos(WithAx(0x4B05), "C:\\TOOLS\\NOTME5.EXE");
        CallDos(WithAx(0x4100), "C:\\DATA\\DELETE.TXT");
        CallDos(WithAx(0x4300), "C:\\DATA\\ATTRIB.TXT");
        CallDos(WithAx(0x3900), "C:\\DATA\\MKDIR");
        CallDos(WithAx(0x1300), Fcb(3, "FCBDEL", "DAT"));
        CallMultiplex(WithAx(0x1225), "C:\\DATA\\OTHER.TXT");
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);

    ExpectEntries(ReadTable(pc_), {
                                      EditLoad(),
                                      ByEdit(RW, "\\DATA\\", "CREATE", "TXT"),
                                      ByEdit(Read, "\\DATA\\", "READ", "TXT"),
                                      ByEdit(Write, "\\DATA\\", "WRITE", "TXT"),
                                      ByEdit(RW, "\\DATA\\", "BOTH", "TXT"),
                                      ByEdit(0, "\\DATA\\", "NONE", "TXT"),
                                      ByEdit(RW, "\\DATA\\", "SHARED", "TXT"),
                                      ByEdit(RW, "\\DATA\\", "NEWFILE", "TXT"),
                                      ByEdit(Write, "\\DATA\\", "EXTOPEN", "TXT"),
                                      ByEdit(RW, "\\", "FCBOPEN", "DAT"),
                                      ByEdit(RW, "\\", "FCBMAKE", ""),
                                      ByEdit(Write, "\\DATA\\", "INTERNAL", "TXT"),
                                      ByEdit(Overlay, "\\TOOLS\\", "WORK", "EXE"),
                                      ByEdit(Execute, "\\TOOLS\\", "BACK", "EXE"),
                                  });
    ku::ResidentHeader h = ReadHeader(pc_);
    EXPECT_EQ(h.MonitorBusy, 0);
}

TEST_P(RecordingScenario, RunningAProgramRecordsItWithTheLaunchersNameAndLoadOnlyHasNoFlag) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        pc::Regs run = WithAx(0x4B00);
        pc::FarPtr params = pc::TransferArea() + 0x100;
        pc::ExecParams p{};
        p.Fcb1 = pc::FarPtr(0xFFFF, 0xFFFF);
        p.Fcb2 = pc::FarPtr(0xFFFF, 0xFFFF);
        pc::WriteBlock(params, &p, sizeof p);
        run.ES = params.Segment;
        run.BX = params.Offset;
        EXPECT_FALSE(CallDos(run, "C:\\TOOLS\\WORK.EXE").CF());
        pc::Regs load = run;
        load.AX = 0x4B01;
        EXPECT_FALSE(CallDos(load, "C:\\SHELL.COM").CF());
        return 0;
    });
    SetScript("WORK", [] {
        Open("C:\\DATA\\BYWORK.TXT");
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    ExpectEntries(ReadTable(pc_), {
                                      EditLoad(),
                                      ByEdit(Execute, "\\TOOLS\\", "WORK", "EXE"),
                                      MakeEntry(Read, 1, 3, 15, 10, 30, "WORK", 'C', "\\DATA\\", "BYWORK", "TXT"),
                                      ByEdit(0, "\\", "SHELL", "COM"),
                                  });
}

// A resident program that hooks INT 21h after the monitor passes every call on to it: the
// monitor's own DOS calls go round the chain through it again, and recording goes on as before.
TEST_P(RecordingScenario, AHookInFrontOfTheMonitorLeavesTheRecordingAsItWas) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    ASSERT_EQ(pc_.Run("C:\\CALLCNT.COM"), 0x0300);
    SetScript("EDIT", [] {
        Open("C:\\DATA\\AFTER.TXT");
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    ExpectEntries(ReadTable(pc_), {
                                      MakeEntry(Execute, 1, 3, 15, 10, 30, "", 'C', "\\", "CALLCNT", "COM"),
                                      EditLoad(),
                                      ByEdit(Read, "\\DATA\\", "AFTER", "TXT"),
                                  });
}

TEST_P(RecordingScenario, RepeatedAccessesMergeIntoOneRecordThatTheLastAccessStamps) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        Open("C:\\DOS\\EDIT.COM", 0);
        Open("c:\\dos\\edit.com", 0);
        // About two minutes later, WORK opens it for writing.
        for (int i = 0; i < 2200; ++i) pc::CurrentMachine().TimerTick();
        pc::Regs run = WithAx(0x4B00);
        pc::FarPtr params = pc::TransferArea() + 0x100;
        pc::ExecParams p{};
        pc::WriteBlock(params, &p, sizeof p);
        run.ES = params.Segment;
        run.BX = params.Offset;
        CallDos(run, "C:\\TOOLS\\WORK.EXE");
        return 0;
    });
    SetScript("WORK", [] {
        Open("C:\\DOS\\EDIT.COM", 1);
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 2u);
    // The exec made the record with E; three opens followed.
    ExpectEntries({table[0]}, {MakeEntry(Execute | RW, 4, 3, 15, 10, 32, "WORK", 'C', "\\DOS\\", "EDIT", "COM")});
}

// A file reached through drives on overlapping folders (D: on C:'s DATA, E: on C:'s own folder) is
// one file: one record, under the name of the outermost drive.
TEST_P(RecordingScenario, OneFileUsedThroughOverlappingDrivesIsOneRecord) {
    pc_.WriteHostFile('C', "DATA/Shared Notes.txt", "notes");
    pc::dos::Drives& drives = pc_.dos().files().drives();
    ASSERT_TRUE(drives.Map('D', pc_.HostFolder('C') + "/DATA").Ok());
    ASSERT_TRUE(drives.Map('E', pc_.HostFolder('C')).Ok());
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        Open("D:\\SHARED~1.TXT", 0);
        Open("C:\\DATA\\SHARED~1.TXT", 0);
        Open("E:\\DATA\\SHARED~1.TXT", 1);
        pc::Regs create = WithAx(0x3C00);
        CallDos(create, "D:\\MADE.TXT");
        Open("C:\\DATA\\MADE.TXT", 0);
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 3u);
    ExpectEntries({table[1], table[2]}, {MakeEntry(RW, 3, 3, 15, 10, 30, "EDIT", 'C', "\\DATA\\", "SHARED~1", "TXT"),
                                         MakeEntry(RW, 2, 3, 15, 10, 30, "EDIT", 'C', "\\DATA\\", "MADE", "TXT")});
    drives.Unmap('D');
    drives.Unmap('E');
}

TEST_P(RecordingScenario, UsageCountStopsAt9999) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        for (int i = 0; i < 10000; ++i) Open("C:\\DATA\\OFTEN.TXT");
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].UsageCount, 9999);
}

TEST_P(RecordingScenario, AFullTableDropsNewFilesAndKeepsUpdatingKnownOnes) {
    ASSERT_EQ(InstallMonitor(pc_, "5"), 0x0300);
    EXPECT_EQ(ReadHeader(pc_).Capacity, 10);
    SetScript("EDIT", [] {
        for (int i = 1; i <= 10; ++i) Open("C:\\DATA\\FILE" + std::to_string(i) + ".TXT");
        Open("C:\\DATA\\FILE1.TXT", 1);
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 10u);  // EDIT.COM and FILE1..FILE9
    EXPECT_EQ(std::string(table[9].FileName, 5), "FILE9");
    EXPECT_EQ(table[1].UsageCount, 2);
    EXPECT_EQ(table[1].AccessFlags, RW);
    // Running EDIT again updates its known record; FILE10 is still missing.
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[0].UsageCount, 2);
    EXPECT_EQ(table[1].UsageCount, 4);
    for (const DirEntry& e : table) EXPECT_NE(std::string(e.FileName, 6), "FILE10");
}

TEST_P(RecordingScenario, ExcludedProgramsAreNotRecordedAndALowerCaseSlotNeverMatches) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        Open("C:\\DATA\\SECRET.TXT");
        return 0;
    });
    pc::FarPtr header = ProbeFromHost(pc_).Header;
    pc::FarPtr slot4 = header + uint16_t(22 + 4 * 9);
    pc_.memory().WriteBlock(slot4, "edit\0\0\0\0\0", 9);
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    EXPECT_EQ(ReadTable(pc_).size(), 2u);

    pc_.memory().WriteBlock(slot4, "EDIT\0\0\0\0\0", 9);
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].UsageCount, 1);  // not opened again as far as the monitor knows
    EXPECT_EQ(table[0].UsageCount, 2);  // the root process that ran EDIT has no name to exclude
}

TEST_P(RecordingScenario, NothingIsRecordedWhileTheViewerHoldsTheLock) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    pc::FarPtr header = ProbeFromHost(pc_).Header;
    pc_.memory().Write16(header + 12, 1);
    SetScript("EDIT", [] {
        Open("C:\\DATA\\LOCKED.TXT");
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    EXPECT_EQ(ReadHeader(pc_).EntryCount, 0);
    EXPECT_EQ(ReadHeader(pc_).MonitorBusy, 0);
    pc_.memory().Write16(header + 12, 0);
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    EXPECT_EQ(ReadHeader(pc_).EntryCount, 2);
}

TEST_P(RecordingScenario, DiagnosticModeStoresTheInterruptCodeText) {
    ASSERT_EQ(InstallMonitor(pc_, "i"), 0x0300);
    SetScript("EDIT", [] {
        Open("C:\\DATA\\A.TXT", 2);
        CallDos(WithAx(0x6C00), "C:\\DATA\\B.TXT");
        pc::Regs mux = WithAx(0x1226);
        CallMultiplex(mux, "C:\\DATA\\C.TXT");
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 4u);
    auto code = [](const DirEntry& e) { return std::string(e.ProgramName, 8); };
    EXPECT_EQ(code(table[0]), std::string("214B00\0\0", 8));
    EXPECT_EQ(code(table[1]), std::string("213D  \0\0", 8));
    EXPECT_EQ(code(table[2]), std::string("216C  \0\0", 8));
    EXPECT_EQ(code(table[3]), std::string("2F1226\0\0", 8));
}

TEST_P(RecordingScenario, APathLongerThan80CharactersIsCutBeforeItIsSplit) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    std::string dirs;
    for (int i = 0; i < 8; ++i) dirs += "\\ABCDEFGH";
    std::string path = "C:" + dirs + "\\ABC.TXT";  // 82 characters of 8.3 components
    SetScript("EDIT", [path] {
        Open(path);
        return 0;
    });
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    auto table = ReadTable(pc_);
    ASSERT_EQ(table.size(), 2u);
    // Cut at 80: "...\ABC.T"; the directory fills its 66 characters.
    EXPECT_EQ(std::string(table[1].Directory, 66), (dirs + "\\").substr(0, 66));
    EXPECT_EQ(std::string(table[1].FileName, 4), std::string("ABC\0", 4));
    EXPECT_EQ(std::string(table[1].Extension, 3), std::string("T\0\0", 3));
}

// The caller gets every register and flag back exactly as DOS left them, monitor or not.
class MonitorRegisters : public OnBothBuilds {};

TEST_P(MonitorRegisters, TheCallerSeesDosAnswerAsIfNoMonitorWereThere) {
    auto run = [](bool with_monitor) {
        TestPc pc(OptionsFor(GetParam()));
        AddMonitorPrograms(pc);
        if (with_monitor) {
            EXPECT_EQ(InstallMonitor(pc), 0x0300);
        }
        std::vector<pc::Regs> results;
        SetScript("EDIT", [&results] {
            pc::Regs r;
            r.BX = 0x1234;
            r.CX = 0x5678;
            r.SI = 0x9ABC;
            r.DI = 0xDEF0;
            r.BP = 0x1357;
            r.ES = 0x2468;
            // As a caller's PUSHF has them: bit 1 is always set on the x86.
            r.Flags = uint16_t(pc::flags::Interrupt | pc::flags::Carry | pc::flags::Zero | 0x0002);
            for (uint16_t ax : {0x3D00, 0x3D02, 0x3C00, 0x5B00, 0x0F00, 0x1600, 0x4B03, 0x3000, 0x4400, 0x2A00}) {
                r.AX = ax;
                std::string name = (ax == 0x0F00 || ax == 0x1600) ? Fcb(0, "REGS", "TST") : "C:\\NOWHERE\\REGS.TST";
                results.push_back(CallDos(r, name));
            }
            // The program lies elsewhere when the monitor is resident: compare DS relative to it.
            for (pc::Regs& result : results) result.DS = uint16_t(result.DS - pc::CodeSegment());
            pc::Regs mux = r;
            mux.AX = 0x1226;
            results.push_back(CallMultiplex(mux, "C:\\NOWHERE\\REGS.TST"));
            results.back().DS = uint16_t(results.back().DS - pc::CodeSegment());
            return 0;
        });
        EXPECT_EQ(pc.Run("C:\\DOS\\EDIT.COM"), 0);
        ClearScripts();
        return results;
    };
    auto plain = run(false);
    auto watched = run(true);
    ASSERT_EQ(plain.size(), watched.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        const pc::Regs &a = plain[i], &b = watched[i];
        EXPECT_EQ(a.AX, b.AX);
        EXPECT_EQ(a.BX, b.BX);
        EXPECT_EQ(a.CX, b.CX);
        EXPECT_EQ(a.DX, b.DX);
        EXPECT_EQ(a.SI, b.SI);
        EXPECT_EQ(a.DI, b.DI);
        EXPECT_EQ(a.BP, b.BP);
        EXPECT_EQ(a.DS, b.DS);
        EXPECT_EQ(a.ES, b.ES);
        EXPECT_EQ(a.Flags, b.Flags);
    }
}

// A handler below the monitor in the INT 21h chain that opens another file the moment it sees
// the monitor's own canonical-name call: a watched call that arrives while a recording runs.
TEST_P(RecordingScenario, AWatchedCallDuringARecordingGoesOnUnrecorded) {
    pc::Machine& m = pc_.machine();
    static pc::FarPtr previous;
    previous = m.interrupts.Vector(0x21);
    static int nested_opens = 0;
    nested_opens = 0;
    pc::FarPtr entry(0xF000, 0x1000);
    m.interrupts.Bind(
        entry,
        [&m](pc::Regs& r) {
            if (r.AH() == 0x60 && nested_opens == 0) {
                ++nested_opens;
                m.memory.WriteString(pc::FarPtr(0x0050, 0x0100), "C:\\NESTED.TXT");
                pc::Regs open;
                open.AX = 0x3D00;
                open.DS = 0x0050;
                open.DX = 0x0100;
                m.Raise(0x21, open);
            }
            return pc::HandlerResult::PassOn;
        },
        &previous, 0, "test hook");
    m.interrupts.SetVector(0x21, entry);
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    SetScript("EDIT", [] {
        Open("C:\\DATA\\OUTER.TXT");
        return 0;
    });
    // The first canonical-name call is the one for the exec of EDIT.COM.
    ASSERT_EQ(pc_.Run("C:\\DOS\\EDIT.COM"), 0);
    EXPECT_EQ(nested_opens, 1);
    auto table = ReadTable(pc_);
    ExpectEntries(table, {EditLoad(), ByEdit(Read, "\\DATA\\", "OUTER", "TXT")});
}

INSTANTIATE_TEST_SUITE_P(Builds, RecordingScenario, BothBuildValues(), BuildName);
INSTANTIATE_TEST_SUITE_P(Builds, MonitorRegisters, BothBuildValues(), BuildName);

}  // namespace
