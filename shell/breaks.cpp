// Ctrl+C and Ctrl+Break in the command interpreter: its INT 23h handler, the key reads that a
// break can end, the check between batch lines, "Terminate batch job (Y/N)?" and BREAK.
//
// DOS acts on a break inside a DOS call: it echoes "^C" and raises INT 23h. A program the shell
// started is ended there (the handler sets CF, as DOS's own handler does). A break in one of the
// shell's own calls only sets `break_`: DOS goes on, the shell's output stops, the command ends,
// and the shell deals with the break between commands.

#include "common/text.h"
#include "shell/interpreter.h"

namespace ku::shell {

namespace {
constexpr uint16_t EnterKey = 0x1C0D;  // scan code 1Ch, CR
}  // namespace

pc::HandlerResult CommandInterpreter::OnBreak(void* self, pc::Regs& regs) {
    auto* shell = static_cast<CommandInterpreter*>(self);
    shell->break_ = true;
    if (!shell->CallerIsShell()) {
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

void CommandInterpreter::ReadInputLine(char* out, size_t room) {
    waiting_for_key_ = true;
    dos::ReadLine(out, room);
    waiting_for_key_ = false;
    if (break_) out[0] = 0;
}

uint8_t CommandInterpreter::ReadInputKey() {
    waiting_for_key_ = true;
    uint8_t key = dos::ReadKey();
    if (key == 0) dos::ReadKey();
    waiting_for_key_ = false;
    return break_ ? 0 : key;
}

void CommandInterpreter::CheckBreak() {
    // Check input status: DOS's break check runs on it, with BREAK ON or OFF.
    pc::Regs r;
    r.AX = 0x0B00;
    pc::Interrupt(0x21, r);
}

void CommandInterpreter::AfterBreak() {
    break_ = false;
    if (batch_depth_ == 0) return;
    Write("Terminate batch job (Y/N)? ");
    for (;;) {
        // Direct input: a Ctrl+C here is only a key that is not an answer.
        uint8_t key = dos::DirectInput();
        if (key == 0) {
            dos::DirectInput();
            continue;
        }
        char c = Upper(char(key));
        if (c != 'Y' && c != 'N') continue;
        char echo[2] = {char(key), 0};
        WriteLine(echo);
        if (c == 'Y') {
            while (batch_depth_ > 0) EndBatch();
        }
        return;
    }
}

void CommandInterpreter::CmdBreak(const char* tail) {
    const char* p = SkipSpaces(tail);
    pc::Regs r;
    if (*p == 0) {
        r.AX = 0x3300;
        pc::Interrupt(0x21, r);
        WriteLine(r.DL() ? "BREAK is on" : "BREAK is off");
        return;
    }
    char word[8];
    size_t n = 0;
    while (p[n] && !IsSpace(p[n]) && n + 1 < sizeof word) {
        word[n] = p[n];
        ++n;
    }
    word[n] = 0;
    bool on = EqualNoCase(word, "ON");
    if ((!on && !EqualNoCase(word, "OFF")) || *SkipSpaces(p + n) != 0) {
        WriteLine("Must specify ON or OFF");
        return;
    }
    r.AX = 0x3301;
    r.SetDL(on ? 1 : 0);
    pc::Interrupt(0x21, r);
}

}  // namespace ku::shell
