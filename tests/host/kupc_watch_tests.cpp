// kupc --watch, in-process and headless, on a real folder: host programs (child processes) use
// files beneath a watched drive while the PC runs KuRes; KuDir's save file then shows what the
// monitor recorded of them, for each mechanism this machine offers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/kupc.h"
#include "host/watch/file_watcher.h"

namespace ku::host {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One record of KuDir.SAV: flags as "RW+E"-style letters, count, program ("+" for none).
struct Saved {
    std::string Flags;
    int Count = 0;
    std::string Program;
    bool operator==(const Saved&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Saved& s) {
    return out << s.Flags << " " << s.Count << " " << s.Program;
}

// The records of a KuDir.SAV by path ("\DATA\NOTES.TXT").
std::map<std::string, Saved> ReadSaved(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::map<std::string, Saved> records;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string version, index, r, w, e, o, program, month, day, hour, minute, drive, dir, name, ext;
        Saved s;
        words >> version >> index >> r >> w >> e >> o >> s.Count >> program >> month >> day >> hour >> minute >> drive >>
            dir >> name >> ext;
        if (ext.ends_with('\r')) ext.pop_back();
        if (name.ends_with('\r')) name.pop_back();
        s.Flags = r + w + e + o;
        s.Program = program;
        records[dir + name + (ext.empty() ? "" : "." + ext)] = s;
    }
    return records;
}

// The host's work, run by /bin/sh as a child process in the watched folder once the PC has
// loaded the monitor (READY.FLG), ending with DONE.FLG.
constexpr const char* Workload =
    "while [ ! -e READY.FLG ]; do sleep 0.02; done\n"
    "head -c 3 DATA/notes.txt > /dev/null\n"
    "echo more >> DATA/log.txt\n"
    "cp DATA/notes.txt 'DATA/Copy of notes.txt'\n"
    "mkdir -p New/Deep && echo x > New/Deep/made.txt\n"
    "./tool.sh\n"
    "cat DATA/secret.txt > /dev/null\n"
    "cat \"$OUTSIDE\" > /dev/null\n"
    "touch DONE.FLG\n";

class KupcWatch : public ::testing::TestWithParam<WatchMechanism> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kupc-watch-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        base_ = pattern;
        c_ = base_ / "c";
        fs::create_directories(c_ / "DATA");
        WriteFile(c_ / "DATA/notes.txt", "notes\n");
        WriteFile(c_ / "DATA/log.txt", "log\n");
        WriteFile(c_ / "DATA/secret.txt", "secret\n");
        WriteFile(c_ / "DATA/old.txt", "old\n");
        WriteFile(c_ / "tool.sh", "#!/bin/sh\ntrue\n");
        fs::permissions(c_ / "tool.sh", fs::perms::owner_all, fs::perm_options::add);
        WriteFile(base_ / "outside.txt", "out\n");
        // KuDir sends CAT to the monitor as an excluded program.
        WriteFile(c_ / "KUDIR.CFG", "Version  1.02\r\nC:\\\r\nA\r\nCAT\r\n");
        WriteFile(c_ / "WAITDONE.BAT", "@ECHO OFF\r\n:W\r\nIF NOT EXIST DONE.FLG GOTO W\r\n");
    }
    void TearDown() override { fs::remove_all(base_); }

    // Runs kupc with C: watched by `mechanism` while the workload runs beside it.
    int Run(WatchMechanism mechanism) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(c_.c_str()) != 0) _exit(126);
            setenv("OUTSIDE", (base_ / "outside.txt").c_str(), 1);
            execl("/bin/sh", "sh", "-c", Workload, static_cast<char*>(nullptr));
            _exit(127);
        }
        std::vector<std::string> args = {
            "--headless", "--data-dir", (base_ / "data").string(), "--drive", "C=" + c_.string(), "--watch", "C",
            "--watch-with", mechanism == WatchMechanism::Fanotify ? "fanotify" : "inotify", "--time-limit", "60",
            "-c", "KURES", "-c", "KUDIR @A @O Y @X Y", "-c", "REN DATA\\OLD.TXT RENAMED.TXT", "-c", "ECHO x>READY.FLG", "-c", "WAITDONE", "-c", "PAUSE",
            "-c", "KUDIR @A @S @X Y", "--keys", "{Wait 100}x"};
        OptionsResult parsed = ParseOptions(args);
        EXPECT_TRUE(parsed.Ok()) << parsed.Error();
        int code = RunKupc(parsed.Value(), out_, err_, nullptr);
        kill(pid, SIGKILL);  // a run that failed early leaves it waiting for READY.FLG
        waitpid(pid, nullptr, 0);
        return code;
    }

    fs::path base_, c_;
    std::ostringstream out_, err_;
};

