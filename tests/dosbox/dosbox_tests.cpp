// KURES.EXE as a real DOS program under DOSBox: it loads, refuses a second copy, records the
// file use of FILEUSE.EXE (our own tool: DOSBox's shell does TYPE and COPY without INT 21h), and
// goes at its hot key; KUDIR.EXE with pre-typed keys saves the directory, writes the BAT files and
// its configuration; KUINSTAL.EXE installs the package from the diskette image in drive A: onto
// C:; and
// the same files in the simulated PC record the same table and write and install the same files.
// One DOSBox start runs every step, since each start costs most of a second; the tests read what
// the steps left in the mounted folders.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/resident_layout.h"
#include "installer/installer.h"
#include "monitor/monitor.h"
#include "platform/program_registry.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/dosbox/file_use.h"
#include "tests/monitor/monitor_support.h"
#include "tests/support/test_pc.h"
#include "viewer/saved_record.h"
#include "viewer/viewer.h"

namespace ku::test {
namespace {

// The file use that the monitor records, as FILEUSE command tails: what both targets run between
// the monitor's load and the dump of its table.
const char* const RecordedUse[] = {
    "R DATA\\OLD.TXT + C DATA\\NEW.TXT + W DATA\\NEW.TXT + B C:\\DATA\\NEW.TXT + N DATA\\FRESH.TXT "
    "+ X DATA\\EXT.TXT",
    "G DATA + R OLD.TXT + E C:\\FILEUSE.EXE R ..\\KURES.EXE + F OLD.TXT + Q C:FCB.TXT + O OLD.TXT + G \\",
    "D TABLE.BIN",
};

// The viewer's runs after the recorded use, with the monitor still loaded: a file of the
// comparison folder used, then KUDIR with pre-typed keys (an argument "@L" is Alt+L; "Y" answers
// a question). The first saves KuDir.SAV, the second writes the three BAT files, the third clears
// the monitor's table and loads KuDir.SAV back into it, which FILEUSE then dumps; each exit
// writes KuDir.CFG.
struct ProgramRun {
    const char* Program;
    const char* Tail;
};
const ProgramRun ViewerUse[] = {
    {"FILEUSE", "R SPARE\\USED.TXT"},
    {"KUDIR", "@A @S @X Y"},
    {"KUDIR", "@A @U @A @N @A @D @X Y"},
    {"KUDIR", "@A @C Y @A @L Y @X Y"},
    {"FILEUSE", "D LOADED.BIN"},
};

// A run of the viewer for its stack's deepest use: a sort, and a BAT file that exists already
// (the overwrite question answered No), so that it writes none of the files compared above.
const char* const ViewerStackUse = "@F @N @A @N N @X Y";

// What both PCs hold before the first step: a configuration that names a comparison folder and
// the target drive and leaves the rest to the defaults, and that folder, with a file that is used
// and two that are not.
const std::pair<const char*, const char*> ViewerFiles[] = {
    {"KUDIR.CFG", "Version  1.02\r\nC:\\SPARE\r\nb\r\n"},
    {"SPARE/USED.TXT", "used\r\n"},
    {"SPARE/IDLE.TXT", "idle\r\n"},
    {"SPARE/NOTES.DOC", "notes\r\n"},
};

// The files the viewer's runs write, as both PCs name them on the host.
const char* const ViewerOutputs[] = {"KUDIR.SAV", "KUDIR.CFG", "KUCOPUS.BAT", "KUCOPUN.BAT", "KUDELUN.BAT"};

// The monitor loaded by FILEUSE with a table of 10 records and the interrupt codes in place of
// the program names, then file use and a dump of its table.
const char* const OptionUse =
    "E C:\\KURES.EXE I 10 + R DATA\\OLD.TXT + C DATA\\OPTIONS.TXT + Q FCB.TXT + D OPTIONS.BIN";

// KUINSTAL.EXE with pre-typed keys, started from the root of the diskette in drive A: (its source
// drive): S opens the start menu, Alt+S installs into the suggested c:\Ku, X goes on after the
// end message, and Alt+X with Y quits. Its standard output is the title line at the exit.
const char* const InstallerTail = "S @S X @X Y";
constexpr char InstallerTitle[] = " KuInstal(tm)  Installation of the KuRes(tm)/KuDir(tm) package    Version 1.02  ";

// Every step of the DOSBox scenario, in order. The first FILEUSE loads the monitor as its own
// child, so that nothing but free memory follows the monitor when the hot key is pressed; the
// last presses it while FILEUSE itself runs after the monitor, which must refuse.
std::vector<std::string> Scenario() {
    std::vector<std::string> steps = {
        // EDIT first, before the monitor is there to record it.
        "edit /? > EDITHELP.TXT",
        "fileuse M FREE0.TXT",
        std::string("fileuse ") + OptionUse + " + K + D GONE.BIN + M FREE1.TXT > HOTKEY.TXT",
        "kures > LOAD1.TXT",
        "if errorlevel 1 echo refused >> LOAD1.TXT",
        "echo appended >> LOAD1.TXT",
        "kures > LOAD2.TXT",
        "if errorlevel 1 echo refused >> LOAD2.TXT",
    };
    for (const char* use : RecordedUse) steps.push_back(std::string("fileuse ") + use);
    for (const ProgramRun& run : ViewerUse) steps.push_back(std::string(run.Program) + " " + run.Tail);
    steps.push_back("regcheck > REGS.TXT");
    steps.push_back("fileuse S STACK.TXT");
    steps.push_back(std::string("fileuse T KUSTACK.TXT C:\\KUDIR.EXE ") + ViewerStackUse);
    steps.push_back("fileuse K + D STILL.BIN > HOTKEY2.TXT");
    // The installer last, with the monitor still loaded: from the diskette in A: onto C:.
    steps.push_back("a:");
    steps.push_back(std::string("kuinstal ") + InstallerTail + " > C:\\INSTAL.TXT");
    steps.push_back("c:");
    return steps;
}

// The diskette with the real executables, copied into `folder` with its dates.
void CopyDiskette(const std::string& folder) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(KU_DOS_DISKETTE_DIR)) {
        fs::path to = fs::path(folder) / entry.path().filename();
        fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
        fs::last_write_time(to, fs::last_write_time(entry.path()));
    }
}

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Upper(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

// A file of the diskette by its DOS name, in whatever case the host folder spells it.
std::optional<std::string> DisketteFile(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(KU_DOS_DISKETTE_DIR))
        if (Upper(entry.path().filename().string()) == Upper(name)) return ReadHost(entry.path().string());
    return std::nullopt;
}

class DosBoxPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new DosBoxRun("kures");
        run_->CopyIn(KU_DOS_PROGRAM_DIR "/KURES.EXE");
        run_->CopyIn(KU_DOS_PROGRAM_DIR "/KUDIR.EXE");
        run_->CopyIn(KU_DOS_PROGRAM_DIR "/EDIT.EXE");
        run_->CopyIn(KU_DOS_TEST_PROGRAM_DIR "/FILEUSE.EXE");
        run_->CopyIn(KU_DOS_TEST_PROGRAM_DIR "/REGCHECK.EXE");
        run_->WriteFile("DATA/OLD.TXT", "old\r\n");
        for (const auto& [name, bytes] : ViewerFiles) run_->WriteFile(name, bytes);
        run_->MountImage('A', KU_DISKETTE_IMAGE);
        std::vector<std::string> steps = Scenario();
        auto start = std::chrono::steady_clock::now();
        run_->Run(steps);
        auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "DOSBox ran " << steps.size() << " steps in " << took << " s\n";
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(run_->Succeeded()) << run_->Failure(); }

    static std::optional<std::string> File(const std::string& name) { return run_->ReadFile(name); }

    static inline DosBoxRun* run_ = nullptr;
};

// A built DOS executable: the package's or a test program.
std::string HostFile(const std::string& name) {
    bool package = name == "KURES.EXE" || name == "KUDIR.EXE" || name == "KUINSTAL.EXE";
    std::string dir = package ? KU_DOS_PROGRAM_DIR : KU_DOS_TEST_PROGRAM_DIR;
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr char Title[] = "KuRes 1.02 - resident file usage monitor\n\r";

struct Table {
    ResidentHeader Header{};
    std::vector<DirEntry> Entries;
};

Table ParseDump(const std::string& bytes) {
    Table t;
    if (bytes.size() < sizeof(ResidentHeader)) return t;
    std::memcpy(&t.Header, bytes.data(), sizeof t.Header);
    for (size_t at = sizeof(ResidentHeader); at + sizeof(DirEntry) <= bytes.size(); at += sizeof(DirEntry)) {
        DirEntry e;
        std::memcpy(&e, bytes.data() + at, sizeof e);
        t.Entries.push_back(e);
    }
    return t;
}

std::string Field(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

std::string PathOf(const DirEntry& e) {
    char path[EntryPathRoom];
    FormatEntryPath(e, path);
    return path;
}

TEST_F(DosBoxPrograms, LoadsOnceAndRefusesASecondCopy) {
    // The monitor stays resident with its redirected output closed: a later append follows it.
    EXPECT_EQ(File("LOAD1.TXT"), std::string(Title) + "KuRes successfully loaded\n\rappended\r\n");
    std::string second = File("LOAD2.TXT").value_or("");
    EXPECT_EQ(second.substr(0, std::strlen(Title)), Title);
    EXPECT_NE(second.find("KuRes already loaded.  No changes made.  Bye....\n\rrefused"), std::string::npos) << second;
}

// The editor's own code, built for real mode, runs under DOSBox and answers /?.
TEST_F(DosBoxPrograms, TheEditorRunsAsARealDosProgram) {
    EXPECT_NE(File("EDITHELP.TXT").value_or("").find("EDIT [[drive:][path]filename] [/B]\r\n"), std::string::npos);
}

// REGCHECK raises a call that the monitor passes on and one that it answers, with known values in
// every register, 32-bit halves and FS and GS included, and names those that came back changed;
// it also says so when its global constructor has not run before Main.
TEST_F(DosBoxPrograms, ItsEntriesGiveBackEveryRegister) { EXPECT_EQ(File("REGS.TXT"), "ok\r\n"); }

// The program that made an access is found through its environment. DOSBox's own shell has no
// program path after its environment strings, so what it starts is recorded with an empty
// ProgramName.
TEST_F(DosBoxPrograms, RecordsTheOpensCreatesAndLoadsOfPrograms) {
    Table table = ParseDump(File("TABLE.BIN").value_or(""));
    EXPECT_EQ(Field(table.Header.Signature, 8), "KuRes00");
    EXPECT_EQ(table.Header.Capacity, resident::DefaultCapacity);
    EXPECT_EQ(table.Header.MonitorBusy, 0);
    ASSERT_EQ(table.Header.EntryCount, table.Entries.size());

    struct Row {
        uint8_t flags;
        uint16_t count;
        std::string program;
        std::string path;
    };
    using namespace access;
    const Row expected[] = {
        {Execute | Read, 2, "FILEUSE", "C:\\KURES.EXE"},  // the second copy, then opened by the child
        {Execute, 4, "", "C:\\FILEUSE.EXE"},             // three runs by the shell, one by FILEUSE
        // Opened twice to read, then with an FCB, then loaded as an overlay.
        {Read | Write | Overlay, 4, "FILEUSE", "C:\\DATA\\OLD.TXT"},
        {Read | Write, 3, "FILEUSE", "C:\\DATA\\NEW.TXT"},  // create, open to write, open for both
        {Read | Write, 1, "FILEUSE", "C:\\DATA\\FRESH.TXT"},
        {Read, 1, "FILEUSE", "C:\\DATA\\EXT.TXT"},
        {Read | Write, 1, "FILEUSE", "C:\\DATA\\FCB.TXT"},  // an FCB's name is in the current directory
        {Read | Write, 1, "FILEUSE", "C:\\TABLE.BIN"},       // the dump's own file, made before it reads
    };
    std::string all;
    for (const DirEntry& e : table.Entries) all += Describe(e) + "\n";
    ASSERT_EQ(table.Entries.size(), std::size(expected)) << all;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DirEntry& e = table.Entries[i];
        const Row& row = expected[i];
        SCOPED_TRACE("entry " + std::to_string(i) + " " + PathOf(e));
        EXPECT_EQ(PathOf(e), row.path);
        EXPECT_EQ(e.AccessFlags, row.flags);
        EXPECT_EQ(e.UsageCount, row.count);
        EXPECT_EQ(Field(e.ProgramName, 8), row.program);
        EXPECT_TRUE(e.AccessMonth >= 1 && e.AccessMonth <= 12 && e.AccessDay >= 1 && e.AccessDay <= 31);
        EXPECT_TRUE(e.AccessHour <= 23 && e.AccessMinute <= 59);
    }
}

// The key itself cannot be pressed in a headless DOSBox: FILEUSE sets the three keys' bits in
// the BIOS shift flags and raises INT 09h, which runs the monitor's keyboard handler before the
// BIOS's; the removal then comes at a timer tick.
TEST_F(DosBoxPrograms, HotKeyRemovesAMonitorWithNothingAfterIt) {
    EXPECT_EQ(File("HOTKEY.TXT"), std::string(Title) + "KuRes successfully loaded\n\r");
    EXPECT_EQ(File("GONE.BIN"), "") << "the monitor still answers the probe";
    // The table, the program block and the environment are all given back.
    ASSERT_TRUE(File("FREE0.TXT").has_value());
    EXPECT_NE(File("FREE0.TXT"), "");
    EXPECT_EQ(File("FREE1.TXT"), File("FREE0.TXT"));
}

// "I" stores the interrupt code text where the program name goes; a number sizes the table.
TEST_F(DosBoxPrograms, OptionsGiveInterruptCodesAndASmallTable) {
    Table table = ParseDump(File("OPTIONS.BIN").value_or(""));
    EXPECT_EQ(table.Header.Capacity, 10);
    EXPECT_EQ(table.Header.DiagnosticMode, 1);
    ASSERT_EQ(table.Header.EntryCount, table.Entries.size());
    struct Row {
        uint8_t flags;
        uint16_t count;
        std::string code;
        std::string path;
    };
    using namespace access;
    const Row expected[] = {
        {Read, 1, "213D  ", "C:\\DATA\\OLD.TXT"},
        {Read | Write, 1, "213C  ", "C:\\DATA\\OPTIONS.TXT"},
        {Read | Write, 1, "2116  ", "C:\\FCB.TXT"},
        {Read | Write, 1, "213C  ", "C:\\OPTIONS.BIN"},
    };
    ASSERT_EQ(table.Entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(PathOf(table.Entries[i]), expected[i].path);
        EXPECT_EQ(table.Entries[i].AccessFlags, expected[i].flags);
        EXPECT_EQ(table.Entries[i].UsageCount, expected[i].count);
        EXPECT_EQ(Field(table.Entries[i].ProgramName, 8), expected[i].code);
    }
}

// The resident handlers run on the monitor's own stack, which recordings have used by now; the
// deepest use must leave room for an interrupt that comes on top of a recording.
TEST_F(DosBoxPrograms, RecordingsLeaveRoomOnTheMonitorsStack) {
    std::istringstream words(File("STACK.TXT").value_or(""));
    unsigned used = 0, size = 0;
    ASSERT_TRUE(words >> used >> size) << "no stack use measured";
    std::cout << "KuRes's stack: " << used << " of " << size << " bytes used\n";
    EXPECT_GT(used, 0u);
    EXPECT_LE(used + 512, size);
}

// The viewer runs on the stack of its data segment, which holds every C++ frame in real mode.
TEST_F(DosBoxPrograms, TheViewerLeavesRoomOnItsStack) {
    std::istringstream words(File("KUSTACK.TXT").value_or(""));
    unsigned used = 0, size = 0;
    ASSERT_TRUE(words >> used >> size) << "no stack use measured";
    std::cout << "KuDir's stack: " << used << " of " << size << " bytes used\n";
    EXPECT_GT(used, 0u);
    EXPECT_LE(used + 1024, size);
}

TEST_F(DosBoxPrograms, HotKeyIsRefusedWhileAProgramRunsAfterTheMonitor) {
    EXPECT_EQ(File("HOTKEY2.TXT"), "");
    Table table = ParseDump(File("STILL.BIN").value_or(""));
    EXPECT_EQ(Field(table.Header.Signature, 8), "KuRes00");
}

// A simulated PC with the same KURES.EXE, KUDIR.EXE and FILEUSE.EXE files on its drive C:, which
// kupc's loader runs as the registered programs, and the same files to use.
class SimulatedPc {
public:
    SimulatedPc() {
        pc_.programs().Register<monitor::Monitor>("KURES", monitor::MonitorLayout);
        pc_.programs().Register<viewer::Viewer>("KUDIR", viewer::ViewerLayout);
        pc_.programs().Register<FileUse>("FILEUSE", FileUseLayout);
        pc_.MapDrive('C');
        for (const char* name : {"KURES.EXE", "KUDIR.EXE", "FILEUSE.EXE"}) pc_.WriteHostFile('C', name, HostFile(name));
        pc_.WriteHostFile('C', "DATA/OLD.TXT", "old\r\n");
        for (const auto& [name, bytes] : ViewerFiles) pc_.WriteHostFile('C', name, bytes);
        pc_.dos().files().drives().SetDefault(2);  // C:, as in DOSBox after its "c:"
    }
    std::optional<uint16_t> Run(const std::string& path, const std::string& tail = "") { return pc_.Run(path, tail); }
    std::optional<std::string> File(const std::string& name) const { return pc_.ReadHostFile('C', name); }

private:
    TestPc pc_;
};

// Compares two dumps of the monitor byte for byte, except where the two PCs legitimately
// differ: the segment DOS gave the table (it depends on what each DOS keeps in memory below it)
// and the time stamps (each PC has its own clock).
void ExpectSameDump(std::string real, std::string simulated) {
    ASSERT_EQ(real.size(), simulated.size());
    ASSERT_GE(real.size(), sizeof(ResidentHeader));
    for (std::string* dump : {&real, &simulated}) {
        dump->replace(offsetof(ResidentHeader, TablePointer), sizeof(pc::LeFar), sizeof(pc::LeFar), '\0');
        for (size_t at = sizeof(ResidentHeader); at + sizeof(DirEntry) <= dump->size(); at += sizeof(DirEntry))
            dump->replace(at + offsetof(DirEntry, AccessMonth), 4, 4, '\0');
    }
    EXPECT_EQ(real.substr(0, sizeof(ResidentHeader)), simulated.substr(0, sizeof(ResidentHeader)));
    Table a = ParseDump(real);
    Table b = ParseDump(simulated);
    for (size_t i = 0; i < a.Entries.size() && i < b.Entries.size(); ++i)
        EXPECT_EQ(Describe(a.Entries[i]), Describe(b.Entries[i])) << "entry " << i;
    EXPECT_EQ(real, simulated);
}

TEST_F(DosBoxPrograms, TheSimulatedPcRecordsTheSameTable) {
    SimulatedPc sim;
    ASSERT_EQ(sim.Run("C:\\KURES.EXE"), 0x0300) << "stays resident";
    ASSERT_EQ(sim.Run("C:\\KURES.EXE"), 1) << "a second copy refuses";
    for (const char* use : RecordedUse) ASSERT_EQ(sim.Run("C:\\FILEUSE.EXE", use), 0) << use;
    ExpectSameDump(File("TABLE.BIN").value_or(""), sim.File("TABLE.BIN").value_or(""));
}

std::vector<std::string> Lines(const std::string& bytes);

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The configuration's folder and drive are what the BAT files work with, and the exit writes the
// whole configuration back, the defaults filled in.
TEST_F(DosBoxPrograms, TheViewerWritesItsFilesFromPreTypedKeys) {
    std::vector<std::string> config = Lines(File("KUDIR.CFG").value_or(""));
    ASSERT_EQ(config.size(), 17u);
    EXPECT_EQ(config[1], "C:\\SPARE");
    EXPECT_EQ(config[2], "b");
    EXPECT_EQ(config[13], "KuCopUs.BAT");
    EXPECT_EQ(config[16], "1");

    std::vector<std::string> used = Lines(File("KUCOPUS.BAT").value_or(""));
    EXPECT_NE(std::find(used.begin(), used.end(), "copy C:\\SPARE\\USED.TXT b:"), used.end());
    EXPECT_NE(std::find(used.begin(), used.end(), "copy C:\\KUDIR.SAV b:"), used.end());
    EXPECT_EQ(Sorted(Lines(File("KUCOPUN.BAT").value_or(""))),
              (std::vector<std::string>{"copy C:\\SPARE\\IDLE.TXT b:", "copy C:\\SPARE\\NOTES.DOC b:"}));
    EXPECT_EQ(Sorted(Lines(File("KUDELUN.BAT").value_or(""))),
              (std::vector<std::string>{"del C:\\SPARE\\IDLE.TXT", "del C:\\SPARE\\NOTES.DOC"}));

    // One record for each entry of the table the first run found, numbered from 1.
    std::vector<std::string> saved = Lines(File("KUDIR.SAV").value_or(""));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front().substr(0, 10), " 1.02   1 ");
    EXPECT_EQ(saved.back().substr(0, 5), " 1.02");
    auto used_record = [](const std::string& record) {
        return record.substr(23, 8) == "FILEUSE " && record.ends_with("C \\SPARE\\ USED TXT");
    };
    EXPECT_NE(std::find_if(saved.begin(), saved.end(), used_record), saved.end()) << File("KUDIR.SAV").value_or("");

    // Cleared and loaded back, the records are the monitor's table again, in their order, before
    // what the monitor recorded after the load.
    Table loaded = ParseDump(File("LOADED.BIN").value_or(""));
    ASSERT_GE(loaded.Entries.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        char line[viewer::SavedRecordLongest + 1] = {};
        saved[i].copy(line, sizeof line - 1);
        DirEntry record;
        viewer::ParseSavedRecord(line, record);
        EXPECT_EQ(PathOf(loaded.Entries[i]), PathOf(record))
            << "record " << i << ": " << saved[i];
    }
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The columns of a KuDir.SAV record that hold the month, day, hour and minute of the access.
constexpr size_t SavedTimeColumn = 32;
constexpr size_t SavedTimeWidth = 11;

// The files KUDIR.EXE wrote in DOSBox and those the simulated viewer writes after the same runs
// on the same files, byte for byte except the time stamps of KuDir.SAV's records (each PC has its
// own clock). The BAT files of unused files list a folder's files in the order DOS lists them,
// which both give by name.
TEST_F(DosBoxPrograms, TheSimulatedViewerWritesTheSameFiles) {
    SimulatedPc sim;
    ASSERT_EQ(sim.Run("C:\\KURES.EXE"), 0x0300);
    ASSERT_EQ(sim.Run("C:\\KURES.EXE"), 1);
    for (const char* use : RecordedUse) ASSERT_EQ(sim.Run("C:\\FILEUSE.EXE", use), 0) << use;
    for (const ProgramRun& run : ViewerUse)
        ASSERT_EQ(sim.Run(std::string("C:\\") + run.Program + ".EXE", run.Tail), 0) << run.Program << " " << run.Tail;

    for (const char* name : ViewerOutputs) {
        SCOPED_TRACE(name);
        std::optional<std::string> real = File(name);
        std::optional<std::string> simulated = sim.File(name);
        ASSERT_TRUE(real.has_value()) << "not written in DOSBox";
        ASSERT_TRUE(simulated.has_value()) << "not written in the simulated PC";
        std::vector<std::string> real_lines = Lines(*real);
        std::vector<std::string> simulated_lines = Lines(*simulated);
        if (std::string(name) == "KUDIR.SAV") {
            for (auto* lines : {&real_lines, &simulated_lines})
                for (std::string& line : *lines)
                    if (line.size() >= SavedTimeColumn + SavedTimeWidth) line.replace(SavedTimeColumn, SavedTimeWidth, SavedTimeWidth, '.');
        }
        EXPECT_EQ(real_lines, simulated_lines);
        EXPECT_EQ(real->size(), simulated->size());
    }
    ExpectSameDump(File("LOADED.BIN").value_or(""), sim.File("LOADED.BIN").value_or(""));
}

TEST_F(DosBoxPrograms, TheSimulatedPcRecordsTheSameWithOptions) {
    SimulatedPc sim;
    ASSERT_EQ(sim.Run("C:\\FILEUSE.EXE", OptionUse), 0);
    ExpectSameDump(File("OPTIONS.BIN").value_or(""), sim.File("OPTIONS.BIN").value_or(""));
}

// The nine files KUINSTAL.EXE installed in DOSBox from the diskette image into C:\KU, each as it
// is on the diskette, and nothing else.
TEST_F(DosBoxPrograms, TheInstallerCopiesTheNineFilesFromTheDiskette) {
    EXPECT_EQ(File("INSTAL.TXT"), "\r\n" + std::string(InstallerTitle) + "\r\n");
    for (const char* name : installer::PackageFiles) {
        SCOPED_TRACE(name);
        std::optional<std::string> installed = File("KU/" + Upper(name));
        ASSERT_TRUE(installed.has_value()) << "not installed";
        std::optional<std::string> original = DisketteFile(name);
        ASSERT_TRUE(original.has_value()) << "not on the diskette";
        EXPECT_EQ(*installed, *original);
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(run_->HostPath("KU"))) files += entry.is_regular_file();
    EXPECT_EQ(files, std::size(installer::PackageFiles));
}

// The same installation in the simulated PC, from the same diskette and with the same keys,
// gives the same nine files. The two differ in the files' dates only: the simulated DOS gives
// each installed file the diskette's date and time, as the installer asks, while DOSBox's
// mounted folders keep the host's time of the write.
TEST_F(DosBoxPrograms, TheSimulatedInstallerInstallsTheSameFiles) {
    TestPc pc;
    pc.programs().Register<installer::Installer>("KUINSTAL", installer::InstallerLayout);
    CopyDiskette(pc.MapDrive('A', TestDrive{.Floppy = true}));
    pc.MapDrive('C');
    pc.dos().files().drives().SetDefault(0);
    ASSERT_EQ(pc.Run("A:\\KUINSTAL.EXE", InstallerTail), 0);
    for (const char* name : installer::PackageFiles) {
        SCOPED_TRACE(name);
        std::optional<std::string> simulated = pc.ReadHostFile('C', "KU/" + Upper(name));
        ASSERT_TRUE(simulated.has_value()) << "not installed in the simulated PC";
        EXPECT_EQ(simulated, File("KU/" + Upper(name)));
        struct stat st {};
        ASSERT_EQ(stat((pc.HostFolder('C') + "/KU/" + Upper(name)).c_str(), &st), 0);
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        EXPECT_EQ(tm.tm_year + 1900, 1994);
        EXPECT_EQ(tm.tm_mon * 100 + tm.tm_mday, 501);  // 1 June
        EXPECT_EQ(tm.tm_hour * 60 + tm.tm_min, 62);    // 1:02
    }
}

TEST(DosExecutables, KupcsLoaderKnowsThemAsThePackagesPrograms) {
    for (const char* name : {"KURES", "KUDIR", "KUINSTAL"}) {
        std::string bytes = HostFile(std::string(name) + ".EXE");
        ASSERT_EQ(bytes.substr(0, 2), "MZ") << name;
        EXPECT_EQ(pc::ProgramRegistry::NameInFile(bytes), name);
    }
}

}  // namespace
}  // namespace ku::test
