// The program interface on the simulated PC: every call goes to the machine that runs the
// program.

#include "program_interface/program_api.h"

#include <cstring>

#include "platform/program_stats.h"

#include "platform/dos/dos.h"
#include "platform/dos/processes.h"
#include "platform/machine.h"

namespace pc {

namespace {
Memory& Ram() { return CurrentMachine().memory; }

// Video memory of both adapters, B000:0000 to BFFF:000F.
constexpr uint32_t VideoFirst = 0xB0000;
constexpr uint32_t VideoEnd = 0xC0000;
ProgramStats stats;

void CountVideo(FarPtr at, uint32_t size, bool block) {
    uint32_t first = at.Linear();
    if (first >= VideoEnd || first + size <= VideoFirst) return;
    (block ? stats.VideoBlockBytes : stats.VideoCellBytes) += size;
}

dos::Process& RunningProcess() {
    dos::Process* p = CurrentMachine().dos().processes().Running();
    if (!p || !p->Entry) throw MachineFault("program interface used outside a program");
    return *p;
}
}  // namespace

void Interrupt(uint8_t number, Regs& regs) { CurrentMachine().Raise(number, regs); }

uint8_t Read8(FarPtr at) { return Ram().Read8(at); }
uint16_t Read16(FarPtr at) { return Ram().Read16(at); }
void Write8(FarPtr at, uint8_t value) {
    CountVideo(at, 1, false);
    Ram().Write8(at, value);
}
void Write16(FarPtr at, uint16_t value) {
    CountVideo(at, 2, false);
    Ram().Write16(at, value);
}
void ReadBlock(FarPtr from, void* to, uint16_t size) { Ram().ReadBlock(from, to, size); }
void WriteBlock(FarPtr to, const void* from, uint16_t size) {
    CountVideo(to, size, true);
    Ram().WriteBlock(to, from, size);
}
namespace {
uint64_t Word(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
}  // namespace

uint16_t FindFar(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size) {
    const uint8_t* segment = Ram().Raw() + uint32_t(first.Segment) * 16;
    const auto* wanted = static_cast<const uint8_t*>(key);
    // The first 8 bytes of a record are compared as one word: most records differ there. A
    // word read near the segment's end stays inside the mapped memory, which goes on past it.
    uint32_t head_bytes = size < 8 ? size : 8;
    uint64_t head = 0;
    std::memcpy(&head, wanted, head_bytes);
    uint64_t mask = head_bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * head_bytes)) - 1;
    uint32_t whole = size > 8 ? size : 8;
    auto matches = [&](uint16_t offset) {
        if (offset + whole <= 0x10000u)
            return (Word(segment + offset) & mask) == head &&
                   std::memcmp(segment + offset + head_bytes, wanted + head_bytes, size - head_bytes) == 0;
        // A record that passes the end of the segment goes on at its start.
        uint16_t k = 0;
        while (k < size && segment[uint16_t(offset + k)] == wanted[k]) ++k;
        return k == size;
    };

    uint16_t i = 0;
    uint32_t offset = first.Offset;
    // The records that lie wholly before the segment's end are passed over four at a time, each
    // a load, a compare and a branch that is not taken; the first whose head matches, and any
    // record that wraps, are left to the careful compare below.
    if (stride > 0) {
        uint32_t room = 0x10000u - offset;
        uint32_t fit = room >= whole ? (room - whole) / stride + 1 : 0;
        uint32_t before_end = fit < count ? fit : count;
        const uint8_t* at = segment + offset;
        auto differs = [&](const uint8_t* record) { return (Word(record) & mask) != head; };
        while (i + 4u <= before_end && differs(at) && differs(at + stride) && differs(at + 2 * stride) &&
               differs(at + 3 * stride)) {
            i = uint16_t(i + 4);
            at += 4u * stride;
        }
        offset += uint32_t(i) * stride;
    }
    for (; i < count; ++i, offset += stride)
        if (matches(uint16_t(offset))) return i;
    return count;
}

const ProgramStats& ProgramWrites() { return stats; }

uint8_t InPort(uint16_t port) { return CurrentMachine().ports.In(port); }
void OutPort(uint16_t port, uint8_t value) { CurrentMachine().ports.Out(port, value); }

FarPtr BindEntry(HandlerFn fn, void* context, const FarPtr* chain) {
    dos::Process& p = RunningProcess();
    if (p.NextEntryOffset + 4u > 0x100u + p.Entry->Layout.CodeBytes)
        throw MachineFault("program " + p.Entry->Name + " ran out of room for interrupt entries");
    FarPtr entry(p.Psp, p.NextEntryOffset);
    p.NextEntryOffset = uint16_t(p.NextEntryOffset + 4);
    CurrentMachine().interrupts.Bind(entry, fn, context, chain, p.Psp, p.Entry->Name);
    return entry;
}

void CallFar(FarPtr target, Regs& regs) { CurrentMachine().interrupts.CallFar(target, regs); }

uint16_t CodeSegment() { return RunningProcess().Psp; }

FarPtr TransferArea() {
    dos::Process& p = RunningProcess();
    return FarPtr(p.Psp, p.Entry->Layout.TransferOffset());
}

FarPtr DataArea() {
    dos::Process& p = RunningProcess();
    return FarPtr(p.Psp, p.Entry->Layout.DataOffset());
}

FarPtr StackPosition() {
    dos::Process& p = RunningProcess();
    return FarPtr(p.Psp, uint16_t(p.Entry->Layout.StackTop() - 2));
}

ImageBlock ProgramImageBlock() {
    dos::Process& p = RunningProcess();
    return ImageBlock{p.Psp, uint16_t(((p.Entry->Layout.StackTop() - 2) >> 4) + 1)};
}

void DisableInterrupts() {}
void EnableInterrupts() {}

void Terminate(uint8_t exit_code) {
    Regs r;
    r.AX = uint16_t(0x4C00 | exit_code);
    Interrupt(0x21, r);
    throw MachineFault("DOS returned from terminate");
}

void TerminateResident(uint8_t exit_code, uint16_t paragraphs) {
    Regs r;
    r.AX = uint16_t(0x3100 | exit_code);
    r.DX = paragraphs;
    Interrupt(0x21, r);
    throw MachineFault("DOS returned from terminate and stay resident");
}

}  // namespace pc
