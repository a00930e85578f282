#pragma once
// The test fixture of the whole package: a simulated PC with a fixed clock, programs registered
// by the test, scripted keys and ticks, and readers for the screen, standard output, the printer
// and the speaker.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "host/input/key_script.h"
#include "host/input/script_input.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/processes.h"
#include "platform/machine.h"
#include "platform/program_registry.h"

namespace ku::test {

struct TestPcOptions {
    pc::DateTime Start{1994, 3, 15, 10, 30, 0, 0};
    bool Mono = false;
    uint8_t DosMajor = 5;
    uint8_t DosMinor = 0;
    // The package's programs (KURES, KUDIR, KUINSTAL) as their real DOS executables, run on the
    // processor: a program file placed for one of them holds the .EXE that the DOS build made.
    bool RealModePackage = false;
};

// The two builds of the package a scenario runs on.
enum class Build { Native, RealMode };
TestPcOptions OptionsFor(Build build, TestPcOptions options = {});
// "Native" or "RealMode", for the names of parameterized tests.
std::string BuildName(const ::testing::TestParamInfo<Build>& info);
void PrintTo(Build build, std::ostream* out);
// What the real executable of package program `name` keeps once started: its PSP, load module
// and the extra paragraphs its MZ header asks for at least.
uint16_t RealImageParagraphs(const std::string& name);
// The folder of the package's real DOS executables.
std::string RealProgramFolder();
// The bytes of the real DOS executable of package program `name`, or nothing when `name` is not one.
std::optional<std::string> RealProgramBytes(const std::string& name);

// A drive of the test: a fresh temporary host folder, removed with the fixture.
struct TestDrive {
    bool Floppy = false;    // removable: can be given the "no diskette" fault
    bool ReadOnly = false;  // a read-only medium
    std::optional<uint64_t> SizeLimit;
    std::string Label;
};

// The screen as a {Screen} item saw it: the text, the attributes, the cursor and the video mode.
struct ScreenState {
    std::vector<std::string> Text;
    std::vector<std::vector<uint8_t>> Attributes;
    uint8_t Mode = 3;
    uint8_t CursorRow = 0;
    uint8_t CursorColumn = 0;
    uint16_t CursorShape = 0;  // start line in the high byte, end line in the low byte
    bool CursorHidden() const { return (CursorShape & 0x2000) != 0; }
};

class StringSink : public pc::TextSink {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

class TestPc {
public:
    explicit TestPc(TestPcOptions options = {});
    ~TestPc();
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;

    pc::ProgramRegistry& programs() { return programs_; }
    pc::Machine& machine();
    pc::Memory& memory() { return machine().memory; }
    pc::dos::Dos& dos() { return machine().dos(); }

    // Writes a program file that starts the registered program `name` at the DOS path `path`
    // ("C:\\TOOLS\\X.EXE"), mapping the drive and making the directories when needed. Under
    // RealModePackage a package program's file is its real executable.
    void AddProgramFile(const std::string& path, const std::string& name);
    // Chooses the build before the machine is made (a fixture's SetUp, before anything else).
    void UseBuild(Build build);
    Build build() const { return options_.RealModePackage ? Build::RealMode : Build::Native; }

    // Drives: `letter` mapped to a new temporary folder; its host path is returned.
    std::string MapDrive(char letter, const TestDrive& options = {});
    std::string HostFolder(char letter) const;
    // The faults of a mapped drive, to switch while programs run.
    pc::dos::DriveFaults& Faults(char letter);
    // Host files under a drive's folder by host-relative path ("SUB/file.txt"); directories on
    // the way are made.
    void WriteHostFile(char letter, const std::string& relative, const std::string& bytes);
    std::optional<std::string> ReadHostFile(char letter, const std::string& relative) const;

    // Runs `path` with command tail `tail` from DOS's own process, as a shell would. The result
    // is the return code of 4Dh (exit kind in the high byte) or, when exec failed, nothing.
    std::optional<uint16_t> Run(const std::string& path, const std::string& tail = "");
    pc::dos::DosError last_error() const { return last_error_; }

