// The host file watcher, on real folders: host programs run as child processes beneath a watched
// folder, and the accesses they leave are checked, for each mechanism this machine offers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/watch/file_watcher.h"
#include "host/watch/watch_core.h"

namespace {

namespace fs = std::filesystem;
using ku::host::FileWatcher;
using ku::host::HostAccess;
using ku::host::HostAccessKind;
using ku::host::StartFileWatcher;
using ku::host::WatchMechanism;

constexpr auto SettleTime = std::chrono::seconds(10);

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Runs `command` with /bin/sh in `dir` as a child process and waits for it.
int RunShell(const fs::path& dir, const std::string& command) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* KindName(HostAccessKind kind) {
    switch (kind) {
    case HostAccessKind::Read: return "Read";
    case HostAccessKind::Write: return "Write";
    case HostAccessKind::Create: return "Create";
    case HostAccessKind::Execute: return "Execute";
    }
    return "?";
}

// "Kind path program" per access, sorted: the order of one program's accesses to different
// files depends on that program, not on the watcher.
std::string Describe(const std::vector<HostAccess>& accesses, bool with_program) {
    std::vector<std::string> lines;
    for (const HostAccess& a : accesses) {
        std::string line = std::string(KindName(a.Kind)) + " " + a.Path;
        if (with_program) line += " " + a.Program;
        if (a.Folder != 0) line += " folder " + std::to_string(a.Folder);
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::string ShellName() { return fs::canonical("/bin/sh").filename().string(); }

class FileWatcherTest : public ::testing::TestWithParam<WatchMechanism> {
protected:
    void SetUp() override {
        char base_template[] = "/tmp/ku-watch-XXXXXX";
        ASSERT_NE(mkdtemp(base_template), nullptr);
        base_ = base_template;
        folder_ = base_ / "watched";
        outside_ = base_ / "outside";
        fs::create_directories(folder_ / "sub");
        fs::create_directories(outside_);
        WriteFile(folder_ / "a.txt", "alpha\n");
        WriteFile(folder_ / "sub" / "b.txt", "beta\n");
        WriteFile(folder_ / ".ku-names", "names\n");
        WriteFile(outside_ / "o.txt", "outside\n");
        WriteFile(folder_ / "tool.sh", "#!/bin/sh\nexit 0\n");
        WriteFile(folder_ / "slow.sh", "#!/bin/sh\nsleep 0.2\n");
        for (const char* script : {"tool.sh", "slow.sh"}) fs::permissions(folder_ / script, fs::perms::owner_all);
        fs::copy_file("/bin/true", folder_ / "mytrue");
        fs::permissions(folder_ / "mytrue", fs::perms::owner_all);

        Start();
    }
    void TearDown() override {
        watcher_.reset();
        fs::remove_all(base_);
    }

    void Start() {
        auto started = StartFileWatcher({folder_.string()}, GetParam());
        error_ = started.Error();
        watcher_ = std::move(started.Value());
    }
    // Whether the mechanism runs here; where it does not, the test checks its error instead.
    bool Started() {
        if (watcher_) {
            EXPECT_EQ(watcher_->Mechanism(), GetParam());
            return true;
        }
        EXPECT_EQ(GetParam(), WatchMechanism::Fanotify) << error_;
        EXPECT_FALSE(error_.empty());
        EXPECT_EQ(error_.find('\n'), std::string::npos) << error_;
        return false;
    }
    bool Named() const { return GetParam() == WatchMechanism::Fanotify; }

    std::vector<HostAccess> Settled() {
        EXPECT_TRUE(watcher_->Settle(SettleTime));
        std::vector<HostAccess> out;
        watcher_->Take(out);
        return out;
    }

    fs::path base_, folder_, outside_;
    std::string error_;
    std::unique_ptr<FileWatcher> watcher_;
};

struct WorkloadCase {
    const char* name;
    std::vector<const char*> steps;   // shell commands, each run and settled in turn
    const char* named;                // accesses with fanotify, "@" standing for the shell's name
    const char* unnamed;              // with inotify
};

TEST_P(FileWatcherTest, HostProgramsLeaveOneAccessPerUse) {
    if (!Started()) return;
    const WorkloadCase cases[] = {
        {"read", {"cat a.txt sub/b.txt > /dev/null"}, "Read a.txt cat\nRead sub/b.txt cat\n",
         "Read a.txt\nRead sub/b.txt\n"},
        {"copy", {"cp a.txt sub/copy.txt"}, "Create sub/copy.txt cp\nRead a.txt cp\n",
         "Create sub/copy.txt\nRead a.txt\n"},
        {"append", {"echo more >> a.txt"}, "Write a.txt @\n", "Write a.txt\n"},
        {"create", {"echo x > new.txt"}, "Create new.txt @\n", "Create new.txt\n"},
        {"truncate without writing", {": > sub/b.txt"}, "Write sub/b.txt @\n", "Write sub/b.txt\n"},
        {"open for writing, nothing written", {"exec 3>> a.txt"}, "Write a.txt @\n", "Write a.txt\n"},
        // inotify sees an execution as an open for reading (the interpreter reads a script again).
        // The program of an execution is the one the process ran before: the shell, whether it
        // executes the file itself or in a child it forked (which it waits for; a short-lived
        // child that has ended when its events are read leaves only its own name).
        {"script", {"exec ./tool.sh"}, "Execute tool.sh @\n", "Read tool.sh\nRead tool.sh\n"},
        {"binary", {"exec ./mytrue"}, "Execute mytrue @\n", "Read mytrue\n"},
        {"script in a child", {"./slow.sh; true"}, "Execute slow.sh @\n", "Read slow.sh\nRead slow.sh\n"},
        {"outside and bookkeeping", {"cat ../outside/o.txt .ku-names > /dev/null; echo y > ../outside/p.txt"}, "",
         ""},
        {"directories only", {"mkdir d1 && ls d1 sub > /dev/null && rmdir d1"}, "", ""},
        {"directory made later", {"mkdir later", "echo x > later/n.txt", "cat later/n.txt > /dev/null"},
         "Create later/n.txt @\nRead later/n.txt cat\n", "Create later/n.txt\nRead later/n.txt\n"},
        // As editors save: the new contents written beside, then renamed over the file.
        {"saved by a rename", {"echo new > ../outside/a.tmp && mv ../outside/a.tmp a.txt", "mv a.txt sub/a2.txt"},
         "Create a.txt mv\nCreate sub/a2.txt mv\n", "Create a.txt\nCreate sub/a2.txt\n"},
        {"directory moved", {"mkdir m1 && mkdir m1/inner", "mv m1 m2", "echo x > m2/inner/n.txt"},
         "Create m2/inner/n.txt @\n", "Create m2/inner/n.txt\n"},
        {"directory moved in", {"mkdir ../outside/in && echo x > ../outside/in/f.txt", "mv ../outside/in in",
                                "cat in/f.txt > /dev/null"},
         "Read in/f.txt cat\n", "Read in/f.txt\n"},
    };
    std::string shell = ShellName();
    for (const WorkloadCase& c : cases) {
        std::vector<HostAccess> got;
        for (const char* step : c.steps) {
            ASSERT_EQ(RunShell(folder_, step), 0) << c.name << ": " << step;
            std::vector<HostAccess> part = Settled();
            got.insert(got.end(), part.begin(), part.end());
        }
        std::string expected = Named() ? c.named : c.unnamed;
        for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, shell);
        EXPECT_EQ(Describe(got, Named()), expected) << c.name;
    }
    EXPECT_EQ(watcher_->Counts().LostByKernel, 0u);
}

// A directory and a file in it made at once: the file is reported once as created, whether the
// watcher saw the directory before the file was made or found the file when it scanned it. (When
// the watch begins between the creation of a file and its open, which are one system call, the
// open looks like a later one and adds a Write: that is left out of the comparison.)
TEST_P(FileWatcherTest, FileInANewDirectoryIsCreatedOnce) {
    if (!Started()) return;
    ASSERT_EQ(RunShell(folder_, "mkdir -p n1/n2 && echo x > n1/n2/f.txt && echo y > n1/g.txt"), 0);
    std::vector<HostAccess> got = Settled();
    std::erase_if(got, [](const HostAccess& a) { return a.Kind == HostAccessKind::Write; });
    EXPECT_EQ(Describe(got, false), "Create n1/g.txt\nCreate n1/n2/f.txt\n");
}

TEST_P(FileWatcherTest, OwnFileUseIsLeftOut) {
    if (!Started()) return;
    std::string a = (folder_ / "a.txt").string();
    std::string made = (folder_ / "sub" / "made.txt").string();
    watcher_->NoteOwnAccess(a);
    { std::ifstream(a).get(); }
    watcher_->NoteOwnAccess(made);
    WriteFile(made, "mine");
    EXPECT_EQ(Describe(Settled(), false), "");

    // Unannounced, only fanotify can tell this process from another.
    { std::ifstream(a).get(); }
    EXPECT_EQ(Describe(Settled(), false), Named() ? "" : "Read a.txt\n");
}

TEST_P(FileWatcherTest, KeepsUpWithTenThousandFiles) {
    if (!Started()) return;
    constexpr int Files = 10000;
    // The files are made before the watch begins: this is about a steady folder in use.
    watcher_.reset();
    fs::create_directories(folder_ / "many");
    for (int i = 0; i < Files; ++i) WriteFile(folder_ / "many" / ("f" + std::to_string(i)), "x");
    Start();
    ASSERT_NE(watcher_, nullptr) << error_;

    ASSERT_EQ(RunShell(folder_ / "many", "cat * > /dev/null"), 0);
    std::vector<HostAccess> got = Settled();
    EXPECT_EQ(watcher_->Counts().LostByKernel, 0u);
    std::vector<bool> seen(Files);
    for (const HostAccess& a : got) {
        if (a.Kind == HostAccessKind::Read && a.Path.rfind("many/f", 0) == 0)
            seen[static_cast<size_t>(std::stoi(a.Path.substr(6)))] = true;
    }
    auto missing = std::find(seen.begin(), seen.end(), false);
    EXPECT_EQ(missing, seen.end()) << "no Read of many/f" << (missing - seen.begin());
    EXPECT_EQ(got.size(), size_t{Files});
    EXPECT_FALSE(watcher_->HasAccesses());
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, FileWatcherTest,
                         ::testing::Values(WatchMechanism::Inotify, WatchMechanism::Fanotify),
                         [](const ::testing::TestParamInfo<WatchMechanism>& param) {
                             return std::string(param.param == WatchMechanism::Inotify ? "Inotify" : "Fanotify");
                         });

// The kernel merges events of one file and process that are still queued, so one event may carry
// an open, a write and a close at once; the accesses must come out the same either way.
TEST(OpenTracker, MergedAndSeparateEventsMakeTheSameAccesses) {
    namespace ev = ku::host::watch::events;
    struct Event {
        int32_t pid;
        uint32_t bits;
        bool quiet = false;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        const char* accesses;   // kinds in order, "" for none
    };
    const Case cases[] = {
        {"read", {{1, ev::Open}, {1, ev::CloseNoWrite}}, "Read"},
        {"read merged", {{1, ev::Open | ev::CloseNoWrite}}, "Read"},
        {"write", {{1, ev::Open}, {1, ev::Modify}, {1, ev::Modify}, {1, ev::CloseWrite}}, "Write"},
        {"write merged", {{1, ev::Open | ev::Modify | ev::CloseWrite}}, "Write"},
        {"opened for writing only", {{1, ev::Open}, {1, ev::CloseWrite}}, "Write"},
        {"create", {{1, ev::Create}, {1, ev::Open}, {1, ev::Modify}, {1, ev::CloseWrite}}, "Create"},
        {"create merged", {{1, ev::Create | ev::Open | ev::Modify | ev::CloseWrite}}, "Create"},
        {"create, then a read", {{1, ev::Create | ev::Open | ev::CloseWrite}, {1, ev::Open | ev::CloseNoWrite}},
         "Create Read"},
        {"execution of a script", {{1, ev::Open | ev::Exec}, {1, ev::CloseNoWrite}, {1, ev::Open}, {1, ev::CloseNoWrite}},
         "Execute"},
        {"interpreter's open merged into the execution",
         {{1, ev::Open | ev::Exec | ev::CloseNoWrite}, {1, ev::CloseNoWrite}}, "Execute"},
        {"two processes", {{1, ev::Open}, {2, ev::Open}, {2, ev::Modify}, {1, ev::CloseNoWrite}, {2, ev::CloseWrite}},
         "Write Read"},
        {"opened before the watch", {{1, ev::Modify}, {1, ev::Modify}, {1, ev::CloseWrite}, {2, ev::CloseNoWrite}},
         "Write Read"},
        {"this process's own", {{1, ev::Create, true}, {1, ev::Open}, {1, ev::CloseWrite}, {1, ev::Open, true},
                                {1, ev::CloseNoWrite}}, ""},
    };
    for (const Case& c : cases) {
        ku::host::watch::OpenTracker tracker;
        std::vector<HostAccessKind> kinds;
        for (const Event& e : c.events) tracker.Apply({0, "f.txt", e.pid}, e.bits, e.quiet, kinds);
        std::string got;
        for (HostAccessKind kind : kinds) got += std::string(got.empty() ? "" : " ") + KindName(kind);
        EXPECT_EQ(got, c.accesses) << c.name;
        EXPECT_EQ(tracker.OpenCount(), 0u) << c.name << ": an open left behind";
    }
}

// Counting every open apart: each Open says how many opens it stands for (0 when they came with
// an earlier event), and the accesses are that many, whatever the kernel merged.
TEST(OpenTracker, CountingEveryOpenMakesOneAccessAnOpen) {
    namespace ev = ku::host::watch::events;
    struct Event {
        uint32_t bits;
        uint32_t opens;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        const char* accesses;
    };
    const Case cases[] = {
        {"many reads merged", {{ev::Open | ev::CloseNoWrite, 4}}, "Read Read Read Read"},
        {"many writes merged", {{ev::Open | ev::Modify | ev::CloseWrite, 3}}, "Write Write Write"},
        {"fewer closes than opens", {{ev::Open, 2}, {ev::Open | ev::CloseNoWrite, 1}, {ev::CloseNoWrite, 0}},
         "Read Read Read"},
        {"opens counted with an earlier event", {{ev::Open | ev::CloseNoWrite, 2}, {ev::Open | ev::CloseNoWrite, 0}},
         "Read Read"},
        {"a write after reads that ended", {{ev::Open | ev::CloseNoWrite, 2}, {ev::Open, 1}, {ev::Modify, 0},
                                            {ev::CloseWrite, 0}}, "Read Read Write"},
        {"creation and more opens merged", {{ev::Create | ev::Open | ev::CloseNoWrite, 3}}, "Create Read Read"},
        {"an execution's opens", {{ev::Open | ev::Exec | ev::CloseNoWrite, 2}, {ev::CloseNoWrite, 0}}, "Execute"},
        {"the write of an open counted with an ended state",
         {{ev::Open | ev::Modify | ev::CloseWrite, 2}, {ev::Modify | ev::CloseWrite, 0}}, "Write Write"},
    };
    for (const Case& c : cases) {
        ku::host::watch::OpenTracker tracker;
        tracker.CountEveryOpen();
        std::vector<HostAccessKind> kinds;
        for (const Event& e : c.events) tracker.Apply({0, "f.txt", 1}, e.bits, false, kinds, e.opens);
        std::string got;
        for (HostAccessKind kind : kinds) got += std::string(got.empty() ? "" : " ") + KindName(kind);
        EXPECT_EQ(got, c.accesses) << c.name;
    }
}

TEST(FileWatcher, SeveralFoldersAndBadOnes) {
    char base_template[] = "/tmp/ku-watch-XXXXXX";
    ASSERT_NE(mkdtemp(base_template), nullptr);
    fs::path base = base_template;
    fs::create_directories(base / "one");
    fs::create_directories(base / "two");
    WriteFile(base / "file", "x");

    std::string error;
    for (const std::string& bad : {std::string("relative/path"), (base / "missing").string(), (base / "file").string()}) {
        auto refused = StartFileWatcher({(base / "one").string(), bad}, std::nullopt);
        error = refused.Error();
        EXPECT_EQ(refused.Value(), nullptr) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }

    auto started = StartFileWatcher({(base / "one/").string(), (base / "two").string()}, std::nullopt);
    std::unique_ptr<FileWatcher> watcher = std::move(started.Value());
    ASSERT_NE(watcher, nullptr) << started.Error();
    WriteFile(base / "outside.txt", "x");
    ASSERT_EQ(RunShell(base, "cat two/../one/../two/../outside.txt > /dev/null; echo x > two/t.txt"), 0);
    EXPECT_TRUE(watcher->Settle(SettleTime));
    std::vector<HostAccess> got;
    EXPECT_EQ(watcher->Take(got), 1u);
    EXPECT_EQ(Describe(got, false), "Create t.txt folder 1\n");
    watcher.reset();
    fs::remove_all(base);
}

// Where this process may not use fanotify, forcing it fails with a clear message and the
// unforced choice falls back to inotify. Run in a child that gives up CAP_SYS_ADMIN.
TEST(FileWatcher, WithoutTheRightToUseFanotifyFallsBackToInotify) {
    char dir_template[] = "/tmp/ku-watch-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        std::string report;
        if (syscall(SYS_capget, &header, data) != 0) _exit(2);
        data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective &= ~CAP_TO_MASK(CAP_SYS_ADMIN);
        if (syscall(SYS_capset, &header, data) != 0) _exit(3);
        auto forced = StartFileWatcher({dir_template}, WatchMechanism::Fanotify);
        if (forced.Ok()) report += "fanotify started";
        report += forced.Error() + "|";
        auto chosen = StartFileWatcher({dir_template}, std::nullopt);
        report += !chosen.Ok() ? "nothing: " + chosen.Error()
                  : chosen.Value()->Mechanism() == WatchMechanism::Inotify ? "inotify" : "fanotify";
        [[maybe_unused]] ssize_t n = write(out[1], report.data(), report.size());
        _exit(0);
    }
    close(out[1]);
    std::string report;
    char chunk[256];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    fs::remove_all(dir_template);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(report, "fanotify is not available: Operation not permitted (it needs CAP_SYS_ADMIN)|inotify");
}

}  // namespace
