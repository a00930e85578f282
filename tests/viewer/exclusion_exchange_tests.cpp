// The Program Exclusion List sent to the monitor in its encoding and fetched back into the
// viewer's, and the monitor leaving out the programs it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;
using ku::ExclusionList;
using ku::ResidentHeader;

// A configuration file with these ten exclusion slots and the other values at their defaults.
std::string ConfigWith(const std::vector<std::string>& slots) {
    std::string bytes = "Version  1.02\r\nC:\r\na\r\n";
    for (size_t i = 0; i < 10; ++i) bytes += (i < slots.size() ? slots[i] : "") + "\r\n";
    return bytes + "KuCopUs.BAT\r\nKuCopUn.BAT\r\nKuDelUn.BAT\r\n1\r\n";
}

std::string Slot(const ExclusionList& list, int i) { return std::string(list.Slots[i].Name, 9); }
const std::string Unused = "+" + std::string(8, '\0');

class ExclusionTest : public ViewerTest {
protected:
    void ExclusionsAt(size_t index) {
        pc_.AtScreen(index, [this] { sent_ = ReadHeader(pc_).Exclusions; });
    }
    // The ten exclusion lines of the KuDir.CFG that the exit wrote.
    std::vector<std::string> WrittenSlots() {
        std::string file = pc_.ReadHostFile('C', "KUDIR.CFG").value_or("");
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(file.substr(at, end - at));
        return lines.size() == 17 ? std::vector<std::string>(lines.begin() + 3, lines.begin() + 13)
                                  : std::vector<std::string>{};
    }

    ExclusionList sent_{};
};

class ExclusionScenario : public BothBuilds<ExclusionTest> {};

TEST_P(ExclusionScenario, SendConvertsEachSlotAndFetchBringsTheNormalFormBack) {
    pc_.WriteHostFile('C', "KUDIR.CFG", ConfigWith({"EDIT", "", ";OLD", "        ", "edit"}));
    InstallWith({});
    ExclusionsAt(0);
    pc_.Keys("{Alt+A}{Alt+O}Y{Screen}{Alt+A}{Alt+G}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Slot(sent_, 0), std::string("EDIT") + std::string(5, '\0'));
    EXPECT_EQ(Slot(sent_, 1), Unused);
    EXPECT_EQ(Slot(sent_, 2), std::string(9, '\0'));
    EXPECT_EQ(Slot(sent_, 3), Unused);
    EXPECT_EQ(Slot(sent_, 4), std::string("edit") + std::string(5, '\0'));  // no case is changed
    for (int i = 5; i < 10; ++i) EXPECT_EQ(Slot(sent_, i), Unused) << i;
    std::vector<std::string> fetched{"EDIT", "", ";", "", "edit", "", "", "", "", ""};
    EXPECT_EQ(WrittenSlots(), fetched);
}

TEST_P(ExclusionScenario, AFreshMonitorFetchedGivesTenEmptySlots) {
    pc_.WriteHostFile('C', "KUDIR.CFG", ConfigWith({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}));
    InstallWith({});
    pc_.Keys("{Alt+A}{Alt+G}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(WrittenSlots(), std::vector<std::string>(10, ""));
}

TEST_P(ExclusionScenario, NoOrABusyMonitorSendsNothing) {
    pc_.WriteHostFile('C', "KUDIR.CFG", ConfigWith({"EDIT"}));
    InstallWith({});
    SetMonitorWord(offsetof(ResidentHeader, MonitorBusy), 1);
    ExclusionsAt(0);
    pc_.Keys("{Alt+A}{Alt+O}N{Alt+A}{Alt+O}Y{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, 37), "In-memory directory in use; try later");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Slot(sent_, i), Unused) << i;
}

// The monitor applies the list from its next recorded access on: EDIT is left out, WORK is not,
// and a name sent in lower case matches nothing.
TEST_P(ExclusionScenario, TheMonitorLeavesOutTheProgramsSent) {
    pc_.WriteHostFile('C', "KUDIR.CFG", ConfigWith({"EDIT", "work"}));
    pc_.WriteHostFile('C', "DATA/A.TXT", "a");
    pc_.WriteHostFile('C', "DATA/B.TXT", "b");
    InstallWith({});
    pc_.Keys("{Alt+A}{Alt+O}Y{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    SetScript("EDIT", [] {
        Open("C:\\DATA\\B.TXT");
        return uint8_t(0);
    });
    SetScript("WORK", [] {
        Open("C:\\DATA\\A.TXT");
        return uint8_t(0);
    });
    pc_.Run("C:\\DOS\\EDIT.COM");
    pc_.Run("C:\\TOOLS\\WORK.EXE");
    // Only WORK's open of A.TXT is recorded, not EDIT's of B.TXT; the loads of the two programs themselves are
    // made by DOS's own process, whose name is not excluded.
    std::vector<std::string> opened_by;
    for (const DirEntry& e : ReadTable(pc_))
        if (std::string(e.Directory, 6) == "\\DATA\\") opened_by.push_back(std::string(e.FileName, 1) + std::string(e.ProgramName, 4));
    EXPECT_EQ(opened_by, std::vector<std::string>{"AWORK"});
}

INSTANTIATE_TEST_SUITE_P(Builds, ExclusionScenario, BothBuildValues(), BuildName);

}  // namespace
