#include "platform/devices/pic.h"

namespace pc {

namespace {
// The lowest set bit of a register, as a line number.
std::optional<int> LowestLine(uint8_t bits) {
    if (bits == 0) return std::nullopt;
    return std::countr_zero(bits);
}
}  // namespace

std::optional<uint8_t> PicChip::Acknowledge() {
    std::optional<int> line = Pending();
    if (!line) return std::nullopt;
    irr_ = uint8_t(irr_ & ~(1u << *line));
    isr_ = uint8_t(isr_ | 1u << *line);
    return uint8_t(base_ + *line);
}

void PicChip::EndOfInterrupt(std::optional<int> line) {
    if (!line) line = LowestLine(isr_);  // non-specific: the highest priority in service
    if (line) isr_ = uint8_t(isr_ & ~(1u << *line));
}

void PicChip::WriteCommand(uint8_t value) {
    if (value & 0x10) {  // ICW1: starts initialization; the mask is cleared (8259A data sheet)
        imr_ = 0;
        isr_ = 0;
        read_isr_ = false;
        expect_icw3_ = (value & 0x02) == 0;
        expect_icw4_ = (value & 0x01) != 0;
        next_icw_ = 2;
        return;
    }
    if (value & 0x08) {  // OCW3: bit 1 selects the register a command-port read gives, bit 0 which
        if (value & 0x02) read_isr_ = (value & 0x01) != 0;
        return;
    }
    // OCW2: bits 7-5 say what to do. The rotating forms end the interrupt as the plain ones do;
    // priorities stay fixed.
    switch (value >> 5) {
    case 0b001:
    case 0b101:
        EndOfInterrupt(std::nullopt);
        break;
    case 0b011:
    case 0b111:
        EndOfInterrupt(value & 0x07);
        break;
    default:
        break;
    }
}

void PicChip::WriteData(uint8_t value) {
    switch (next_icw_) {
    case 2:
        base_ = uint8_t(value & 0xF8);
        next_icw_ = expect_icw3_ ? 3 : expect_icw4_ ? 4 : 0;
        return;
    case 3:
        next_icw_ = expect_icw4_ ? 4 : 0;
        return;
    case 4:
        next_icw_ = 0;
        return;
    default:
        imr_ = value;  // OCW1
        return;
    }
}

void Pic::Map(Ports& ports) {
    ports.Map(pic::MasterCommand, [this] { return master_.ReadCommand(); }, [this](uint8_t v) {
        master_.WriteCommand(v);
        Changed();
    });
    ports.Map(pic::MasterData, [this] { return master_.ReadData(); }, [this](uint8_t v) {
        master_.WriteData(v);
        Changed();
    });
    // Nothing is wired to the slave's lines, so what is written there never makes a request.
    ports.Map(pic::SlaveCommand, [this] { return slave_.ReadCommand(); }, [this](uint8_t v) { slave_.WriteCommand(v); });
    ports.Map(pic::SlaveData, [this] { return slave_.ReadData(); }, [this](uint8_t v) { slave_.WriteData(v); });
}

std::optional<uint8_t> Pic::PendingVector() const {
    std::optional<int> line = master_.Pending();
    if (!line) return std::nullopt;
    return uint8_t(master_.Base() + *line);
}

}  // namespace pc
