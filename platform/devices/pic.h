#pragma once
// The programmable interrupt controller (8259A): eight request lines of the master at ports
// 20h/21h, IRQ n raising vector 08h + n. Owns the request, in-service and mask registers and the
// initialization sequence. The slave at A0h/A1h answers its ports (mask, initialization, status
// reads) but has no device behind it. Touches no memory; delivering a vector is the machine's.

#include <bit>
#include <cstdint>
#include <optional>

#include "platform/ports.h"

namespace pc {

namespace pic {
constexpr uint16_t MasterCommand = 0x20;
constexpr uint16_t MasterData = 0x21;
constexpr uint16_t SlaveCommand = 0xA0;
constexpr uint16_t SlaveData = 0xA1;
constexpr uint8_t NonSpecificEoi = 0x20;
constexpr uint8_t MasterBase = 0x08;
constexpr uint8_t SlaveBase = 0x70;
// What the AT BIOS leaves in the masks after the power-on test: timer, keyboard, the cascade
// and the diskette enabled on the master; everything masked on the slave.
constexpr uint8_t BootMasterMask = 0xB8;
constexpr uint8_t BootSlaveMask = 0xFF;
}  // namespace pic

// One 8259A in fully nested mode: line 0 has the highest priority, and a request waits while a
// line of the same or higher priority is in service (until its end of interrupt).
class PicChip {
public:
    PicChip(uint8_t base, uint8_t mask) : base_(base), imr_(mask) {}

    void Request(int line) { irr_ = uint8_t(irr_ | 1u << line); }
    // The line an INTA would take now, if any.
    std::optional<int> Pending() const {
        uint8_t requests = uint8_t(irr_ & ~imr_);
        if (requests == 0) return std::nullopt;
        int line = std::countr_zero(requests);
        // Fully nested: a line in service blocks itself and every line of lower priority.
        if (isr_ != 0 && std::countr_zero(isr_) <= line) return std::nullopt;
        return line;
    }
    // INTA: the vector of the pending line, which moves from requested to in service.
    std::optional<uint8_t> Acknowledge();

    void WriteCommand(uint8_t value);
    void WriteData(uint8_t value);
    uint8_t ReadCommand() const { return read_isr_ ? isr_ : irr_; }
    uint8_t ReadData() const { return imr_; }

    uint8_t Requested() const { return irr_; }
    uint8_t InService() const { return isr_; }
    uint8_t Mask() const { return imr_; }
    uint8_t Base() const { return base_; }

private:
    void EndOfInterrupt(std::optional<int> line);

    uint8_t base_;
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t imr_;
    bool read_isr_ = false;
    // Initialization words still expected on the data port after ICW1: 2 (base), 3 (cascade),
    // 4 (mode); 0 when the data port is the mask.
    int next_icw_ = 0;
    bool expect_icw3_ = false;
    bool expect_icw4_ = false;
};

// The master and slave on the PC's ports. `changed` is called whenever an interrupt has become
// pending through a request, an end of interrupt or a new mask, so that whoever delivers them
// can look: it may call Acknowledge at once.
class Pic {
public:
    Pic() : master_(pic::MasterBase, pic::BootMasterMask), slave_(pic::SlaveBase, pic::BootSlaveMask) {}

    using ChangedFn = void (*)(void* context);

    void Map(Ports& ports);
    void SetChanged(ChangedFn changed, void* context) {
        changed_ = changed;
        context_ = context;
    }

    // A device raises IRQ `line` (0-7; the master's lines).
    void Request(int line) {
        master_.Request(line);
        Changed();
    }
    // The vector an INTA would fetch now; nothing when no unmasked request may interrupt.
    std::optional<uint8_t> PendingVector() const;
    // INTA: that vector, its line now in service.
    std::optional<uint8_t> Acknowledge() { return master_.Acknowledge(); }
    // Ends the service of the master's `line`, as a specific end of interrupt does.
    void EndService(int line) { master_.WriteCommand(uint8_t(0x60 | line)); }

    const PicChip& master() const { return master_; }
    const PicChip& slave() const { return slave_; }

private:
    void Changed() {
        if (changed_ && master_.Pending()) changed_(context_);
    }

    PicChip master_;
    PicChip slave_;
    ChangedFn changed_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace pc
