#pragma once
// One run of kupc: builds the PC from the options (drives, clock, adapter, DOS version, printer),
// starts Z:\COMMAND.COM from DOS's root process with AUTOEXEC.BAT and the -c lines, and runs it
// headless or in a terminal until the PC powers off. Returns kupc's exit code.

#include <iosfwd>
#include <string>

#include "host/kupc_options.h"

namespace ku::host {

class Terminal;

// The exit code kupc gives when the PC cannot be set up (a bad option, a missing folder), and
// when the PC stops on a fault a real PC would crash or hang on.
constexpr int SetupFailed = 2;
constexpr int MachineStopped = 98;

// `terminal` is used when the options are not headless; `out` is the host's standard output
// (DOS standard output mirrored, screens), `err` the one-line messages.
int RunKupc(const KupcOptions& options, std::ostream& out, std::ostream& err, Terminal* terminal);

// The screen as `{Screen}` and --screen-at-exit print it: "=== screen ===", 25 rows of UTF-8
// with their trailing blanks, "=== end ===".
std::string ScreenSnapshot(const std::vector<std::string>& rows);

// Text of DOS standard output for a host terminal or file: code page 437 as UTF-8, and line ends
// as LF: a CR before or right after a LF is dropped, a CR inside a line is kept. Control
// characters other than tab, BEL and BS come out as their code page 437 glyphs (ESC as ←).
class HostText {
public:
    // Converts `bytes`, holding back a CR until the next character shows what it is.
    std::string Convert(std::string_view bytes);
    std::string Finish();
    // The text so far ends a line (or nothing was written).
    bool AtLineStart() const { return at_line_start_ && pending_cr_ == 0; }

private:
    int pending_cr_ = 0;
    bool at_line_start_ = true;
};

}  // namespace ku::host
