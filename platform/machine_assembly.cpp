// The PC put together: the BIOS and DOS made over the machine's memory, vectors and ports and
// installed in that order, and the host's keys and ticks handed to the BIOS. The one file of the
// machine that knows bios/ and dos/, which both build on machine.h.
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/real_code.h"

namespace pc {

Machine::Machine(const MachineConfig& config, const ProgramRegistry& programs)
    : config_(config), programs_(programs) {
    BecomeCurrent();
    clock.Set(config.Start);
    real_code_ = std::make_unique<RealCode>(*this);
    interrupts.SetRealCodeRunner(real_code_.get());
    bios_ = std::make_unique<Bios>(*this);
    dos_ = std::make_unique<dos::Dos>(*this);
    bios_->Install();
    dos_->Install();
    // The vectors of the BIOS and DOS that neither installed lead to an IRET, as a PC's BIOS
    // sets them; the user vectors from 30h on stay null.
    FarPtr no_handler(0xF000, 0xFF53);
    interrupts.Bind(no_handler, [](Regs&) { return HandlerResult::Answered; }, nullptr, 0, "BIOS");
    for (int number = 0; number < 0x30; ++number)
        if (interrupts.Vector(uint8_t(number)).IsNull()) interrupts.SetVector(uint8_t(number), no_handler);
}

Machine::~Machine() {
    interrupts.SetRealCodeRunner(nullptr);
    real_code_.reset();
    dos_.reset();
    bios_.reset();
    StopBeingCurrent();
}

void Machine::PressKey(const KeyEvent& key) { bios_->DeliverKey(key); }
void Machine::TimerTick() { bios_->DeliverTick(); }

}  // namespace pc
