#pragma once
// The PC as a whole: memory, vectors, ports, clock, BIOS and DOS, and the few host hooks (events
// in, console text out). The BIOS and DOS are made by machine_assembly.cpp, above bios/ and dos/,
// which include this header. One thread of execution runs inside it; the host hands it keys and
// ticks only at safe points (a program waiting for input, entry to INT 21h).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"
#include "platform/far_lookup.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "program_interface/program_api.h"

namespace pc {

class Bios;
class ProgramRegistry;
class RealCode;
namespace dos {
class Dos;
}

class Machine;

// One key as the keyboard controller delivers it: the character (0 for an extended key), the
// scan code, and the shift keys held (bits of the status byte at 0040:0017).
struct KeyEvent {
    uint8_t Char = 0;
    uint8_t Scan = 0;
    uint8_t Shift = 0;
    bool operator==(const KeyEvent&) const = default;
};

// Where keys and ticks come from. A program waiting for a key calls WaitForInput, which must
// deliver at least one event (Machine::PressKey, Machine::TimerTick) or end the run with
// PowerOff. Poll is a safe point that does not wait.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual void WaitForInput(Machine& machine) = 0;
    virtual void Poll(Machine&) {}
    // A safe point that stands for many: real code ran on the processor for a timer tick's time
    // without one, where a program calling DOS would have made thousands.
    virtual void PollBusy(Machine& machine) { Poll(machine); }
};

// Text leaving the PC for the host: the standard-output mirror, a printer.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

// The exit code of a run in which a program waits for a key that no input will ever give.
constexpr int InputSpentExit = 99;

// The host ends the run (the key script is spent, the user powers off). Carries kupc's exit code.
class PowerOff : public std::exception {
public:
    PowerOff(int exit_code, std::string reason) : exit_code_(exit_code), reason_(std::move(reason)) {}
    int ExitCode() const { return exit_code_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    int exit_code_;
    std::string reason_;
};

struct MachineConfig {
    DateTime Start;
    bool Mono = false;       // monochrome adapter: mode 7 at B000h
    uint8_t DosMajor = 5;
    uint8_t DosMinor = 0;
    // The package's real-mode .EXE files run on the processor, though they carry the mark.
    bool RealModePackage = false;
};

class Machine {
public:
    Machine(const MachineConfig& config, const ProgramRegistry& programs);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Memory memory;
    // The far lookups of the program interface, indexed while nothing writes their tables.
    FarLookups far_lookups{memory};
    Interrupts interrupts{memory};
    Ports ports;
    Clock clock;
    Pic pic;
    // The keyboard's next code waits while a hardware interrupt's handler runs, and while IRQ 1
    // is in service.
    KeyboardController keyboard_controller{[this] { RequestIrq(1); },
                                           [this] { return !in_irq_handler_ && (pic.master().InService() & 0x02) == 0; }};

    Bios& bios() { return *bios_; }
    dos::Dos& dos() { return *dos_; }
    // Real code on the x86 processor, and where it meets the native bindings.
    RealCode& real_code() { return *real_code_; }
    const ProgramRegistry& programs() const { return programs_; }
    const MachineConfig& config() const { return config_; }

    // INT n from anywhere (program code, the host). Entry to INT 21h is a safe point.
    void Raise(uint8_t number, Regs& regs);

    // Host events, injected at safe points.
    void PressKey(const KeyEvent& key);  // the keyboard's codes, each IRQ 1 (INT 09h)
    void TimerTick();                    // IRQ 0 (INT 08h)

    // Hardware interrupts: a device raises IRQ `line`. With no processor running real code, the
    // interrupts that this makes pending run natively at once, one after the other; never nested
    // inside a hardware interrupt's handler (as with IF clear until its IRET), whose own end of
    // interrupt lets the next one in after it returns.
    void RequestIrq(int line);
    // INTA: the vector of the highest-priority pending unmasked request, now in service.
    std::optional<uint8_t> AcknowledgeInterrupt() { return pic.Acknowledge(); }
    void SetEventSource(EventSource* source) { events_ = source; }
    EventSource* events() const { return events_; }
    // A program waits for input and nothing is queued: the codes the keyboard still holds, else
    // the host's next events.
    void WaitForInput();
    void Poll();
    void PollBusy();

    void SetConsoleMirror(TextSink* sink) { console_mirror_ = sink; }
    TextSink* console_mirror() const { return console_mirror_; }

    // The PC's debug log: things a real PC would do silently (an unimplemented function).
    void Log(std::string line);
    void LogOnce(const std::string& line);
    const std::vector<std::string>& log() const { return log_; }

private:
    void PollWith(void (EventSource::*poll)(Machine&));
    // The machine that program code talks to is the newest one alive (CurrentMachine).
    void BecomeCurrent();
    void StopBeingCurrent();
    // Runs the pending hardware interrupts natively, unless one is running already.
    void DeliverInterrupts();

    MachineConfig config_;
    const ProgramRegistry& programs_;
    std::unique_ptr<RealCode> real_code_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<dos::Dos> dos_;
    EventSource* events_ = nullptr;
    TextSink* console_mirror_ = nullptr;
    std::vector<std::string> log_;
    Machine* outer_ = nullptr;
    bool polling_ = false;
    bool delivering_ = false;      // DeliverInterrupts is running
    bool in_irq_handler_ = false;  // and has a handler running
};

// The machine that the program interface talks to: the most recently made one still alive.
Machine& CurrentMachine();

}  // namespace pc
