#include "monitor/watched_calls.h"

namespace ku::monitor {

namespace {
// The open mode's low two bits: 0 read, 1 write, 2 both, 3 none.
uint8_t FlagsOfOpenMode(uint8_t mode) {
    switch (mode & 3) {
    case 0: return access::Read;
    case 1: return access::Write;
    case 2: return access::Read | access::Write;
    default: return 0;
    }
}
}  // namespace

bool ClassifyDosCall(const pc::Regs& regs, WatchedCall& call) {
    call.Route = AccessRoute::Dos;
    call.Function = regs.AH();
    call.Mode = 0;
    call.Name = pc::FarPtr(regs.DS, regs.DX);
    call.Fcb = false;
    switch (regs.AH()) {
    case 0x3C:  // Create file
    case 0x5B:  // Create new file
        return true;
    case 0x3D:  // Open file
        call.Mode = regs.AL();
        return true;
    case 0x4B:  // Load or execute: 0, 1, 3 and 4 only
        call.Mode = regs.AL();
        return regs.AL() <= 4 && regs.AL() != 2;
    case 0x6C:  // Extended open or create: the name in DS:SI, the mode in BL
        call.Mode = regs.BL();
        call.Name = pc::FarPtr(regs.DS, regs.SI);
        return true;
    case 0x0F:  // Open file with FCB
    case 0x16:  // Create file with FCB
        call.Fcb = true;
        return true;
    default:
        return false;
    }
}

WatchedCall ClassifyInternalOpen(const pc::Regs& regs) {
    return WatchedCall{AccessRoute::Multiplex, 0x3D, regs.CL(), pc::FarPtr(regs.DS, regs.DX), false};
}

uint8_t AccessFlagsOf(const WatchedCall& call) {
    switch (call.Function) {
    case 0x3D:
    case 0x6C:
        return FlagsOfOpenMode(call.Mode);
    case 0x4B:
        if (call.Mode == 0 || call.Mode == 4) return access::Execute;
        if (call.Mode == 3) return access::Overlay;
        return 0;
    default:
        return access::Read | access::Write;
    }
}

InterruptCodeText CodeTextOf(const WatchedCall& call) {
    if (call.Route == AccessRoute::Multiplex)
        return MakeInterruptCodeText(0x2F, uint8_t(resident::InternalOpenFunction >> 8),
                                     uint8_t(resident::InternalOpenFunction & 0xFF));
    return MakeInterruptCodeText(0x21, call.Function, call.Mode);
}

}  // namespace ku::monitor
