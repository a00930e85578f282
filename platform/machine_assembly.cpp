// The PC put together: the BIOS and DOS made over the machine's memory, vectors and ports and
// installed in that order, and the host's keys and ticks handed to the BIOS. The one file of the
// machine that knows bios/ and dos/, which both build on machine.h.
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"

namespace pc {

Machine::Machine(const MachineConfig& config, const ProgramRegistry& programs)
    : config_(config), programs_(programs) {
    BecomeCurrent();
    clock.Set(config.Start);
    pic.Map(ports);
    pic.SetChanged([](void* self) { static_cast<Machine*>(self)->DeliverInterrupts(); }, this);
    keyboard_controller.Map(ports);
    bios_ = std::make_unique<Bios>(*this);
    dos_ = std::make_unique<dos::Dos>(*this);
    bios_->Install();
    dos_->Install();
}

Machine::~Machine() {
    dos_.reset();
    bios_.reset();
    StopBeingCurrent();
}

void Machine::PressKey(const KeyEvent& key) { bios_->DeliverKey(key); }
void Machine::TimerTick() {
    // Time passes: a code the keyboard held back comes now at the latest.
    keyboard_controller.Advance();
    bios_->DeliverTick();
}

}  // namespace pc