TEST_P(KupcWatch, TheMonitorRecordsWhatHostProgramsDidBeneathTheWatchedDrive) {
    WatchMechanism mechanism = GetParam();
    if (!StartFileWatcher({c_.string()}, mechanism).Ok()) {
        // This machine does not let the process use it: kupc says so and does not start.
        EXPECT_EQ(Run(mechanism), SetupFailed);
        EXPECT_NE(err_.str().find("kupc: --watch: "), std::string::npos) << err_.str();
        return;
    }
    ASSERT_EQ(Run(mechanism), 0) << err_.str() << out_.str();
    bool named = mechanism == WatchMechanism::Fanotify;
    EXPECT_NE(err_.str().find(named ? "with fanotify\n" : "with inotify, which cannot name the programs\n"),
              std::string::npos)
        << err_.str();
    EXPECT_NE(err_.str().find(", 0 lost by the kernel's queue"), std::string::npos) << err_.str();

    std::map<std::string, Saved> saved = ReadSaved(c_ / "KUDIR.SAV");
    std::string sh = named ? fs::canonical("/bin/sh").filename().string() : "+";
    for (char& ch : sh) ch = char(std::toupper(uint8_t(ch)));
    auto program = [&](const char* name) { return std::string(named ? name : "+"); };
    struct Expected {
        const char* path;
        Saved record;
    };
    const Expected expected[] = {
        {"\\DATA\\NOTES.TXT", {"R+++", 2, program("CP")}},   // head, then cp
        {"\\DATA\\LOG.TXT", {"+W++", 1, sh}},
        {"\\DATA\\COPYOF~1.TXT", {"RW++", 1, program("CP")}},
        {"\\DONE.FLG", {"RW++", 1, program("TOUCH")}},
        // The PC's own create, recorded once: the watcher leaves out what kupc does itself.
        {"\\READY.FLG", {"RW++", 1, "COMMAND"}},
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(saved.count(e.path)) << e.path;
        EXPECT_EQ(saved[e.path], e.record) << e.path;
    }
    // A file made in a directory made just before: the watcher may see it only when it looks into
    // the new directory, and then knows no program for it; never another program's name.
    ASSERT_TRUE(saved.count("\\NEW\\DEEP\\MADE.TXT"));
    Saved made = saved["\\NEW\\DEEP\\MADE.TXT"];
    EXPECT_EQ(made.Flags + " " + std::to_string(made.Count), "RW++ 1");
    EXPECT_TRUE(made.Program == sh || made.Program == "+") << made.Program;
    if (named) {
        // An execution, and the excluded program's read, which leaves no record.
        ASSERT_TRUE(saved.count("\\TOOL.SH"));
        EXPECT_EQ(saved["\\TOOL.SH"].Flags, "++E+");
        EXPECT_FALSE(saved.count("\\DATA\\SECRET.TXT"));
    } else {
        // inotify sees an execution as a read (the exec's open, then the shell reading the
        // script) and cannot name the program to exclude.
        EXPECT_EQ(saved["\\TOOL.SH"], (Saved{"R+++", 2, "+"}));
        EXPECT_EQ(saved["\\DATA\\SECRET.TXT"], (Saved{"R+++", 1, "+"}));
    }
    for (const auto& [path, record] : saved) EXPECT_EQ(path.find("OUTSIDE"), std::string::npos) << path;
    // The PC's own rename is no host program's create (and DOS's rename is no call the monitor
    // records).
    EXPECT_FALSE(saved.count("\\DATA\\RENAMED.TXT"));
    EXPECT_TRUE(fs::exists(c_ / "DATA/RENAMED.TXT"));
}

