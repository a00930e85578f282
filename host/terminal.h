#pragma once
// The host terminal behind a small interface: write bytes, read what was typed with a time
// limit, ask its size. LinuxTerminal puts a real terminal into raw mode on the alternate screen
// and restores it on every way out (normal exit, exceptions, fatal signals). Knows nothing of
// the PC.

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
    virtual void Write(std::string_view bytes) = 0;
    // The errno of the first write that failed, 0 while none has; after one, writes are dropped.
    virtual int WriteError() const { return 0; }
    // What was typed, waiting at most `timeout_ms` milliseconds (0: only what is there).
    virtual std::string Read(int timeout_ms) = 0;
    virtual TerminalSize Size() = 0;
    // True once after the terminal's size changed.
    virtual bool Resized() = 0;
};

// The terminal on standard input and output; fails with the message when they are not a
// terminal.
pc::Result<std::unique_ptr<Terminal>, std::string> OpenLinuxTerminal();

}  // namespace ku::host
