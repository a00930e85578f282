// Programs that other toolchains made (tests/real_programs: nasm's .COM programs and MZ .EXE,
// bcc's C program with its own C library), run at the prompt of DOSBox and of kupc with the same
// files: what each printed (redirected into files, or the screen as SCRDUMP reads it back), the
// files they left, and what the resident monitor recorded of them. One DOSBox start and one kupc
// start run every step; the tests read what the steps left in the two drives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/resident_layout.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/dosbox/kupc_run.h"
#include "viewer/saved_record.h"

namespace ku::test {
namespace {

namespace fs = std::filesystem;

enum class LineOrder { AsPrinted, Sorted };

// Prompt lines that run some programs, the files their output went to, and lines that DOSBox's
// run must show among those files (so that the comparison stands on programs that work).
struct ProgramCase {
    const char* Name;
    std::vector<const char*> Steps;
    std::vector<const char*> Outputs;
    LineOrder Order;
    std::vector<const char*> DosBoxLines;
};

// The blank before a redirection stays in a program's tail in this COMMAND.COM, as in
// MS-DOS's (ECHO X > F writes "X "); DOSBox's shell drops it, so the cases with a tail put
// nothing between the tail and the sign.
// RUN.COM runs a program (4B00h) and prints its exit code and how it ended (4Dh), so every case
// also checks the exit code; between them the programs end in each of DOS's ways: 4Ch with a
// code, function 00h (FINDALL), INT 20h (FCB), INT 27h (STAY27) and 31h (OPENCNT).
const ProgramCase Cases[] = {
    {"FileHandles",
     {"run handles.com > HANDLES.OUT"},
     {"HANDLES.OUT"},
     LineOrder::AsPrinted,
     {"created, bytes written: 17", "size: 17", "read from 7: 10", "line one", "read at end: 0",
      "open after delete, error: 2", "done", "exit code 0, type 0"}},
    {"FileControlBlocks",
     {"run fcb.com > FCB.OUT"},
     {"FCB.OUT"},
     LineOrder::AsPrinted,
     {"size: 29", "read: 3", "first line of input", "write: 0", "open of a missing file: FF", "exit code 0, type 0"}},
    // DOS lists a folder in the order of its directory, which a host folder does not fix.
    {"FindFirstAndNext",
     {"run findall.com data\\*.* > FINDALL.OUT", "run findall.com data\\*.txt > FINDTXT.OUT",
      "run findall.com data\\*.xyz > FINDNONE.OUT"},
     {"FINDALL.OUT", "FINDTXT.OUT", "FINDNONE.OUT"},
     LineOrder::Sorted,
     {". 10", ".. 10", "SUB 10", "A.TXT 20 3", "B.DOC 20 6", "found 5", "found 1", "found 0"}},
    {"ExecOfAChild",
     {"run child.com  one TWO.TXT three>CHILD.OUT", "run child.com>CHILD0.OUT", "run absent.com > ABSENT.OUT"},
     {"CHILD.OUT", "CHILD0.OUT", "ABSENT.OUT"},
     LineOrder::AsPrinted,
     {"child tail [  one TWO.TXT three] length 19 fcb [ONE        ]", "exit code 42, type 0",
      "child tail [] length 0 fcb [           ]", "EXEC failed, error 2"}},
    // LOADRUN loads CHILD without running it (4B01h) and runs it itself, as a debugger does. Its
    // FCBs are empty: DOSBox copies none at that load, and CHILD prints the first one's name.
    {"LoadWithoutRunning",
     {"loadrun child.com  one TWO>LOADRUN.OUT"},
     {"LOADRUN.OUT"},
     LineOrder::AsPrinted,
     {"loaded, current PSP: the child's", "start at PSP+0000:0100",
      "child ended, exit code 42, type 0", "current PSP: the loader's", "child's memory given back: yes"}},
    {"MzExeWithRelocations",
     {"run mzdemo.exe hello  world>MZDEMO.OUT"},
     {"MZDEMO.OUT"},
     LineOrder::AsPrinted,
     {"MZ tail [ hello  world]", "stack segment as the header says", "far routine: 5", "exit code 5, type 0"}},
    {"BccCProgram",
     {"run ctool.com words.txt numbered.txt Extra ARGS > CTOOL.OUT", "run ctool.com missing.txt x.txt > CTOOLERR.OUT",
      "run ctool.com > CTOOLUSE.OUT"},
     {"CTOOL.OUT", "CTOOLERR.OUT", "CTOOLUSE.OUT"},
     LineOrder::AsPrinted,
     {"ctool: 4 arguments", "argv[3] = \"Extra\"", ">   2 10 beta gamma", ">   3  0 ", "> 4 lines",
      "NOSUCH.TXT: not there", "exit code 4, type 0", "cannot open missing.txt", "exit code 101, type 0",
      "ctool: 0 arguments", "exit code 100, type 0"}},
    {"BiosKeyboard",
     {"run keys.com > KEYS.OUT"},
     {"KEYS.OUT"},
     LineOrder::AsPrinted,
     {"waiting: 184F", "key: 184F O", "key: 256B k", "key: 1C0D", "key: 3B00", "shift flags: 00", "buffer empty"}},
    {"DirectVideoAndTeletype",
     {"run video.com > VIDEO.OUT", "scrdump > SCREEN.OUT"},
     {"VIDEO.OUT", "SCREEN.OUT"},
     LineOrder::AsPrinted,
     {"exit code 3, type 0", "          Written straight into video memory", "Teletype, line one",
      "and line two, then: ***", "  attributes: 07070707070707070707070707070707070707074F4F4F", "cursor was at 5,20"}},
    {"ResidentPrograms",
     {"openq > TSR0.OUT", "run opencnt.com > TSR1.OUT", "run opencnt.com > TSR2.OUT", "openq > TSR3.OUT",
      "run stay27.com > TSR4.OUT", "run stay27.com > TSR5.OUT", "openq > TSR6.OUT"},
     {"TSR0.OUT", "TSR1.OUT", "TSR2.OUT", "TSR3.OUT", "TSR4.OUT", "TSR5.OUT", "TSR6.OUT"},
     LineOrder::AsPrinted,
     {"OPENCNT is not resident", "OPENCNT resident", "exit code 0, type 3", "OPENCNT is resident already",
      "exit code 1, type 0", "opens seen: 3", "keyboard interrupts seen: 1", "INT 66h does not answer",
      "STAY27 resident", "STAY27 is resident already", "INT 66h answers, call 2"}},
};

// After the cases, with their residents still loaded: the monitor, some of the programs again,
// and the viewer saving what the monitor recorded into KuDir.SAV.
const char* const MonitorSteps[] = {
    "kures > KURES.OUT",      "run handles.com > MON1.OUT",
    "run fcb.com > MON2.OUT", "run ctool.com words.txt numbered.txt > MON3.OUT",
    "kudir @A @S @X Y",
};
// The programs whose file use is compared; what the two shells do themselves differs.
const char* const RecordedPrograms[] = {"RUN", "HANDLES", "FCB", "CTOOL"};

// Every program of the corpus, as the build makes them.
const char* const ProgramFiles[] = {"HANDLES.COM", "FCB.COM",    "FINDALL.COM", "RUN.COM",   "CHILD.COM",
                                    "OPENCNT.COM", "STAY27.COM", "OPENQ.COM",   "VIDEO.COM", "SCRDUMP.COM",
                                    "KEYS.COM",    "MZDEMO.EXE", "CTOOL.COM",   "LOADRUN.COM"};

// What both drives C: hold before the first step, beside the programs and the package's two.
const std::pair<const char*, const char*> InputFiles[] = {
    {"INPUT.TXT", "first line of input\r\nsecond\r\n"},
    {"WORDS.TXT", "alpha\r\nbeta gamma\r\n\r\nlast line\r\n"},
    {"DATA/A.TXT", "a\r\n"},
    {"DATA/B.DOC", "bbbb\r\n"},
    {"DATA/SUB/C.TXT", "c\r\n"},
};

// Test output names a case by its name.
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.Name; }

std::vector<std::string> Steps() {
    std::vector<std::string> steps;
    for (const ProgramCase& c : Cases) steps.insert(steps.end(), c.Steps.begin(), c.Steps.end());
    steps.insert(steps.end(), std::begin(MonitorSteps), std::end(MonitorSteps));
    return steps;
}

template <typename Pc>
void Prepare(Pc& pc) {
    for (const char* name : ProgramFiles)
        if (fs::exists(std::string(KU_REAL_PROGRAM_DIR) + "/" + name))
            pc.CopyIn(std::string(KU_REAL_PROGRAM_DIR) + "/" + name);
    pc.CopyIn(KU_DOS_PROGRAM_DIR "/KURES.EXE");
    pc.CopyIn(KU_DOS_PROGRAM_DIR "/KUDIR.EXE");
    for (const auto& [name, bytes] : InputFiles) pc.WriteFile(name, bytes);
}

// The two PCs after the same steps, run once for all the tests.
struct BothRuns {
    DosBoxRun dosbox{"real"};
    KupcRun kupc{"real", KU_KUPC_PATH};
    BothRuns() {
        Prepare(dosbox);
        Prepare(kupc);
        std::vector<std::string> steps = Steps();
        dosbox.Run(steps);
        kupc.Run(steps);
    }
};

BothRuns& Runs() {
    static BothRuns runs;
    return runs;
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

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A case's output files as lines, each file's in order or sorted; a missing file is one line
// that says so.
template <typename Pc>
std::vector<std::string> CaseLines(const Pc& pc, const ProgramCase& c) {
    std::vector<std::string> all;
    for (const char* name : c.Outputs) {
        std::optional<std::string> bytes = pc.ReadFile(name);
        if (!bytes) {
            all.push_back(std::string("(no ") + name + ")");
            continue;
        }
        std::vector<std::string> lines = Lines(*bytes);
        if (c.Order == LineOrder::Sorted) std::sort(lines.begin(), lines.end());
        all.insert(all.end(), lines.begin(), lines.end());
    }
    return all;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class RealPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(RealPrograms, DosBoxRunsThem) {
    ASSERT_TRUE(Runs().dosbox.Succeeded()) << Runs().dosbox.Failure();
    std::vector<std::string> lines = CaseLines(Runs().dosbox, GetParam());
    for (const char* expected : GetParam().DosBoxLines)
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
            << "no line \"" << expected << "\" in:\n"
            << Joined(lines);
}

TEST_P(RealPrograms, KupcPrintsWhatDosBoxPrints) {
    ASSERT_TRUE(Runs().dosbox.Succeeded()) << Runs().dosbox.Failure();
    ASSERT_TRUE(Runs().kupc.Succeeded()) << Runs().kupc.Failure();
    EXPECT_EQ(Joined(CaseLines(Runs().kupc, GetParam())), Joined(CaseLines(Runs().dosbox, GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealPrograms, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ProgramCase>& param) {
                             return std::string(param.param.Name);
                         });

TEST(RealProgramCorpus, EveryProgramWasBuilt) {
    for (const char* name : ProgramFiles)
        EXPECT_TRUE(fs::exists(std::string(KU_REAL_PROGRAM_DIR) + "/" + name))
            << name << " was not built: nasm and bcc (with elks-libc) make them; tools/install-deps.sh installs both";
}

// Whether the cases compare the file already.
bool IsCaseOutput(const std::string& name) {
    for (const ProgramCase& c : Cases)
        for (const char* output : c.Outputs)
            if (name == output) return true;
    return false;
}

// The call of CP/M programs, which DOSBox leaves out: CALL 5 with the function in CL reaches
// INT 21h, the PSP holds DOS's far call at 05h, and function 00h through it ends the program.
TEST(RealProgramCorpus, KupcTakesTheCallOfCpmPrograms) {
    KupcRun kupc("callfive", KU_KUPC_PATH);
    kupc.CopyIn(std::string(KU_REAL_PROGRAM_DIR) + "/RUN.COM");
    kupc.CopyIn(std::string(KU_REAL_PROGRAM_DIR) + "/CALLFIVE.COM");
    kupc.Run({"run callfive.com > CPM.OUT"});
    ASSERT_TRUE(kupc.Succeeded()) << kupc.Failure();
    EXPECT_EQ(kupc.ReadFile("CPM.OUT").value_or("(no CPM.OUT)"),
              "PSP 05h: 9A F0 FE 1D F0 \r\n"
              "* through CALL 5\r\n"
              "function 30h: AL 00, BX SI 1234 5678\r\n"
              "exit code 0, type 0\r\n")
        << kupc.Output();
}

// Every file of a drive by its upper-cased path, with its bytes, but for the cases' outputs and
// KuDir.SAV, which carries each PC's own clock and what each shell did itself (the monitor's
// tests compare it).
std::map<std::string, std::string> DriveFiles(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = Upper(fs::relative(entry.path(), root).string());
        if (entry.is_directory()) {
            files[name + "/"] = "";
        } else if (name != "KUDIR.SAV" && !IsCaseOutput(name)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

TEST(RealProgramCorpus, KupcLeavesTheFilesDosBoxLeaves) {
    ASSERT_TRUE(Runs().dosbox.Succeeded()) << Runs().dosbox.Failure();
    ASSERT_TRUE(Runs().kupc.Succeeded()) << Runs().kupc.Failure();
    std::map<std::string, std::string> dosbox = DriveFiles(Runs().dosbox.HostPath(""));
    std::map<std::string, std::string> kupc = DriveFiles(Runs().kupc.Drive());
    // The files the programs made, so that a comparison of two empty drives cannot pass.
    for (const char* made : {"KEPT.TXT", "FCBOUT.TXT", "NUMBERED.TXT", "KUDIR.CFG"})
        EXPECT_TRUE(dosbox.count(made)) << made << " not left in DOSBox";
    EXPECT_FALSE(dosbox.count("HANDLES.TMP") || dosbox.count("RENAMED.TMP")) << "HANDLES deletes its file";
    for (const auto& [name, bytes] : dosbox) {
        auto other = kupc.find(name);
        if (other == kupc.end())
            ADD_FAILURE() << name << " is in DOSBox's drive, not in kupc's";
        else
            EXPECT_EQ(other->second, bytes) << name;
    }
    for (const auto& [name, bytes] : kupc)
        EXPECT_TRUE(dosbox.count(name)) << name << " is in kupc's drive, not in DOSBox's";
    if (HasFailure()) std::cout << "kupc printed:\n" << Runs().kupc.Output();
}

// What the monitor recorded of the compared programs, from KuDir.SAV: per file and program, the
// usage count and the kinds of access. The time of the access is each PC's own.
using RecordKey = std::tuple<std::string, std::string>;
struct RecordUse {
    int Count;
    int Access;
    bool operator==(const RecordUse&) const = default;
};

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::map<RecordKey, RecordUse> RecordedUse(const std::optional<std::string>& saved) {
    std::map<RecordKey, RecordUse> use;
    for (const std::string& line : Lines(saved.value_or(""))) {
        if (!viewer::IsSavedRecord(line.data(), uint16_t(line.size()))) continue;
        char text[viewer::SavedRecordLongest + 1] = {};
        line.copy(text, sizeof text - 1);
        DirEntry entry;
        viewer::ParseSavedRecord(text, entry);
        std::string program = FieldText(entry.ProgramName, sizeof entry.ProgramName);
        if (std::find(std::begin(RecordedPrograms), std::end(RecordedPrograms), program) == std::end(RecordedPrograms))
            continue;
        std::string path = std::string(1, entry.Drive) + ":" + FieldText(entry.Directory, sizeof entry.Directory) +
                           FieldText(entry.FileName, sizeof entry.FileName) + "." +
                           FieldText(entry.Extension, sizeof entry.Extension);
        use[{path, program}] = RecordUse{uint16_t(entry.UsageCount), entry.AccessFlags};
    }
    return use;
}

std::string Describe(const std::map<RecordKey, RecordUse>& use) {
    std::ostringstream out;
    for (const auto& [key, u] : use)
        out << std::get<0>(key) << " by " << std::get<1>(key) << ": " << u.Count << " access " << u.Access << "\n";
    return out.str();
}

TEST(RealProgramCorpus, DosBoxMonitorRecordsTheirFiles) {
    ASSERT_TRUE(Runs().dosbox.Succeeded()) << Runs().dosbox.Failure();
    std::map<RecordKey, RecordUse> use = RecordedUse(Runs().dosbox.ReadFile("KUDIR.SAV"));
    // An open by handle, an open by FCB, the C library's fopen, and a load through EXEC.
    for (const RecordKey& key :
         {RecordKey{"C:\\KEPT.TXT", "HANDLES"}, RecordKey{"C:\\INPUT.TXT", "FCB"}, RecordKey{"C:\\WORDS.TXT", "CTOOL"},
          RecordKey{"C:\\NUMBERED.TXT", "CTOOL"}, RecordKey{"C:\\CTOOL.COM", "RUN"}})
        EXPECT_TRUE(use.count(key)) << std::get<0>(key) << " by " << std::get<1>(key) << " not in:\n" << Describe(use);
}

TEST(RealProgramCorpus, KupcMonitorRecordsWhatDosBoxsRecords) {
    ASSERT_TRUE(Runs().dosbox.Succeeded()) << Runs().dosbox.Failure();
    ASSERT_TRUE(Runs().kupc.Succeeded()) << Runs().kupc.Failure();
    std::map<RecordKey, RecordUse> dosbox = RecordedUse(Runs().dosbox.ReadFile("KUDIR.SAV"));
    std::map<RecordKey, RecordUse> kupc = RecordedUse(Runs().kupc.ReadFile("KUDIR.SAV"));
    ASSERT_FALSE(dosbox.empty());
    EXPECT_EQ(Describe(kupc), Describe(dosbox));
}

}  // namespace
}  // namespace ku::test
