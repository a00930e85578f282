// kupc run in-process, headless: the demo disk, -c lines, key scripts, screens and exit codes;
// and kupc as a process whose output cannot be written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/demo_disk.h"
#include "host/kupc.h"
#include "host/run_guard.h"
#include "host/terminal.h"

namespace ku::host {
namespace {

class Kupc : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kupc-host-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        data_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(data_); }

    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--headless", "--data-dir", data_, "--date", "1994-03-15", "--time", "10:30"});
        OptionsResult parsed = ParseOptions(args);
        EXPECT_TRUE(parsed.Ok()) << parsed.Error();
        if (!parsed.Ok()) return -1;
        out_.str("");
        err_.str("");
        return RunKupc(parsed.Value(), out_, err_, nullptr);
    }

    std::string data_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(Kupc, DemoDiskIsMadeOnFirstRunAndAutoexecLoadsTheMonitor) {
    EXPECT_EQ(Run({"-c", "DIR C:\\KU"}), 0) << err_.str();
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_directory(data_ + "/demo/A"));
    EXPECT_TRUE(fs::is_empty(data_ + "/demo/A"));
    EXPECT_TRUE(fs::exists(data_ + "/demo/C/AUTOEXEC.BAT"));
    EXPECT_TRUE(fs::exists(data_ + "/system/COMMAND.COM"));
    std::string out = out_.str();
    EXPECT_NE(out.find("KuRes"), std::string::npos) << out;
    EXPECT_NE(out.find("C:\\>DIR C:\\KU\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" Directory of C:\\KU\n"), std::string::npos) << out;
    EXPECT_NE(out.find("KURES    EXE"), std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << "CR LF reaches the host as LF";

    // A second run finds the disk as the first left it.
    std::filesystem::remove(data_ + "/demo/C/CONFIG.SYS");
    EXPECT_EQ(Run({"--no-autoexec", "-c", "DIR CONFIG.SYS"}), 0);
    EXPECT_NE(out_.str().find("File not found"), std::string::npos) << out_.str();
}

TEST_F(Kupc, TheDemoDiskCarriesTheManualBesideTheProgramsAndKuDirFindsIt) {
    EXPECT_EQ(Run({"-c", "CD \\KU", "-c", "KUDIR", "--keys", "{F1}{Screen}{Esc}{Esc}Y"}), 0) << err_.str();
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    std::string shipped = read(std::string(KU_PACKAGE_DIR) + "/KUDIR.HLP");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(read(data_ + "/demo/C/KU/KUDIR.HLP"), shipped);
    std::string out = out_.str();
    EXPECT_NE(out.find("CD \\KU, then KUDIR"), std::string::npos) << out;
    EXPECT_NE(out.find("Major Help Topics"), std::string::npos) << out;
    EXPECT_EQ(out.find("Cannot open file"), std::string::npos) << out;

    // A demo disk made before the manual was shipped gets it at the next start.
    std::filesystem::remove(data_ + "/demo/C/KU/KUDIR.HLP");
    EXPECT_EQ(Run({"--no-autoexec", "-c", "VER"}), 0);
    EXPECT_EQ(read(data_ + "/demo/C/KU/KUDIR.HLP"), shipped);
}

// The demo's drive B: holds the distribution diskette; installing from it into C:\KU gives a
// KUDIR that runs.
TEST_F(Kupc, TheDistributionDisketteInDriveBInstallsAndWhatItInstalledRuns) {
    std::filesystem::remove_all(data_ + "/demo/C/KU");
    EXPECT_EQ(Run({"--no-autoexec", "-c", "B:", "-c", "KUINSTAL S @S", "-c", "C:\\KU\\KURES", "-c", "C:\\KU\\KUDIR",
                   "--keys", "x{Esc}Y{Screen}{Esc}Y"}),
              0)
        << err_.str();
    std::string out = out_.str();
    EXPECT_NE(out.find("KuRes successfully loaded"), std::string::npos) << out;
    EXPECT_NE(out.find(" KuDir(tm)  File usage directory"), std::string::npos) << out;
    std::ifstream manual(data_ + "/demo/C/KU/KUDIR.HLP", std::ios::binary);
    std::ifstream original(data_ + "/demo/B/KUDIR.HLP", std::ios::binary);
    std::stringstream a, b;
    a << manual.rdbuf();
    b << original.rdbuf();
    EXPECT_FALSE(a.str().empty());
    EXPECT_EQ(a.str(), b.str());
}

TEST_F(Kupc, ExitCodeIsTheErrorlevelOfTheLastProgram) {
    // KURES refuses a second copy of itself with a non-zero exit code.
    int first = Run({"--no-autoexec", "-c", "C:\\KU\\KURES"});
    int second = Run({"--no-autoexec", "-c", "C:\\KU\\KURES", "-c", "C:\\KU\\KURES"});
    EXPECT_EQ(first, 0) << out_.str();
    EXPECT_NE(second, 0) << out_.str();
    EXPECT_EQ(Run({"--no-autoexec", "-c", "C:\\KU\\KURES", "-c", "C:\\KU\\KURES", "-c", "VER"}), second);
}

TEST_F(Kupc, AProgramWaitingWithTheScriptSpentEndsWith99AndTheScreen) {
    EXPECT_EQ(Run({"--no-autoexec", "-c", "PAUSE"}), 99);
    std::string out = out_.str();
    EXPECT_NE(out.find("=== screen ===\nC:\\>PAUSE"), std::string::npos) << out;
    EXPECT_NE(out.find("Press any key to continue . . ."), std::string::npos) << out;
    EXPECT_NE(out.find("=== end ===\n"), std::string::npos) << out;
    std::string err = err_.str();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(Kupc, KeysScreensAndTheLastScreen) {
    EXPECT_EQ(Run({"--no-autoexec", "-c", "PAUSE", "-c", "ECHO done", "--keys", "{Screen}x", "--screen-at-exit"}), 0)
        << err_.str();
    std::string out = out_.str();
    size_t first = out.find("=== screen ===");
    ASSERT_NE(first, std::string::npos) << out;
    size_t second = out.find("=== screen ===", first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    // The first snapshot is taken while PAUSE waits, on a line of its own; the second at
    // power-off.
    EXPECT_EQ(out.substr(first - 1, 1), "\n");
    std::string waiting = out.substr(first, out.find("=== end ===", first) - first);
    EXPECT_NE(waiting.find("Press any key"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("done"), std::string::npos) << waiting;
    EXPECT_NE(out.substr(second).find("done"), std::string::npos);
    // 25 rows of 80 columns between the marks.
    std::string screen = out.substr(second + 15);
    screen = screen.substr(0, screen.find("=== end ==="));
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
    EXPECT_EQ(screen.find('\n'), 80u);
}

TEST_F(Kupc, MappedDrivesInsteadOfTheDemoDisk) {
    std::string c = data_ + "/c";
    std::filesystem::create_directories(c);
    EXPECT_EQ(Run({"--drive", "C=" + c, "-c", "ECHO made> MADE.TXT", "-c", "A:"}), 0);
    EXPECT_TRUE(std::filesystem::exists(c + "/MADE.TXT"));
    EXPECT_FALSE(std::filesystem::exists(data_ + "/demo"));
    EXPECT_NE(out_.str().find("Invalid drive specification"), std::string::npos) << out_.str();
    EXPECT_EQ(Run({"--drive", "C=" + data_ + "/missing"}), SetupFailed);
    EXPECT_NE(err_.str().find("drive C:"), std::string::npos) << err_.str();
}

// DIR lists a folder in name order, whatever order the host keeps it in.
TEST_F(Kupc, DirListsAFolderInNameOrder) {
    std::string c = data_ + "/c";
    for (const char* folder : {"WORK", "KU"}) std::filesystem::create_directories(c + "/" + folder);
    for (const char* name : {"zeta.txt", "Long File Name.txt", "config.sys", "a.txt", "b"}) std::ofstream(c + "/" + name) << "x";
    ASSERT_EQ(Run({"--drive", "C=" + c, "-c", "DIR /W"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("A.TXT           B               CONFIG.SYS      [KU]            LONGFI~1.TXT\n"
                              "[WORK]          ZETA.TXT\n"),
              std::string::npos)
        << out_.str();
}

// DIR of a folder of more files than a 16-bit search position counts ends, with every file once.
TEST_F(Kupc, DirOfSeventyThousandFilesEndsWithTheirCount) {
    std::string c = data_ + "/c";
    std::filesystem::create_directories(c);
    char name[32];
    for (int i = 0; i < 70000; ++i) {
        std::snprintf(name, sizeof name, "/F%05d.TXT", i);
        int fd = ::open((c + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    ASSERT_EQ(Run({"--drive", "C=" + c, "--time-limit", "60", "-c", "DIR /W", "-c", "DIR F0999*.TXT"}), 0) << err_.str();
    std::string out = out_.str();
    EXPECT_NE(out.find("    70000 file(s)"), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    EXPECT_NE(out.find("       10 file(s)"), std::string::npos);
    EXPECT_NE(out.find("F09999   TXT"), std::string::npos);
}

// A {Wait} lets the PC's clock run with the wall clock: TIME reads three seconds later after it.
TEST_F(Kupc, AWaitOfThreeSecondsMovesTheTimeByThreeSeconds) {
    std::string c = data_ + "/c";
    std::filesystem::create_directories(c);
    ASSERT_EQ(Run({"--drive", "C=" + c, "-c", "TIME", "-c", "TIME", "--keys", "{Wait 3000}{Enter}{Enter}"}), 0)
        << err_.str();
    std::string out = out_.str();
    size_t first = out.find("Current time is 10:30:00.00a");
    ASSERT_NE(first, std::string::npos) << out;
    size_t second = out.find("Current time is 10:30:0", first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    std::string when = out.substr(second + 22, 5);   // SS.hh
    double seconds = std::stod(when);
    EXPECT_NEAR(seconds, 3.0, 0.12) << when;
}

// Drives on overlapping folders: kupc says at the start how their files are named, and the
// monitor records a file used through two letters once, under the outer drive's name.
TEST_F(Kupc, OverlappingDrivesAreSaidAtTheStartAndTheirFilesRecordedOnce) {
    namespace fs = std::filesystem;
    std::string c = data_ + "/c";
    fs::create_directories(c + "/Long Folder");
    std::ofstream(c + "/Long Folder/notes.txt") << "notes\n";
    ASSERT_EQ(Run({"--drive", "C=" + c, "--drive", "D=" + c + "/Long Folder", "--drive", "E=" + c, "-c", "KURES", "-c",
                   "TYPE D:\\NOTES.TXT", "-c", "TYPE C:\\LONGFO~1\\NOTES.TXT", "-c", "KUDIR @A @S @X Y"}),
              0)
        << err_.str();
    EXPECT_EQ(err_.str(),
              "kupc: drive D: is C:\\LONGFO~1 (the same host folder); files on D: are named through C:\n"
              "kupc: drive E: is C:\\ (the same host folder); files on E: are named through C:\n");
    std::ifstream saved(c + "/KUDIR.SAV");
    std::string line, notes;
    while (std::getline(saved, line))
        if (line.find("NOTES") != std::string::npos) notes += line + "\n";
    EXPECT_NE(notes.find("    2 COMMAND "), std::string::npos) << notes;
    EXPECT_NE(notes.find(" C \\LONGFO~1\\ NOTES TXT"), std::string::npos) << notes;
    EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 1) << notes;
}

// A -c line typed in UTF-8 reaches DOS in code page 437: a name with accented letters made in
// DOS is the same name on the host, and what DOS prints comes back as the same UTF-8.
TEST_F(Kupc, CommandLinesInUtf8ReachDosInCodePage437) {
    std::string c = data_ + "/c";
    std::filesystem::create_directories(c);
    EXPECT_EQ(Run({"--drive", "C=" + c, "--no-autoexec", "-c", "ECHO caf\xC3\xA9 na\xC3\xAFve> r\xC3\xA9sum\xC3\xA9.txt", "-c",
                   "TYPE R\xC3\x89SUM\xC3\x89.TXT", "-c", "ECHO \xE6\x97\xA5"}),
              0);
    EXPECT_TRUE(std::filesystem::exists(c + "/R\xC3\x89SUM\xC3\x89.TXT"));
    std::string out = out_.str();
    EXPECT_NE(out.find("\ncaf\xC3\xA9 na\xC3\xAFve\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n?\n"), std::string::npos) << out;  // a character code page 437 lacks
}

TEST_F(Kupc, DriveZIsReadOnlyAndOnThePath) {
    EXPECT_EQ(Run({"--no-autoexec", "-c", "COPY Z:\\COMMAND.COM Z:\\X.COM", "-c", "PATH"}), 0);
    std::string out = out_.str();
    EXPECT_NE(out.find("Access denied"), std::string::npos) << out;
    EXPECT_NE(out.find("PATH=Z:\\\n"), std::string::npos) << out;
}

// Each start finds the system drive's files as it left them: none is written again unless it
// differs, so one damaged is made whole and the others keep their times.
TEST_F(Kupc, AStartWritesOnlyTheSystemFilesThatDiffer) {
    ASSERT_EQ(Run({"--no-autoexec", "-c", "REM"}), 0);
    namespace fs = std::filesystem;
    fs::path system = fs::path(data_) / "system";
    fs::path command = system / "COMMAND.COM", kudir = system / "KUDIR.EXE";
    ASSERT_TRUE(fs::exists(command) && fs::exists(kudir));
    auto old_time = fs::last_write_time(kudir) - std::chrono::hours(1);
    fs::last_write_time(kudir, old_time);
    auto size = fs::file_size(command);
    { std::ofstream(command, std::ios::binary | std::ios::trunc) << "damaged"; }
    ASSERT_EQ(Run({"--no-autoexec", "-c", "REM"}), 0);
    EXPECT_EQ(fs::last_write_time(kudir), old_time);
    EXPECT_EQ(fs::file_size(command), size);
}

// The viewer's BAT files do at the prompt what their lines say: the unused files of C:\DOCS are
// copied to the diskette, then deleted; the used one stays.
TEST_F(Kupc, TheViewersBatFilesRunAtThePrompt) {
    EXPECT_EQ(Run({"-c", "TYPE C:\\DOCS\\LETTER.TXT", "-c", "KUDIR", "-c", "C:\\KUCOPUN", "-c", "C:\\KUDELUN", "--keys",
                   "{Alt+O}{Ctrl+Backspace}c:\\docs{Esc}{Alt+A}{Alt+N}{Alt+A}{Alt+D}{Esc}Y"}),
              0)
        << err_.str();
    namespace fs = std::filesystem;
    std::string docs = data_ + "/demo/C/DOCS";
    EXPECT_TRUE(fs::exists(docs + "/LETTER.TXT"));
    EXPECT_FALSE(fs::exists(docs + "/NOTES.TXT"));
    EXPECT_FALSE(fs::exists(docs + "/REPORT.TXT"));
    EXPECT_TRUE(fs::exists(data_ + "/demo/A/NOTES.TXT"));
    EXPECT_TRUE(fs::exists(data_ + "/demo/A/REPORT.TXT"));
    EXPECT_FALSE(fs::exists(data_ + "/demo/A/LETTER.TXT"));
    EXPECT_NE(out_.str().find("del C:\\DOCS\\NOTES.TXT"), std::string::npos) << out_.str();
}

TEST_F(Kupc, PrinterOutputGoesToTheFileNamed) {
    std::string paper = data_ + "/paper.txt";
    EXPECT_EQ(Run({"--no-autoexec", "--printer", paper, "-c", "ECHO first>PRN", "-c", "COPY C:\\WORK\\TODO.TXT PRN"}),
              0);
    std::ifstream in(paper, std::ios::binary);
    std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "first\r\nClean up the hard disk: run KUDIR and see what is never used.\r\n");
    // Without --printer, the paper lies next to the demo disk's drives, made when first printed.
    EXPECT_EQ(Run({"--no-autoexec", "-c", "VER"}), 0);
    EXPECT_FALSE(std::filesystem::exists(data_ + "/demo/PRINTER.TXT"));
    EXPECT_EQ(Run({"--no-autoexec", "-c", "ECHO x>PRN"}), 0);
    EXPECT_TRUE(std::filesystem::exists(data_ + "/demo/PRINTER.TXT"));
}

// The demo disk's EDIT changes a file in its full screen and saves it, its FORMAT reports on a
// diskette and points to DEL, and refuses the fixed disk without a word of deleting it.
TEST_F(Kupc, TheDemoDisksEditAndFormatRun) {
    EXPECT_EQ(Run({"--no-autoexec", "-c", "C:\\DOS\\EDIT C:\\DOCS\\NOTES.TXT", "-c", "C:\\DOS\\FORMAT C:", "-c",
                   "IF ERRORLEVEL 4 ECHO refused", "-c", "C:\\DOS\\FORMAT A:", "--keys",
                   "{Ctrl+End}- call the bank{Enter}{Alt+F}s{Alt+F}x"}),
              0)
        << err_.str();
    std::string out = out_.str();
    EXPECT_NE(out.find("Drive A: has 1457664 bytes available.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("C:\\>C:\\DOS\\FORMAT C:\nFormat not supported on drive C:\n\nC:\\>IF ERRORLEVEL 4 ECHO refused\nrefused\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("DEL C:"), std::string::npos) << out;
    EXPECT_NE(out.find("use DEL A:*.*"), std::string::npos) << out;
    std::ifstream in(data_ + "/demo/C/DOCS/NOTES.TXT", std::ios::binary);
    std::string notes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(notes, "- back up the accounts\r\n- ask about the new hard disk\r\n- call the bank\r\n");
}

// Bad setups end before the PC starts: exit code 2 and one line each.
TEST_F(Kupc, SetupErrorsEndTheRunWithOneLine) {
    std::filesystem::create_directories(data_ + "/c");
    const std::vector<std::vector<std::string>> cases = {
        {"--printer", data_ + "/no/such/folder/paper.txt"},
        {"--printer", data_},
        {"--keys", "{Tick 2000000}"},
        {"--drive", "C=" + data_ + "/missing"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> run = {"--no-autoexec", "-c", "VER"};
        run.insert(run.end(), args.begin(), args.end());
        EXPECT_EQ(Run(run), 2) << args[1];
        std::string err = err_.str();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(out_.str().find("MS-DOS"), std::string::npos) << args[1];
    }
}

// A folder kupc may not read is refused before the PC starts. Root reads every folder, so the
// run is made by a child process that has given up root first.
TEST_F(Kupc, AFolderThatCannotBeReadIsRefusedWithOneLine) {
    std::string locked = data_ + "/locked";
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(data_, std::filesystem::perms::all);
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) _exit(120);
        int code = Run({"--drive", "C=" + locked, "-c", "VER"});
        std::string err = err_.str();
        if (write(pipe_fds[1], err.data(), err.size()) < 0) _exit(121);
        _exit(code);
    }
    close(pipe_fds[1]);
    std::string err;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << err;
    EXPECT_EQ(err, "kupc: drive C: the folder " + locked + " cannot be read\n");
}

// TYPE of a file with a terminal escape sequence: the host sees the PC's glyphs, not the codes.
TEST_F(Kupc, ControlCharactersReachTheHostAsGlyphs) {
    std::filesystem::create_directories(data_ + "/c");
    std::ofstream(data_ + "/c/EVIL.TXT", std::ios::binary) << "\x1B]0;owned\x07\x1B[2Jx\x01\r\n";
    EXPECT_EQ(Run({"--drive", "C=" + data_ + "/c", "-c", "TYPE EVIL.TXT"}), 0) << err_.str();
    std::string out = out_.str();
    EXPECT_EQ(out.find('\x1B'), std::string::npos) << out;
    EXPECT_NE(out.find("\u2190]0;owned\x07\u2190[2Jx\u263A\n"), std::string::npos) << out;
}

// How the standard output of a kupc process is set up in the child before kupc starts.
enum class Output { DevFull, Closed, PipeClosedByReader, File };

struct Finished {
    bool Exited = false;  // false: a signal ended it
    int Code = -1;
    std::string Out;  // what the reader got (a pipe) or the file holds
    std::string Err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

// Runs the kupc program with `args`. A pipe's reader closes it once it has read `enough`.
// `in_child` runs in the child just before kupc starts.
Finished RunKupcProcess(const std::vector<std::string>& args, Output output, const std::string& file,
                        const std::string& enough = "", void (*in_child)() = nullptr) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int out = -1;
        if (output == Output::DevFull) out = open("/dev/full", O_WRONLY);
        if (output == Output::PipeClosedByReader) out = out_pipe[1];
        if (output == Output::File) out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) dup2(out, 1);
        else close(1);
        dup2(err_pipe[1], 2);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (in_child) in_child();
        std::vector<char*> argv = {const_cast<char*>(KU_KUPC_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KU_KUPC_PATH, argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    Finished done;
    char buffer[256];
    for (ssize_t n; done.Out.find(enough) == std::string::npos && (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;)
        done.Out.append(buffer, size_t(n));
    close(out_pipe[0]);
    done.Err = ReadAll(err_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    done.Exited = WIFEXITED(status);
    done.Code = done.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
    if (output == Output::File) {
        std::ifstream in(file, std::ios::binary);
        done.Out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return done;
}

// The printer's file is made as large as a process of this test may make a file, so that any
// print to it fails ("File too large"); the signal of that limit is ignored, as kupc inherits.
constexpr rlim_t LargestFile = 8 << 20;
void LimitFileSize() {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {LargestFile, LargestFile};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Output that cannot be written ends a run that would go on for ever (LOOP.BAT echoes without
// end) at once: one line and exit code 96, and what was written before it is kept. A reader that
// closes the pipe ends it quietly with 141, and kupc is not killed by SIGPIPE.
TEST_F(Kupc, OutputThatCannotBeWrittenEndsTheRun) {
    std::string c = data_ + "/c";
    std::filesystem::create_directories(c);
    std::ofstream(c + "/LOOP.BAT", std::ios::binary) << ":LOOP\r\nECHO round\r\nGOTO LOOP\r\n";
    std::string paper = data_ + "/paper.txt";
    std::filesystem::resize_file((std::ofstream(paper), paper), LargestFile);
    std::vector<std::string> common = {"--headless", "--data-dir", data_, "--drive", "C=" + c, "--time-limit", "15",
                                       "--printer", paper, "-c", "ECHO first"};
    struct Case {
        const char* Name;
        Output Out;
        std::vector<std::string> Lines;
        int Code;
        std::string Err;
        void (*InChild)();
    };
    const Case cases[] = {
        {"/dev/full", Output::DevFull, {"LOOP"}, 96, "kupc: cannot write standard output: No space left on device\n"},
        {"closed", Output::Closed, {"LOOP"}, 96, "kupc: cannot write standard output: Bad file descriptor\n"},
        {"pipe", Output::PipeClosedByReader, {"LOOP"}, 141, ""},
        {"printer", Output::File, {"ECHO x>PRN", "LOOP"}, 96,
         "kupc: cannot write the printer's file " + paper + ": File too large\n", &LimitFileSize},
    };
    for (const Case& t : cases) {
        std::vector<std::string> args = common;
        for (const std::string& line : t.Lines) args.insert(args.end(), {"-c", line});
        Finished done = RunKupcProcess(args, t.Out, data_ + "/out.txt", "\nfirst\n", t.InChild);
        EXPECT_TRUE(done.Exited) << t.Name << ": ended by signal " << done.Code;
        EXPECT_EQ(done.Code, t.Code) << t.Name << ": " << done.Err;
        EXPECT_EQ(done.Err, t.Err) << t.Name;
        if (t.Out == Output::PipeClosedByReader || t.Out == Output::File) {
            EXPECT_NE(done.Out.find("\nfirst\n"), std::string::npos) << t.Name << ": " << done.Out;
        }
        if (t.Out == Output::File) {
            EXPECT_EQ(done.Out.find("round"), std::string::npos) << "the run went on";
        }
    }
    EXPECT_EQ(std::filesystem::file_size(paper), LargestFile);
}

// A terminal that stops taking writes (it hung up) ends an interactive run with one line.
class HungUpTerminal : public Terminal {
public:
    void Write(std::string_view) override { ++writes_; }
    int WriteError() const override { return writes_ > 0 ? EIO : 0; }
    std::string Read(int) override { return std::string(); }
    TerminalSize Size() override { return TerminalSize{}; }
    bool Resized() override { return false; }

private:
    int writes_ = 0;
};

TEST_F(Kupc, ATerminalThatCannotBeWrittenEndsTheRun) {
    std::filesystem::create_directories(data_ + "/c");
    OptionsResult parsed = ParseOptions({"--data-dir", data_, "--drive", "C=" + data_ + "/c", "--time-limit", "30"});
    ASSERT_TRUE(parsed.Ok()) << parsed.Error();
    HungUpTerminal terminal;
    EXPECT_EQ(RunKupc(parsed.Value(), out_, err_, &terminal), OutputFailed);
    EXPECT_EQ(err_.str(), "kupc: cannot write the terminal: Input/output error\n");
}

TEST(HostText, ControlCharactersAsGlyphs) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\x1B[31m", "\u2190[31m"},
        {std::string("\x00\x01\x1F\x7F", 4), " \u263A\u25BC\u2302"},
        {"a\tb\x07\x08" "c\n", "a\tb\x07\x08" "c\n"},  // DOS acts on these
    };
    for (const Case& c : cases) {
        HostText text;
        EXPECT_EQ(text.Convert(c.in) + text.Finish(), c.out) << c.out;
    }
}

TEST(HostText, Cp437AsUtf8AndCrLfAsLf) {
    HostText text;
    std::string out = text.Convert("a\r");
    out += text.Convert("\n\xC9\xCD\xBB\r\rb\n\rc");
    out += text.Finish();
    EXPECT_EQ(out, "a\n\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\rb\nc");
}

}  // namespace
}  // namespace ku::host