// A host program that reads one file 10,000 times and writes another 5,000 times while the
// kernel's queue still holds the earlier opens' events: every open is raised in the PC (the
// monitor counts up to 9999 uses of a file), with fanotify when it is asked to count each.
TEST_P(KupcWatch, EveryOpenOfAFileOpenedAgainAndAgainIsCounted) {
    WatchMechanism mechanism = GetParam();
    bool exact = mechanism == WatchMechanism::Fanotify;
    if (!StartFileWatcher({c_.string()}, mechanism, exact ? OpenCounting::Exact : OpenCounting::Merged).Ok()) {
        EXPECT_EQ(Run(mechanism), SetupFailed);
        EXPECT_NE(err_.str().find("kupc: --watch: "), std::string::npos) << err_.str();
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(c_.c_str()) != 0) _exit(126);
        while (access("READY.FLG", F_OK) != 0) usleep(20000);
        for (int i = 0; i < 10000; ++i) {
            int fd = open("DATA/notes.txt", O_RDONLY);
            if (fd < 0) _exit(1);
            close(fd);
        }
        for (int i = 0; i < 5000; ++i) {
            int fd = open("DATA/log.txt", O_WRONLY | O_APPEND);
            if (fd < 0 || write(fd, "+", 1) != 1) _exit(1);
            close(fd);
        }
        close(open("DONE.FLG", O_WRONLY | O_CREAT, 0644));
        _exit(0);
    }
    std::vector<std::string> args = {
        "--headless", "--data-dir", (base_ / "data").string(), "--drive", "C=" + c_.string(), "--watch", "C",
        "--watch-with", mechanism == WatchMechanism::Fanotify ? "fanotify" : "inotify", "--time-limit", "120",
        "-c", "KURES 20", "-c", "ECHO x>READY.FLG", "-c", "WAITDONE", "-c", "PAUSE", "-c", "KUDIR @A @S @X Y",
        "--keys", "{Wait 100}x"};
    if (exact) args.push_back("--watch-exact");
    OptionsResult parsed = ParseOptions(args);
    ASSERT_TRUE(parsed.Ok()) << parsed.Error();
    int code = RunKupc(parsed.Value(), out_, err_, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(code, 0) << err_.str() << out_.str();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::map<std::string, Saved> saved = ReadSaved(c_ / "KUDIR.SAV");
    Saved notes = saved["\\DATA\\NOTES.TXT"], log = saved["\\DATA\\LOG.TXT"];
    if (exact) {
        EXPECT_EQ(notes.Flags + " " + std::to_string(notes.Count), "R+++ 9999");
        EXPECT_EQ(log.Flags + " " + std::to_string(log.Count), "+W++ 5000");
    } else {
        // inotify, too, merges an event with the same one still unread in its queue, so a reader
        // that falls behind sees fewer opens; every file used is still seen, never more often
        // than it was opened.
        EXPECT_EQ(notes.Flags, "R+++");
        EXPECT_GE(notes.Count, 1);
        EXPECT_LE(notes.Count, 9999);
        EXPECT_EQ(log.Flags, "+W++");
        EXPECT_GE(log.Count, 1);
        EXPECT_LE(log.Count, 5000);
    }
    // Raised with fanotify: the 15,000 opens and the creation of DONE.FLG. (inotify cannot tell
    // the PC's own file use by its process; it is left out by the PC's notes, which a run may
    // miss when its event comes late.)
    if (mechanism == WatchMechanism::Fanotify) {
        EXPECT_NE(err_.str().find("kupc: host file use: 15001 raised in the PC"), std::string::npos) << err_.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, KupcWatch, ::testing::Values(WatchMechanism::Fanotify, WatchMechanism::Inotify),
                         [](const auto& param_info) {
                             return std::string(param_info.param == WatchMechanism::Fanotify ? "Fanotify" : "Inotify");
                         });

}  // namespace
}  // namespace ku::host
