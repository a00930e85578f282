// The PC put together: the BIOS and DOS made over the machine's memory, vectors and ports and
// installed in that order, and the host's keys and ticks handed to the BIOS. The one file of the
// machine that knows bios/ and dos/, which both build on machine.h.
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/memory_blocks.h"
#include "platform/machine.h"
#include "platform/real_code.h"

namespace pc {

namespace {
// Real code runs in DOS's own memory and in blocks that have an owner. In a free block it may
// still run for a while (a resident program that gave its memory back returns through it), but
// bytes never written there (zeros) are where no program is.
bool CodeExtentInDos(const dos::MemoryBlocks& blocks, const Memory& memory, uint32_t linear, uint32_t& begin,
                     uint32_t& end) {
    uint32_t first = uint32_t(blocks.FirstHeader()) * 16;
    if (linear < first) {
        begin = 0x500;
        end = first;
        return true;
    }
    auto chain = blocks.Walk();
    if (!chain) return true;
    for (const dos::BlockInfo& block : *chain) {
        uint32_t from = uint32_t(block.Segment()) * 16, to = from + uint32_t(block.Size) * 16;
        if (linear >= to) continue;
        if (linear < from) return false;  // a block's header
        if (block.Owner != 0) {
            begin = from;
            end = to;
            return true;
        }
        begin = linear;
        end = linear + 1;
        return memory.Raw()[linear] != 0 || memory.Raw()[linear + 1] != 0;
    }
    return false;
}
}  // namespace

Machine::Machine(const MachineConfig& config, const ProgramRegistry& programs)
    : config_(config), programs_(programs) {
    BecomeCurrent();
    clock.Set(config.Start);
    real_code_ = std::make_unique<RealCode>(*this);
    interrupts.SetRealCodeRunner(real_code_.get());
    pic.Map(ports);
    pic.SetChanged([](void* self) { static_cast<Machine*>(self)->DeliverInterrupts(); }, this);
    keyboard_controller.Map(ports);
    bios_ = std::make_unique<Bios>(*this);
    dos_ = std::make_unique<dos::Dos>(*this);
    bios_->Install();
    dos_->Install();
    real_code_->SetCodeOwner([this](uint32_t linear, uint32_t& begin, uint32_t& end) {
        return CodeExtentInDos(dos_->blocks(), memory, linear, begin, end);
    });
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
void Machine::TimerTick() {
    // Time passes: a code the keyboard held back comes now at the latest.
    keyboard_controller.Advance();
    bios_->DeliverTick();
}

}  // namespace pc
