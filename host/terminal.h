#pragma once
// The host terminal behind a small interface: take it over and give it back, write bytes, read
// what was typed with a time limit, ask its size. LinuxTerminal, taken over, is in raw mode on the
// alternate screen, and is restored on every way out (normal exit, exceptions, fatal signals).
// Knows nothing of the PC.

#include <memory>
#include <string>
#include <string_view>

#include "program_interface/result.h"

namespace ku::host {

struct TerminalSize {
    int Columns = 80;
    int Rows = 25;
};

class Terminal {
public:
    virtual ~Terminal() = default;
    // Takes the terminal over for the PC's screen and keys; until then what is written to the
    // standard streams shows as usual. Fails with the message when it cannot.
    virtual pc::Result<void, std::string> Enter() { return {}; }
    // Gives the terminal back as it was before Enter.
    virtual void Leave() {}
    virtual void Write(std::string_view bytes) = 0;
    // The errno of the first write that failed, 0 while none has; after one, writes are dropped.
    virtual int WriteError() const { return 0; }
    // What was typed, waiting at most `timeout_ms` milliseconds (0: only what is there).
    virtual std::string Read(int timeout_ms) = 0;
    virtual TerminalSize Size() = 0;
    // True once after the terminal's size changed.
    virtual bool Resized() = 0;
};

// The terminal on standard input and output, not yet taken over; fails with the message when
// they are not a terminal.
pc::Result<std::unique_ptr<Terminal>, std::string> OpenLinuxTerminal();

}  // namespace ku::host
