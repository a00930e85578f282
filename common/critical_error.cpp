#include "common/critical_error.h"

namespace ku {

namespace {

// The middle of "DOS detected a... error", indexed by the code. A leading n turns the article
// into "an".
constexpr const char* CritErrorText[16] = {
    " write protect",     "n unknown unit",   " drive not ready", "n unknown command",
    " data error (CRC)",  " bad request",     " seek error",      "n unknown media type",
    " sector not found",  " printer out of paper", " write fault", " read fault",
    " general failure",   " reserved",        " reserved",        "n invalid disk change",
};

constexpr const char* WriteProtectQuestion = "Cannot open file. Diskette write-protected. Retry? Y/N";
constexpr const char* NotReadyQuestion = "Diskette error!  Drive not ready or bad diskette. Retry? Y/N";

constexpr uint8_t ActionFail = 3;

uint16_t Append(char* out, uint16_t at, uint16_t room, const char* text) {
    while (*text && at + 1 < room) out[at++] = *text++;
    out[at] = 0;
    return at;
}

}  // namespace

void CriticalErrorHandler::Install() { pc::HookVector(0x24, hook_, &OnCriticalError, this); }

void CriticalErrorHandler::Choose(uint8_t code) {
    CritErrorCode = uint16_t(code & 0x0F);
    if (CritErrorCode == 0) {
        CritErrorMessage = WriteProtectQuestion;
    } else if (CritErrorCode == 2 || CritErrorCode == 12) {
        CritErrorMessage = NotReadyQuestion;
    } else {
        uint16_t n = Append(message_, 0, sizeof message_, "DOS detected a");
        n = Append(message_, n, sizeof message_, CritErrorText[CritErrorCode]);
        Append(message_, n, sizeof message_, " error. Retry? Y/N");
        CritErrorMessage = message_;
    }
}

pc::HandlerResult CriticalErrorHandler::OnCriticalError(void* self, pc::Regs& regs) {
    auto& handler = *static_cast<CriticalErrorHandler*>(self);
    handler.CritErrorFlag = 1;
    // DOS passes the error code in the low byte of DI.
    handler.Choose(uint8_t(regs.DI));
    // The same answer for every code: DOS fails the call and never ends the program itself.
    regs.SetAL(ActionFail);
    return pc::HandlerResult::Answered;
}

}  // namespace ku
