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

// What a program waiting for input gets: keys and ticks, in order. When the queue is spent the
// run ends with PowerOff(99), as kupc does.
class QueuedInput : public pc::EventSource {
public:
    struct Ticks {
        int Count;
    };
    using Item = std::variant<pc::KeyEvent, Ticks>;

    void Add(Item item) { items_.push_back(item); }
    void WaitForInput(pc::Machine& machine) override;
    bool Empty() const { return items_.empty(); }

private:
    std::deque<Item> items_;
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

    // Keys for programs that read the keyboard.
    void Key(uint8_t ch, uint8_t scan = 0, uint8_t shift = 0) { input_.Add(pc::KeyEvent{ch, scan, shift}); }
    void Type(const std::string& text);
    void QueueTicks(int count) { input_.Add(QueuedInput::Ticks{count}); }
    // Ticks now, as if the PC idled at the prompt.
    void Tick(int count = 1);

    std::vector<std::string> Screen() { return machine().bios().ScreenText(); }
    std::vector<std::vector<uint8_t>> ScreenAttributes() { return machine().bios().ScreenAttributes(); }
    const std::vector<pc::SpeakerEvent>& SpeakerLog() { return machine().bios().SpeakerLog(); }
    std::string Stdout() const { return stdout_.text; }

    std::vector<pc::dos::BlockInfo> Chain();

private:
    TestPcOptions options_;
    pc::ProgramRegistry programs_;
    MemoryProgramFiles files_;
    QueuedInput input_;
    StringSink stdout_;
    std::optional<pc::Machine> machine_;
    pc::dos::DosError last_error_ = pc::dos::DosError::None;
};

}  // namespace ku::test
