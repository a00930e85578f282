#include "platform/bios/printer.h"

#include <algorithm>
#include <cstdio>

#include "program_interface/layouts.h"
#include "platform/machine.h"

namespace pc {

namespace {
// LPT1 of a PC/AT; the BIOS counts printer 0 as present when its port word is not 0.
constexpr uint16_t Lpt1Port = 0x378;
// The busy-wait count (in units of about a second) the BIOS waits before a time-out.
constexpr uint8_t DefaultTimeout = 20;
}  // namespace

Printer::Printer(Machine& machine) : machine_(machine) {}

void Printer::Install() {
    Memory& m = machine_.memory;
    m.Write16(FarPtr(bda::Segment, bda::PrinterPorts), Lpt1Port);
    m.Write8(FarPtr(bda::Segment, bda::PrinterTimeouts), DefaultTimeout);
}

void Printer::SetFaults(std::vector<PrinterFault> faults) {
    std::stable_sort(faults.begin(), faults.end(), [](const PrinterFault& a, const PrinterFault& b) { return a.At < b.At; });
    faults_ = std::move(faults);
    DropPassed();
}

void Printer::AddFault(const PrinterFault& fault) {
    auto place = std::upper_bound(faults_.begin(), faults_.end(), fault.At,
                                  [](uint32_t at, const PrinterFault& f) { return at < f.At; });
    faults_.insert(place, fault);
    DropPassed();
}

void Printer::DropPassed() {
    std::erase_if(faults_, [this](const PrinterFault& f) { return f.At < printed_; });
}

std::optional<PrinterFaultKind> Printer::ActiveFault() const {
    if (faults_.empty() || faults_.front().At != printed_) return std::nullopt;
    return faults_.front().Kind;
}

void Printer::ClearFault() {
    if (ActiveFault()) faults_.erase(faults_.begin());
}

uint8_t Printer::Status() const {
    switch (switch_) {
    case PrinterSwitch::Off: return printer_status::TimeOut;
    case PrinterSwitch::PaperOut: return printer_status::OutOfPaper | printer_status::IoError;
    case PrinterSwitch::Busy: return printer_status::Selected;
    case PrinterSwitch::On: break;
    }
    std::optional<PrinterFaultKind> fault = ActiveFault();
    return fault ? uint8_t(*fault) : printer_status::Ready;
}

uint8_t Printer::Print(uint8_t c) {
    if (switch_ != PrinterSwitch::On) {
        ++failed_attempts_;
        // A busy printer never takes the character: the BIOS's wait ends in a time-out.
        return switch_ == PrinterSwitch::Busy ? uint8_t(printer_status::Selected | printer_status::TimeOut) : Status();
    }
    if (ActiveFault()) {
        ++failed_attempts_;
        PrinterFault& fault = faults_.front();
        uint8_t status = uint8_t(fault.Kind);
        if (fault.FailCount > 0 && --fault.FailCount == 0) faults_.erase(faults_.begin());
        return status;
    }
    if (sink_) sink_->Write(std::string_view(reinterpret_cast<const char*>(&c), 1));
    ++printed_;
    DropPassed();
    return printer_status::Ready;
}

HandlerResult Printer::Service(Regs& r) {
    // Only printer 0 is attached; a call for another one returns as the BIOS does when it finds
    // no port for it, with the registers untouched.
    if (r.DX != 0) return HandlerResult::Answered;
    switch (r.AH()) {
    case 0x00:  // Print the character in AL
        r.SetAH(Print(r.AL()));
        break;
    case 0x01:  // Initialise the printer
    case 0x02:  // Printer status
        r.SetAH(Status());
        break;
    default: {
        char line[48];
        std::snprintf(line, sizeof line, "INT 17h function %02Xh is not implemented", r.AH());
        machine_.LogOnce(line);
        break;
    }
    }
    return HandlerResult::Answered;
}

}  // namespace pc
