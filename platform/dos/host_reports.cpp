#include "platform/dos/host_reports.h"

#include "platform/dos/dos.h"
#include "platform/dos/processes.h"

namespace pc::dos {

namespace {

// The environment of the host's process: no strings (the empty string that ends them), the
// count of 1, the program path and its NUL.
constexpr uint16_t EnvironmentBytes = 3 + HostReports::ProgramPathMax + 1;
constexpr uint16_t ProgramPathOffset = 3;

}  // namespace

bool HostReports::Prepare(const std::string& name) {
    if (psp_ != 0) return true;
    auto psp = dos_.processes().CreateHostProcess(name, DataBytes / 16, EnvironmentBytes);
    if (!psp) return false;
    psp_ = *psp;
    Memory& m = dos_.machine().memory;
    uint16_t env = m.Read16(FarPtr(psp_, 0x2C));
    m.Write8(FarPtr(env, 0), 0);
    m.Write16(FarPtr(env, 1), 1);
    return true;
}

void HostReports::SetProgram(const std::string& program) {
    Memory& m = dos_.machine().memory;
    uint16_t env = m.Read16(FarPtr(psp_, 0x2C));
    size_t length = std::min<size_t>(program.size(), ProgramPathMax);
    m.WriteBlock(FarPtr(env, ProgramPathOffset), program.data(), uint32_t(length));
    m.Write8(FarPtr(env, uint16_t(ProgramPathOffset + length)), 0);
}

Regs HostReports::RaiseAs(uint8_t vector, Regs regs) {
    // The host's process is the current one for the length of the call, whatever runs now.
    struct Scope {
        HostReports& reports;
        uint16_t saved_psp;
        ~Scope() {
            reports.dos_.SetCurrentPsp(saved_psp);
            reports.active_ = false;
            reports.expected_.reset();
        }
    } scope{*this, dos_.CurrentPsp()};
    active_ = true;
    dos_.SetCurrentPsp(psp_);
    dos_.machine().interrupts.Raise(vector, regs);
    return regs;
}

Regs HostReports::Report(const HostCall& call) {
    if (psp_ == 0) return Regs{};
    SetProgram(call.Program);
    Memory& m = dos_.machine().memory;
    size_t length = std::min<size_t>(call.Path.size(), DataBytes - 1);
    m.WriteBlock(Data(), call.Path.data(), uint32_t(length));
    m.Write8(Data() + uint16_t(length), 0);
    Regs regs;
    regs.SetAH(call.Function);
    regs.SetAL(call.Mode);
    regs.DS = Data().Segment;
    regs.DX = Data().Offset;
    // 4Bh's parameter block: ES:BX, never read.
    regs.ES = regs.DS;
    regs.BX = uint16_t(Data().Offset + length + 1);
    expected_ = regs;
    return RaiseAs(0x21, regs);
}

Regs HostReports::Raise(uint8_t vector, Regs regs, const std::string& data) {
    if (psp_ == 0) return regs;
    size_t length = std::min<size_t>(data.size(), DataBytes);
    dos_.machine().memory.WriteBlock(Data(), data.data(), uint32_t(length));
    regs.DS = Data().Segment;
    return RaiseAs(vector, regs);
}

bool HostReports::AnswerExpected(Regs& regs) {
    if (regs.AX != expected_->AX || regs.DS != expected_->DS || regs.DX != expected_->DX) return false;
    expected_.reset();
    regs.SetCF(false);
    return true;
}

}  // namespace pc::dos
