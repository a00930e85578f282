#pragma once
// Printer 0 of the BIOS printer service (INT 17h): characters go to a host TextSink, and a
// host-side fault script makes chosen characters fail with a time-out, an I/O error or paper out.
// Owns the printer's state and its data-area port entry; knows nothing of DOS or the programs.

#include <cstdint>
#include <optional>
#include <vector>

#include "program_interface/program_api.h"

namespace pc {

class Machine;
class TextSink;

// Status bits returned in AH (IBM PC technical reference, printer adapter).
namespace printer_status {
constexpr uint8_t NotBusy = 0x80;
constexpr uint8_t Acknowledge = 0x40;
constexpr uint8_t OutOfPaper = 0x20;
constexpr uint8_t Selected = 0x10;
constexpr uint8_t IoError = 0x08;
constexpr uint8_t TimeOut = 0x01;
// What a printer that took a character (or is ready for one) answers.
constexpr uint8_t Ready = NotBusy | Selected;
}  // namespace printer_status

// A failing printer answers with exactly these status bits.
enum class PrinterFaultKind : uint8_t {
    TimeOut = printer_status::TimeOut,
    IoError = printer_status::IoError,
    PaperOut = printer_status::OutOfPaper,
    PaperOutIoError = printer_status::OutOfPaper | printer_status::IoError,
};

// The printer as its user leaves it: switched on, switched off (not selected: the BIOS gives up
// with a time-out), out of paper, or busy (bit 7 clear: a character waits and times out). While it
// is not on, nothing prints, whatever the fault script holds.
enum class PrinterSwitch : uint8_t { On, Off, PaperOut, Busy };

// One entry of the fault script. When the next character to print is the one at index `At`
// (the count of characters printed so far), every print attempt fails with the fault's status
// and prints nothing, until the host clears it or, with `FailCount` above 0, until that many
// attempts have failed.
struct PrinterFault {
    uint32_t At = 0;
    PrinterFaultKind Kind = PrinterFaultKind::TimeOut;
    uint32_t FailCount = 0;  // 0: holds until ClearFault
};

class Printer {
public:
    explicit Printer(Machine& machine);

    // Puts the port address of printer 0 into the data area.
    void Install();
    // INT 17h: DX the printer number; 00h print AL, 01h initialise, 02h status; AH the status.
    HandlerResult Service(Regs& regs);

    // Where printed characters go; none discards them.
    void SetSink(TextSink* sink) { sink_ = sink; }

    // Replaces the fault script. Faults at the same index hold one after the other, in order.
    void SetFaults(std::vector<PrinterFault> faults);
    void AddFault(const PrinterFault& fault);
    // Clears the fault that holds the printer now, if any: the next attempt prints.
    void ClearFault();
    std::optional<PrinterFaultKind> ActiveFault() const;

    void SetSwitch(PrinterSwitch state) { switch_ = state; }
    PrinterSwitch Switch() const { return switch_; }

    uint32_t Printed() const { return printed_; }
    uint32_t FailedAttempts() const { return failed_attempts_; }

private:
    // Drops script entries whose character has been printed already.
    void DropPassed();
    uint8_t Status() const;
    uint8_t Print(uint8_t c);

    Machine& machine_;
    TextSink* sink_ = nullptr;
    std::vector<PrinterFault> faults_;  // in the order of their index, stable
    PrinterSwitch switch_ = PrinterSwitch::On;
    uint32_t printed_ = 0;
    uint32_t failed_attempts_ = 0;
};

}  // namespace pc
