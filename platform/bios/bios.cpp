#include "platform/bios/bios.h"

#include "platform/layouts.h"

namespace pc {

Bios::Bios(Machine& machine) : machine_(machine) {}
Bios::~Bios() = default;

void Bios::Install() {
    Memory& m = machine_.memory;
    FarPtr bda(bda::Segment, 0);
    m.Write8(bda + bda::VideoMode, machine_.config().Mono ? 7 : 3);
    m.Write16(bda + bda::ScreenColumns, 80);
    m.Write8(bda + bda::ScreenRowsMinusOne, 24);
    m.Write16(bda + bda::KeyBufferStart, bda::KeyBuffer);
    m.Write16(bda + bda::KeyBufferEnd, bda::KeyBuffer + 32);
    m.Write16(bda + bda::KeyBufferHead, bda::KeyBuffer);
    m.Write16(bda + bda::KeyBufferTail, bda::KeyBuffer);
    // Each BIOS vector gets its own ROM address whose handler answers every call.
    for (uint8_t v : {0x08, 0x09, 0x10, 0x16, 0x17, 0x1C}) {
        FarPtr entry(BiosSegment, uint16_t(0xE000 + v * 16));
        machine_.interrupts.Bind(entry, [](Regs&) { return HandlerResult::Answered; }, nullptr, 0, "BIOS");
        machine_.interrupts.SetVector(v, entry);
    }
}

void Bios::DeliverKey(const KeyEvent& key) {
    machine_.memory.Write8(FarPtr(bda::Segment, bda::KeyboardStatus), key.Shift);
    Regs r;
    machine_.Raise(0x09, r);
}

void Bios::DeliverTick() {
    Regs r;
    machine_.Raise(0x08, r);
}

uint16_t Bios::VideoSegment() const {
    return machine_.memory.Read8(FarPtr(bda::Segment, bda::VideoMode)) == 7 ? VideoSegmentMono : VideoSegmentColour;
}

std::vector<std::string> Bios::ScreenText() const {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) {
        std::string text;
        for (int col = 0; col < 80; ++col) text.push_back(char(machine_.memory.Read8(FarPtr(VideoSegment(), uint16_t((row * 80 + col) * 2)))));
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::vector<uint8_t>> Bios::ScreenAttributes() const {
    std::vector<std::vector<uint8_t>> rows;
    for (int row = 0; row < 25; ++row) {
        std::vector<uint8_t> attrs;
        for (int col = 0; col < 80; ++col) attrs.push_back(machine_.memory.Read8(FarPtr(VideoSegment(), uint16_t((row * 80 + col) * 2 + 1))));
        rows.push_back(attrs);
    }
    return rows;
}

}  // namespace pc
