#pragma once
// CALLCNT: a small resident program that counts the INT 21h calls made after it and passes every
// one on. It is the package's plain example of hooking and chaining, and the resident program
// that tests load after others. Its count is a word at offset 0 of its data area.

#include <stdint.h>

#include "program_interface/program_api.h"

namespace ku {

class CallCounter : public pc::Program {
public:
    uint8_t Main() override;

private:
    static pc::HandlerResult OnDos(void* self, pc::Regs& regs);

    pc::HookRecord dos_hook_;
    pc::FarPtr count_;
};

}  // namespace ku
