#include "platform/machine.h"

#include <algorithm>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"

namespace pc {

namespace {
thread_local Machine* current_machine = nullptr;
}

Machine& CurrentMachine() {
    if (!current_machine) throw MachineFault("program code ran with no PC");
    return *current_machine;
}

Machine::Machine(const MachineConfig& config, const ProgramRegistry& programs)
    : config_(config), programs_(programs) {
    outer_ = current_machine;
    current_machine = this;
    clock.Set(config.Start);
    bios_ = std::make_unique<Bios>(*this);
    dos_ = std::make_unique<dos::Dos>(*this);
    bios_->Install();
    dos_->Install();
}

Machine::~Machine() {
    dos_.reset();
    bios_.reset();
    if (current_machine == this) current_machine = outer_;
}

void Machine::Raise(uint8_t number, Regs& regs) {
    if (number == 0x21) Poll();
    interrupts.Raise(number, regs);
}

void Machine::PressKey(const KeyEvent& key) { bios_->DeliverKey(key); }
void Machine::TimerTick() { bios_->DeliverTick(); }

void Machine::WaitForInput() {
    if (!events_) throw PowerOff(InputSpentExit, "a program waits for a key and no keyboard input is given");
    events_->WaitForInput(*this);
}

void Machine::Poll() {
    if (!events_ || polling_) return;
    polling_ = true;
    try {
        events_->Poll(*this);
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
