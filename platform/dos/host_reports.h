#pragma once
// File use of programs outside the PC, reported to it as the DOS calls a DOS program would have
// made. A report is an INT 21h raised through the vector chain, from a process the PC keeps for
// the host's programs, so that every resident program hooked into INT 21h sees it as it sees any
// program's call: the caller's name in the process's environment, the file's DOS path at DS:DX.
// DOS itself answers a reported call without carrying it out, since the host program already
// did: carry clear, no file opened, created or run. The host raises reports only at safe points
// of the PC (host/watch/activity_feed.h says which).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/interrupts.h"

namespace pc::dos {

class Dos;

struct HostCall {
    uint8_t Function = 0x3D;  // 3Ch create, 3Dh open, 4Bh load and execute
    uint8_t Mode = 0;         // AL: the access mode of 3Dh, the subfunction of 4Bh
    std::string Path;         // the full DOS path in code page 437: "C:\DIR\NAME.EXT"
    std::string Program;      // the caller's program path as its environment shows it; "" for none
};

class HostReports {
public:
    // Room after the PSP for the name of the call in hand (and what else the host passes in).
    static constexpr uint16_t DataBytes = 0x100;
    // The longest program path the environment holds, without its NUL.
    static constexpr uint16_t ProgramPathMax = 79;

    explicit HostReports(Dos& dos) : dos_(dos) {}

    // Makes the process of the host's programs, its blocks named `name` (as MEM shows them). Once,
    // before the shell takes DOS's memory. False when DOS has not the memory.
    bool Prepare(const std::string& name);
    uint16_t Psp() const { return psp_; }

    // Raises `call` as the current process. Returns the registers as the chain gave them back.
    Regs Report(const HostCall& call);
    // Raises INT `vector` with `regs` as the current process, `data` placed at the data area; DS
    // is the data area's segment. For a host question to a resident program (a multiplex probe).
    Regs Raise(uint8_t vector, Regs regs, const std::string& data);
    // The data area: DataBytes after the PSP.
    FarPtr Data() const { return FarPtr(psp_, 0x100); }

    // For the kernel's dispatcher, at every call: the reported call has reached DOS. Answers it
    // and says so.
    bool Answer(Regs& regs) { return expected_ && AnswerExpected(regs); }
    // A report is being raised: DOS's break checks wait until it is done.
    bool Active() const { return active_; }

private:
    Regs RaiseAs(uint8_t vector, Regs regs);
    bool AnswerExpected(Regs& regs);
    void SetProgram(const std::string& program);

    Dos& dos_;
    uint16_t psp_ = 0;
    bool active_ = false;
    std::optional<Regs> expected_;  // the reported call until DOS answers it
};

}  // namespace pc::dos
