#pragma once
// The test fixture of the whole package: a simulated PC with a fixed clock, programs registered
// by the test, scripted keys and ticks, and readers for the screen, standard output, the printer
// and the speaker.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/bios/key_script.h"
#include "platform/bios/script_input.h"
#include "platform/dos/dos.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/processes.h"
#include "platform/machine.h"
#include "platform/programs.h"

namespace ku::test {

struct TestPcOptions {
    pc::DateTime Start{1994, 3, 15, 10, 30, 0, 0};
    bool Mono = false;
    uint8_t DosMajor = 5;
    uint8_t DosMinor = 0;
};

// Program files kept in the test, by canonical DOS path; a stand-in for the drives in tests that
// do not need files.
class MemoryProgramFiles : public pc::dos::ProgramFiles {
public:
    void Add(const std::string& path, const std::string& bytes) { files_[path] = bytes; }
    std::optional<Found> ReadProgramFile(const std::string& dos_path, pc::dos::DosError& error) override;

private:
    std::map<std::string, std::string> files_;
};

class StringSink : public pc::TextSink {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

class TestPc {
public:
    explicit TestPc(TestPcOptions options = {});

    pc::ProgramRegistry& programs() { return programs_; }
    pc::Machine& machine();
    pc::Memory& memory() { return machine().memory; }
    pc::dos::Dos& dos() { return machine().dos(); }

    // Puts a program file on the in-memory drive that starts the registered program `name`.
    void AddProgramFile(const std::string& path, const std::string& name);

    // Runs `path` with command tail `tail` from DOS's own process, as a shell would. The result
    // is the return code of 4Dh (exit kind in the high byte) or, when exec failed, nothing.
    std::optional<uint16_t> Run(const std::string& path, const std::string& tail = "");
    pc::dos::DosError last_error() const { return last_error_; }

    // Input for programs that wait for the keyboard, handed over in order whenever one waits;
    // when it is spent the run ends with PowerOff(99), as kupc does.
    void Key(uint8_t ch, uint8_t scan = 0, uint8_t shift = 0) { input_.Add(pc::KeyEvent{ch, scan, shift}); }
    // Plain characters with the scan codes of a US keyboard.
    void Type(const std::string& text);
    void QueueTicks(int count) { input_.Add(pc::ScriptTicks{uint32_t(count)}); }
    // A key script (`dir{Enter}{Alt+F}{Tick 5}{Screen}`); throws std::invalid_argument with the
    // parser's message when it is not one. Each {Screen} adds a snapshot to Snapshots().
    void Keys(const std::string& script);
    const std::vector<std::vector<std::string>>& Snapshots() const { return snapshots_; }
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
    MemoryProgramFiles files_;
    pc::ScriptInput input_;
    std::vector<std::vector<std::string>> snapshots_;
    StringSink stdout_;
    StringSink printer_;
    std::optional<pc::Machine> machine_;
    pc::dos::DosError last_error_ = pc::dos::DosError::None;
};

}  // namespace ku::test
