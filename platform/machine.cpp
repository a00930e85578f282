// The machine's own parts: the current machine, interrupts raised at its safe points, the host's
// events and the debug log. Knows nothing of the BIOS and DOS that run on it (machine_assembly.cpp
// makes them).
#include "platform/machine.h"

#include <algorithm>

namespace pc {

namespace {
thread_local Machine* current_machine = nullptr;
}

Machine& CurrentMachine() {
    if (!current_machine) throw MachineFault("program code ran with no PC");
    return *current_machine;
}

void Machine::BecomeCurrent() {
    outer_ = current_machine;
    current_machine = this;
}

void Machine::StopBeingCurrent() {
    if (current_machine == this) current_machine = outer_;
}

void Machine::Raise(uint8_t number, Regs& regs) {
    if (number == 0x21) Poll();
    interrupts.Raise(number, regs);
}

void Machine::RequestIrq(int line) { pic.Request(line); }

void Machine::DeliverInterrupts() {
    if (delivering_) return;
    // Restores the flags however the handlers end.
    struct Scope {
        Machine& m;
        explicit Scope(Machine& machine) : m(machine) { m.delivering_ = true; }
        ~Scope() {
            m.delivering_ = false;
            m.in_irq_handler_ = false;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    } scope(*this);
    for (;;) {
        keyboard_controller.Advance();
        std::optional<uint8_t> vector = AcknowledgeInterrupt();
        if (!vector) return;
        Regs r;
        in_irq_handler_ = true;
        try {
            interrupts.Raise(*vector, r);
        } catch (...) {
            // A handler left by unwinding (its program ended inside it) sent no end of
            // interrupt: end it here, or its line would never interrupt again.
            int line = *vector - pic.master().Base();
            if (pic.master().InService() & 1u << line) pic.EndService(line);
            throw;
        }
        in_irq_handler_ = false;
    }
}

void Machine::WaitForInput() {
    if (keyboard_controller.Advance()) return;
    if (!events_) throw PowerOff(InputSpentExit, "a program waits for a key and no keyboard input is given");
    events_->WaitForInput(*this);
}

void Machine::Poll() { PollWith(&EventSource::Poll); }
void Machine::PollBusy() { PollWith(&EventSource::PollBusy); }

void Machine::PollWith(void (EventSource::*poll)(Machine&)) {
    // A poll does not poll again from inside itself (a key it delivers runs handlers).
    if (!events_ || polling_) return;
    polling_ = true;
    try {
        (events_->*poll)(*this);
    } catch (...) {
        polling_ = false;
        throw;
    }
    polling_ = false;
}

void Machine::Log(std::string line) { log_.push_back(std::move(line)); }

void Machine::LogOnce(const std::string& line) {
    if (std::find(log_.begin(), log_.end(), line) == log_.end()) log_.push_back(line);
}

}  // namespace pc
