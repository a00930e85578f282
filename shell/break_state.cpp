// Ctrl+C and Ctrl+Break in the command interpreter: its INT 23h handler, the key reads that a
// break can end and the check between batch lines.
//
// DOS acts on a break inside a DOS call: it echoes "^C" and raises INT 23h. A program the shell
// started is ended there (the handler sets CF, as DOS's own handler does). A break in one of the
// shell's own calls is only marked pending: DOS goes on, the shell's output stops, the command
// ends, and the shell deals with the break between commands.

#include "shell/break_state.h"

#include "common/dos_api.h"

namespace ku::shell {

namespace {
constexpr uint16_t EnterKey = 0x1C0D;  // scan code 1Ch, CR
}  // namespace

void BreakState::Install(uint16_t shell_psp) {
    shell_psp_ = shell_psp;
    pc::HookVector(0x23, hook_, &BreakState::OnBreak, this);
}

pc::HandlerResult BreakState::OnBreak(void* self, pc::Regs& regs) {
    auto* shell = static_cast<BreakState*>(self);
    shell->pending_ = true;
    if (!CallerIsShell(shell->shell_psp_)) {
        regs.SetCF(true);
        return pc::HandlerResult::Answered;
    }
    regs.SetCF(false);
    // DOS starts the interrupted key read again; an Enter in the keyboard buffer ends it, so the
    // shell gets control back and drops what was read.
    if (shell->waiting_for_key_) {
        pc::Regs put;
        put.AX = 0x0500;
        put.CX = EnterKey;
        pc::Interrupt(0x16, put);
    }
    return pc::HandlerResult::Answered;
}

void BreakState::ReadInputLine(char* out, size_t room) {
    waiting_for_key_ = true;
    dos::ReadLine(out, room);
    waiting_for_key_ = false;
    if (pending_) out[0] = 0;
}

uint8_t BreakState::ReadInputKey() {
    waiting_for_key_ = true;
    uint8_t key = dos::ReadKey();
    if (key == 0) dos::ReadKey();
    waiting_for_key_ = false;
    return pending_ ? 0 : key;
}

void BreakState::CheckBreak() {
    // Check input status: DOS's break check runs on it, with BREAK ON or OFF.
    pc::Regs r;
    r.AX = 0x0B00;
    pc::Interrupt(0x21, r);
}

bool CallerIsShell(uint16_t shell_psp) {
    pc::Regs r;
    r.AX = 0x5100;  // current PSP: one of the calls DOS allows inside INT 23h and INT 24h
    pc::Interrupt(0x21, r);
    return r.BX == shell_psp;
}

}  // namespace ku::shell
