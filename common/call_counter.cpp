#include "common/call_counter.h"

#include "common/dos_api.h"

namespace ku {

pc::HandlerResult CallCounter::OnDos(void* self, pc::Regs&) {
    auto* me = static_cast<CallCounter*>(self);
    pc::Write16(me->count_, uint16_t(pc::Read16(me->count_) + 1));
    return pc::HandlerResult::PassOn;
}

uint8_t CallCounter::Main() {
    count_ = pc::DataArea();
    pc::Write16(count_, 0);
    pc::HookVector(0x21, dos_hook_, &CallCounter::OnDos, this);
    dos::WriteStdout("CALLCNT resident\r\n");
    // Keep everything up to the stack.
    pc::FarPtr stack = pc::StackPosition();
    uint16_t keep = uint16_t((stack.Offset >> 4) + 1);
    pc::TerminateResident(0, keep);
}

}  // namespace ku
