#include "platform/bios/keyboard.h"

#include <cstdio>

#include "platform/bios/speaker.h"
#include "platform/machine.h"
#include "program_interface/layouts.h"

namespace pc {

namespace {
constexpr FarPtr Bda(uint16_t offset) { return FarPtr(bda::Segment, offset); }
constexpr uint16_t RingBytes = 32;
// Bit 7 of port 61h: set and cleared again, it tells the keyboard its code was taken (PC/XT).
constexpr uint8_t AcknowledgeBit = 0x80;

// The classic (84-key) form of a key word for functions 00h and 01h: the grey keys of the
// enhanced keyboard carry E0h as their character, and its keypad Enter and slash carry E0h as
// their scan code.
uint16_t Classic(uint16_t key) {
    uint8_t c = uint8_t(key);
    uint8_t scan = uint8_t(key >> 8);
    if (c == keyboard::ExtendedPrefix && scan != 0) return uint16_t(scan << 8);
    if (scan == keyboard::ExtendedPrefix) {
        if (c == 0x0D || c == 0x0A) return uint16_t(0x1C << 8 | c);  // keypad Enter, Ctrl+Enter
        if (c == '/') return uint16_t(0x35 << 8 | c);
    }
    return key;
}
}  // namespace

void KeyRing::Reset() {
    memory_.Write16(Bda(bda::KeyBufferStart), bda::KeyBuffer);
    memory_.Write16(Bda(bda::KeyBufferEnd), bda::KeyBuffer + RingBytes);
    memory_.Write16(Bda(bda::KeyBufferHead), bda::KeyBuffer);
    memory_.Write16(Bda(bda::KeyBufferTail), bda::KeyBuffer);
}

void KeyRing::Clear() { memory_.Write16(Bda(bda::KeyBufferHead), memory_.Read16(Bda(bda::KeyBufferTail))); }

uint16_t KeyRing::Start() const { return memory_.Read16(Bda(bda::KeyBufferStart)); }
uint16_t KeyRing::End() const { return memory_.Read16(Bda(bda::KeyBufferEnd)); }

uint16_t KeyRing::Next(uint16_t at) const {
    uint16_t next = uint16_t(at + 2);
    return next >= End() ? Start() : next;
}

bool KeyRing::Empty() const { return memory_.Read16(Bda(bda::KeyBufferHead)) == memory_.Read16(Bda(bda::KeyBufferTail)); }

bool KeyRing::Full() const { return Next(memory_.Read16(Bda(bda::KeyBufferTail))) == memory_.Read16(Bda(bda::KeyBufferHead)); }

bool KeyRing::Push(uint16_t key) {
    if (Full()) return false;
    uint16_t tail = memory_.Read16(Bda(bda::KeyBufferTail));
    memory_.Write16(Bda(tail), key);
    memory_.Write16(Bda(bda::KeyBufferTail), Next(tail));
    return true;
}

std::optional<uint16_t> KeyRing::Peek() const {
    if (Empty()) return std::nullopt;
    return memory_.Read16(Bda(memory_.Read16(Bda(bda::KeyBufferHead))));
}

std::optional<uint16_t> KeyRing::Pop() {
    std::optional<uint16_t> key = Peek();
    if (key) {
        uint16_t head = memory_.Read16(Bda(bda::KeyBufferHead));
        memory_.Write16(Bda(bda::KeyBufferHead), Next(head));
    }
    return key;
}

Keyboard::Keyboard(Machine& machine) : machine_(machine), ring_(machine.memory) {}

void Keyboard::Install() {
    ring_.Reset();
    machine_.memory.Write8(Bda(bda::KeyboardStatus), 0);
    machine_.memory.Write8(Bda(bda::KeyboardStatus2), 0);
}

uint8_t Keyboard::ShiftStatus() const { return machine_.memory.Read8(Bda(bda::KeyboardStatus)); }

void Keyboard::Deliver(const KeyEvent& key) {
    machine_.memory.Write8(Bda(bda::KeyboardStatus), key.Shift);
    machine_.keyboard_controller.Press(key);
}

HandlerResult Keyboard::HardwareInterrupt(Regs&) {
    Ports& ports = machine_.ports;
    ports.In(kbc::DataPort);
    uint8_t port_b = ports.In(speaker::PortB);
    ports.Out(speaker::PortB, uint8_t(port_b | AcknowledgeBit));
    ports.Out(speaker::PortB, port_b);
    // The host's layout made the key word of the code just read; a program raising INT 09h
    // itself finds none, and nothing is stored.
    if (std::optional<uint16_t> key = machine_.keyboard_controller.TakeKey()) StoreKey(*key);
    ports.Out(pic::MasterCommand, pic::NonSpecificEoi);
    return HandlerResult::Answered;
}

void Keyboard::StoreKey(uint16_t key) {
    if (uint8_t(key >> 8) == keyboard::BreakScan && (ShiftStatus() & keyboard_status::Ctrl) != 0) {
        ring_.Clear();
        machine_.memory.Write8(Bda(bda::BreakFlag), uint8_t(machine_.memory.Read8(Bda(bda::BreakFlag)) | 0x80));
        Regs r;
        machine_.Raise(0x1B, r);
        return;
    }
    // A full ring drops the key (the real BIOS beeps as well).
    ring_.Push(key);
}

uint16_t Keyboard::WaitForKey() {
    while (ring_.Empty()) machine_.WaitForInput();
    return *ring_.Pop();
}

HandlerResult Keyboard::Service(Regs& r) {
    switch (r.AH()) {
    case 0x00:  // Wait for a key and read it (classic codes)
        r.AX = Classic(WaitForKey());
        break;
    case 0x10:  // Wait for a key and read it (enhanced codes)
        r.AX = WaitForKey();
        break;
    case 0x01:    // Is a key waiting? ZF=1 when not; else AX the key, left in the buffer
    case 0x11: {  // the same with enhanced codes
        bool classic = r.AH() == 0x01;
        machine_.Poll();
        std::optional<uint16_t> key = ring_.Peek();
        r.SetZF(!key);
        if (key) r.AX = classic ? Classic(*key) : *key;
        break;
    }
    case 0x02:  // Shift status
        r.SetAL(ShiftStatus());
        break;
    case 0x12:  // Extended shift status: AH the left/right Ctrl and Alt keys as far as known
        r.SetAL(ShiftStatus());
        r.SetAH(uint8_t(((ShiftStatus() & keyboard_status::Ctrl) ? 0x01 : 0) |
                        ((ShiftStatus() & keyboard_status::Alt) ? 0x02 : 0)));
        break;
    case 0x05:  // Store a key in the buffer: CH scan code, CL character; AL=1 when full
        r.SetAL(ring_.Push(uint16_t(r.CH() << 8 | r.CL())) ? 0 : 1);
        break;
    default: {
        char line[48];
        std::snprintf(line, sizeof line, "INT 16h function %02Xh is not implemented", r.AH());
        machine_.LogOnce(line);
        break;
    }
    }
    return HandlerResult::Answered;
}

}  // namespace pc