    // Input for programs that wait for the keyboard, handed over in order whenever one waits;
    // when it is spent the run ends with PowerOff(99), as kupc does.
    void Key(uint8_t ch, uint8_t scan = 0, uint8_t shift = 0) { input_.Add(pc::KeyEvent{ch, scan, shift}); }
    // Plain characters with the scan codes of a US keyboard.
    void Type(const std::string& text);
    void QueueTicks(int count) { input_.Add(ku::host::ScriptTicks{uint32_t(count)}); }
    // A key script (`dir{Enter}{Alt+F}{Tick 5}{Screen}`); throws std::invalid_argument with the
    // parser's message when it is not one. Each {Screen} adds a snapshot to Snapshots().
    void Keys(const std::string& script);
    const std::vector<std::vector<std::string>>& Snapshots() const { return snapshots_; }
    const std::vector<ScreenState>& States() const { return states_; }
    // Called at every {Screen} item as well, after the state is taken.
    void OnScreen(std::function<void()> hook) { on_screen_ = std::move(hook); }
    // Runs `action` right after the {Screen} item number `index` (from 0) is recorded, while the
    // program waits for its key: to change drive faults or memory in the middle of a run.
    void AtScreen(size_t index, std::function<void()> action) { at_screen_[index] = std::move(action); }
    ScreenState State();
    bool InputSpent() const { return input_.Empty(); }
    // Ticks now, as if the PC idled at the prompt.
    void Tick(int count = 1);

    std::vector<std::string> Screen() { return machine().bios().ScreenText(); }
    std::vector<std::vector<uint8_t>> ScreenAttributes() { return machine().bios().ScreenAttributes(); }
    const std::vector<pc::SpeakerEvent>& SpeakerLog() { return machine().bios().SpeakerLog(); }

    // What printer 0 printed, and its fault script.
    std::string Printer() const { return printer_.text; }
    void SetPrinterFaults(std::vector<pc::PrinterFault> faults) { machine().bios().printer().SetFaults(std::move(faults)); }
    void AddPrinterFault(const pc::PrinterFault& fault) { machine().bios().printer().AddFault(fault); }
    void ClearPrinterFault() { machine().bios().printer().ClearFault(); }
    std::string Stdout() const { return stdout_.text; }

    std::vector<pc::dos::BlockInfo> Chain();

private:
    TestPcOptions options_;
    pc::ProgramRegistry programs_;
    std::map<char, std::string> folders_;
    ku::host::ScriptInput input_;
    std::vector<std::vector<std::string>> snapshots_;
    std::vector<ScreenState> states_;
    std::function<void()> on_screen_;
    std::map<size_t, std::function<void()>> at_screen_;
    StringSink stdout_;
    StringSink printer_;
    std::optional<pc::Machine> machine_;
    pc::dos::DosError last_error_ = pc::dos::DosError::None;
};

// A scenario fixture run once on each build: `Fixture` asks build() in its SetUp, before its PC
// is made. Instantiate with BothBuildValues() and BuildName.
template <class Fixture>
class BothBuilds : public Fixture, public ::testing::WithParamInterface<Build> {
protected:
    Build build() const override { return GetParam(); }
};

// A scenario that makes its own PC, run once on each build.
class OnBothBuilds : public ::testing::TestWithParam<Build> {};

inline auto BothBuildValues() { return ::testing::Values(Build::Native, Build::RealMode); }

// A scenario fixture with a table of cases, each run on each build: instantiate with
// ::testing::Combine(cases, BothBuildValues()) and BuildAndCaseNames. Param() is the case.
template <class Fixture, class Case>
class BothBuildsWith : public Fixture, public ::testing::WithParamInterface<std::tuple<Case, Build>> {
protected:
    using Params = ::testing::WithParamInterface<std::tuple<Case, Build>>;
    Build build() const override { return std::get<1>(Params::GetParam()); }
    static const Case& Param() { return std::get<0>(Params::GetParam()); }
};

// Names "<case>_<build>": the case named by `case_names` (by its index without one), as the
// table alone would name it.
template <class Case, class Names>
auto BuildAndCaseNames(Names case_names) {
    return [case_names](const ::testing::TestParamInfo<std::tuple<Case, Build>>& info) {
        ::testing::TestParamInfo<Case> one(std::get<0>(info.param), info.index / 2);
        ::testing::TestParamInfo<Build> build(std::get<1>(info.param), info.index % 2);
        return std::string(case_names(one)) + "_" + BuildName(build);
    };
}
template <class Case>
auto BuildAndCaseNames() {
    return BuildAndCaseNames<Case>(
        [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });
}

}  // namespace ku::test
