// The program interface on the simulated PC: every call goes to the machine that runs the
// program.

#include "program_interface/program_api.h"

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
uint16_t FindFar(FarPtr first, uint16_t count, uint16_t stride, const void* key, uint16_t size) {
    return CurrentMachine().far_lookups.Find(first, count, stride, key, size);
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
