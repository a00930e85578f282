// The command interpreter's critical-error handler (INT 24h): DOS's question "Abort, Retry,
// Fail?" on the console, the answer as a key. Programs started from the shell inherit it unless
// they install their own. Inside INT 24h only the DOS character functions may be used, so the
// handler talks through 02h and 08h alone.

#include "shell/critical_state.h"

#include "common/text.h"
#include "program_interface/critical_errors.h"
#include "shell/break_state.h"

namespace ku::shell {

namespace {
void Say(const char* text) {
    for (; *text; ++text) {
        pc::Regs r;
        r.AX = 0x0200;
        r.SetDL(uint8_t(*text));
        pc::Interrupt(0x21, r);
    }
}

uint8_t Key() {
    pc::Regs r;
    r.AX = 0x0800;
    pc::Interrupt(0x21, r);
    return r.AL();
}

// Flags in AH: which answers DOS allows.
constexpr uint8_t AllowFail = 0x08;
constexpr uint8_t AllowRetry = 0x10;
constexpr uint8_t AllowIgnore = 0x20;
constexpr uint8_t AnswerIgnore = 0, AnswerRetry = 1, AnswerAbort = 2, AnswerFail = 3;
}  // namespace

void CriticalErrors::Install(uint16_t shell_psp) {
    shell_psp_ = shell_psp;
    pc::HookVector(0x24, hook_, &CriticalErrors::OnCriticalError, this);
}

pc::HandlerResult CriticalErrors::OnCriticalError(void* self, pc::Regs& regs) {
    auto* shell = static_cast<CriticalErrors*>(self);
    uint8_t allowed = regs.AH();
    char line[64];
    TextBuilder b(line, sizeof line);
    b.Add("\r\n").Add(pc::CriticalErrorText(uint8_t(regs.DI)));
    if ((regs.AH() & 0x80) == 0) {
        b.Add((regs.AH() & 1) ? " writing drive " : " reading drive ").Add(char('A' + (regs.AL() & 0x1F)));
    } else {
        b.Add(" on device");
    }
    b.Add("\r\n");
    Say(line);
    TextBuilder q(line, sizeof line);
    q.Add("Abort");
    if (allowed & AllowRetry) q.Add(", Retry");
    if (allowed & AllowIgnore) q.Add(", Ignore");
    if (allowed & AllowFail) q.Add(", Fail");
    q.Add('?');
    for (;;) {
        Say(line);
        uint8_t key = Key();
        if (key == 0) {
            Key();  // an extended key: not an answer
            Say("\r\n");
            continue;
        }
        char c = Upper(char(key));
        char echo[4] = {char(key), '\r', '\n', 0};
        uint8_t answer = 0xFF;
        if (c == 'A') answer = AnswerAbort;
        else if (c == 'R' && (allowed & AllowRetry)) answer = AnswerRetry;
        else if (c == 'I' && (allowed & AllowIgnore)) answer = AnswerIgnore;
        else if (c == 'F' && (allowed & AllowFail)) answer = AnswerFail;
        Say(echo);
        if (answer == 0xFF) continue;
        // Abort during one of the shell's own commands ends that command, not the shell: the call
        // fails and the command stops without a message of its own.
        if (answer == AnswerAbort && CallerIsShell(shell->shell_psp_)) {
            answer = (allowed & AllowFail) || !(allowed & AllowIgnore) ? AnswerFail : AnswerIgnore;
            shell->aborted_ = true;
        }
        if (answer == AnswerFail) shell->failed_ = true;
        regs.SetAL(answer);
        return pc::HandlerResult::Answered;
    }
}

}  // namespace ku::shell
