// File use reported by the host: the monitor records it as the calls of the program named in the
// host process's environment, and DOS carries none of them out.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/host_reports.h"
#include "tests/monitor/monitor_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;
using ku::access::Execute;
using ku::access::Read;
using ku::access::Write;

class HostReportTest : public MonitorTest {
protected:
    pc::dos::HostReports& reports() { return pc_.machine().dos().reports(); }
    void Report(uint8_t function, uint8_t mode, const std::string& path, const std::string& program) {
        reports().Report(pc::dos::HostCall{function, mode, path, program});
    }
};

class HostReportScenario : public BothBuilds<HostReportTest> {};

TEST_P(HostReportScenario, TheMonitorRecordsReportedCallsUnderTheHostProgramsName) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    pc_.WriteHostFile('C', "DATA/KEEP.TXT", "precious");
    bool ran = false;
    SetScript("WORK", [&ran] {
        ran = true;
        return uint8_t(0);
    });
    ASSERT_TRUE(reports().Prepare("KUPC"));
    uint16_t psp_before = pc_.machine().dos().CurrentPsp();

    Report(0x3D, 0, "C:\\DATA\\READ.TXT", "HOST:\\cat");
    Report(0x3D, 1, "C:\\DATA\\READ.TXT", "HOST:\\python3.11");
    Report(0x3C, 0, "C:\\DATA\\KEEP.TXT", "HOST:\\cp");
    Report(0x4B, 0, "C:\\TOOLS\\WORK.EXE", "HOST:\\bash");
    Report(0x3D, 0, "C:\\DATA\\NONAME.TXT", "");

    std::vector<DirEntry> expected = {
        MakeEntry(Read | Write, 2, 3, 15, 10, 30, "PYTHON3", 'C', "\\DATA\\", "READ", "TXT"),
        MakeEntry(Read | Write, 1, 3, 15, 10, 30, "CP", 'C', "\\DATA\\", "KEEP", "TXT"),
        MakeEntry(Execute, 1, 3, 15, 10, 30, "BASH", 'C', "\\TOOLS\\", "WORK", "EXE"),
        MakeEntry(Read, 1, 3, 15, 10, 30, "", 'C', "\\DATA\\", "NONAME", "TXT"),
    };
    ExpectEntries(ReadTable(pc_), expected);
    // Reported, not repeated: the create truncated nothing, the program did not run, and the
    // process that ran before is current again.
    EXPECT_EQ(pc_.ReadHostFile('C', "DATA/KEEP.TXT"), "precious");
    EXPECT_FALSE(pc_.ReadHostFile('C', "DATA/READ.TXT"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(pc_.machine().dos().CurrentPsp(), psp_before);
}

TEST_P(HostReportScenario, AnExcludedHostProgramLeavesNoRecordAndTheProcessShowsInTheMemoryChain) {
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    ASSERT_TRUE(reports().Prepare("KUPC"));
    ku::ProbeResult probe = ProbeFromHost(pc_);
    ASSERT_TRUE(probe.Found);
    pc::FarPtr slot = probe.Header + uint16_t(offsetof(ku::ResidentHeader, Exclusions));
    pc_.machine().memory.WriteBlock(slot, "UPDATEDB\0", 9);

    Report(0x3D, 0, "C:\\DATA\\A.TXT", "HOST:\\updatedb");
    Report(0x3D, 0, "C:\\DATA\\B.TXT", "HOST:\\less");
    ExpectEntries(ReadTable(pc_), {MakeEntry(Read, 1, 3, 15, 10, 30, "LESS", 'C', "\\DATA\\", "B", "TXT")});

    // The block header before the PSP names it as owner and carries the name MEM shows.
    uint16_t psp = reports().Psp();
    pc::Memory& m = pc_.machine().memory;
    EXPECT_EQ(m.Read16(pc::FarPtr(uint16_t(psp - 1), 1)), psp);
    char name[8];
    m.ReadBlock(pc::FarPtr(uint16_t(psp - 1), 8), name, 8);
    EXPECT_EQ(std::string(name, 4), "KUPC");
}

TEST_P(HostReportScenario, WithoutAMonitorAReportChangesNothing) {
    ASSERT_TRUE(reports().Prepare("KUPC"));
    pc_.WriteHostFile('C', "DATA/KEEP.TXT", "precious");
    pc::Regs result = reports().Report(pc::dos::HostCall{0x3C, 0, "C:\\DATA\\KEEP.TXT", "HOST:\\cp"});
    EXPECT_FALSE(result.CF());
    EXPECT_EQ(pc_.ReadHostFile('C', "DATA/KEEP.TXT"), "precious");
}

INSTANTIATE_TEST_SUITE_P(Builds, HostReportScenario, BothBuildValues(), BuildName);

}  // namespace
