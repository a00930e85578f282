// The feed of host file use into the PC: accesses from a watcher raised at the PC's safe points as
// DOS calls that KuRes records, held while DOS is in a call or the monitor is recording, counted
// when the viewer holds the table or DOS has no name for the file.
#include <gtest/gtest.h>

#include <chrono>

#include "host/input/key_script.h"
#include "host/input/script_input.h"
#include "host/watch/activity_feed.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_reports.h"
#include "tests/monitor/monitor_support.h"

namespace ku::host {
namespace {

using ku::test::MakeEntry;
using namespace ku::access;

// A watcher whose accesses the test queues itself.
class FakeWatcher : public FileWatcher {
public:
    WatchMechanism Mechanism() const override { return WatchMechanism::Inotify; }
    size_t Take(std::vector<HostAccess>& out) override {
        size_t n = queued.size();
        for (HostAccess& a : queued) out.push_back(std::move(a));
        queued.clear();
        return n;
    }
    bool HasAccesses() const override { return !queued.empty(); }
    WatchCounts Counts() const override { return {}; }
    void NoteOwnAccess(const std::string&) override {}
    bool Settle(std::chrono::milliseconds) override { return true; }

    std::vector<HostAccess> queued;
};

class ActivityFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ku::test::AddMonitorPrograms(pc_);
        pc_.WriteHostFile('C', "DATA/notes.txt", "n");
        pc_.WriteHostFile('C', "DATA/Long Name.text", "l");
        ASSERT_EQ(ku::test::InstallMonitor(pc_), 0x0300);
        ASSERT_TRUE(pc_.machine().dos().reports().Prepare("KUPC"));
        feed_ = std::make_unique<ActivityFeed>(*pc_.machine().events(), watcher_, std::vector<char>{'C'});
    }
    void Queue(const std::string& path, HostAccessKind kind, const std::string& program = "cat") {
        watcher_.queued.push_back(HostAccess{0, path, kind, program});
    }
    void SetHeaderWord(size_t offset, uint16_t value) {
        ku::ProbeResult probe = ku::test::ProbeFromHost(pc_);
        pc_.machine().memory.Write16(probe.Header + uint16_t(offset), value);
    }
    size_t Records() { return ku::test::ReadTable(pc_).size(); }

    ku::test::TestPc pc_;
    FakeWatcher watcher_;
    std::unique_ptr<ActivityFeed> feed_;
};

TEST_F(ActivityFeedTest, EachKindOfAccessBecomesTheDosCallThatGivesItsFlags) {
    Queue("DATA/notes.txt", HostAccessKind::Read, "less");
    Queue("DATA/Long Name.text", HostAccessKind::Write, "vim");
    Queue("DATA/notes.txt", HostAccessKind::Create, "cp");
    Queue("DATA/Long Name.text", HostAccessKind::Execute, "");
    Queue("DATA/gone.txt", HostAccessKind::Read);  // no longer there: DOS has no name for it
    feed_->Flush(pc_.machine());
    ku::test::ExpectEntries(ku::test::ReadTable(pc_),
                            {MakeEntry(Read | Write, 2, 3, 15, 10, 30, "CP", 'C', "\\DATA\\", "NOTES", "TXT"),
                             MakeEntry(Write | Execute, 2, 3, 15, 10, 30, "", 'C', "\\DATA\\", "LONGNA~1", "TEX")});
    FeedCounts counts = feed_->Counts();
    EXPECT_EQ(counts.Reported, 4u);
    EXPECT_EQ(counts.NoDosName, 1u);
    EXPECT_EQ(counts.WhileLocked, 0u);
}

TEST_F(ActivityFeedTest, AccessesWaitWhileDosIsInACallOrTheMonitorRecords) {
    pc::dos::Dos& dos = pc_.machine().dos();
    Queue("DATA/notes.txt", HostAccessKind::Read);
    // Entry to INT 21h while DOS is in a call: not a safe point for a report.
    dos.SetInDos(1);
    feed_->Poll(pc_.machine());
    EXPECT_EQ(Records(), 0u);
    // A program waiting for a key inside DOS's console input is one.
    feed_->Flush(pc_.machine());
    EXPECT_EQ(Records(), 1u);
    dos.SetInDos(0);

    Queue("DATA/Long Name.text", HostAccessKind::Read);
    SetHeaderWord(offsetof(ku::ResidentHeader, MonitorBusy), 1);
    feed_->Poll(pc_.machine());
    EXPECT_EQ(Records(), 1u);
    SetHeaderWord(offsetof(ku::ResidentHeader, MonitorBusy), 0);
    feed_->Poll(pc_.machine());
    EXPECT_EQ(Records(), 2u);
    EXPECT_EQ(feed_->Counts().Reported, 2u);
}

TEST_F(ActivityFeedTest, AccessesWhileTheViewerHoldsTheTableAreRaisedAndCounted) {
    SetHeaderWord(offsetof(ku::ResidentHeader, ViewerLock), 1);
    Queue("DATA/notes.txt", HostAccessKind::Read);
    feed_->Flush(pc_.machine());
    SetHeaderWord(offsetof(ku::ResidentHeader, ViewerLock), 0);
    EXPECT_EQ(Records(), 0u);  // the monitor records nothing then, by its own rule
    EXPECT_EQ(feed_->Counts().Reported, 1u);
    EXPECT_EQ(feed_->Counts().WhileLocked, 1u);
}

TEST(HostProgramPath, TheExecutablesNameInCodePage437BehindAPrefixTheMonitorCuts) {
    EXPECT_EQ(HostProgramPath("cat"), "HOST:\\cat");
    EXPECT_EQ(HostProgramPath(""), "");
    EXPECT_EQ(HostProgramPath("caf\xC3\xA9"), "HOST:\\caf\x82");  // é
    EXPECT_EQ(HostProgramPath("a\x01\xE2\x82\xAC"), "HOST:\\a??");  // a control character, €
}

// A headless wait lets the PC's clock run: of two accesses 1.5 s apart in one wait, begun a
// second before the minute turns, the first is recorded in the old minute, the second in the new.
TEST_F(ActivityFeedTest, AccessesDuringAWaitGetTheTimeTheyCameAt) {
    pc::Regs set;
    set.AX = 0x2D00;
    set.CX = (10 << 8) | 30;
    set.DX = 59 << 8;   // 10:30:59.00
    pc_.machine().Raise(0x21, set);
    ASSERT_EQ(set.AL(), 0);
    ScriptInput script;
    auto start = std::chrono::steady_clock::now();
    bool second_queued = false;
    script.SetWaitCallback([&](pc::Machine& m, std::chrono::milliseconds length) {
        if (!second_queued && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(1500)) {
            Queue("DATA/Long Name.text", HostAccessKind::Read, "less");
            second_queued = true;
        }
        feed_->Wait(m, length, nullptr);
    });
    script.Add(ParseKeyScript("{Wait 1800}x").Items);
    Queue("DATA/notes.txt", HostAccessKind::Read, "less");
    script.WaitForInput(pc_.machine());
    ASSERT_TRUE(second_queued);
    ku::test::ExpectEntries(ku::test::ReadTable(pc_),
                            {MakeEntry(Read, 1, 3, 15, 10, 30, "LESS", 'C', "\\DATA\\", "NOTES", "TXT"),
                             MakeEntry(Read, 1, 3, 15, 10, 31, "LESS", 'C', "\\DATA\\", "LONGNA~1", "TEX")});
}

}  // namespace
}  // namespace ku::host
