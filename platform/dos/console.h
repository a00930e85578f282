#pragma once
// The console device CON and the DOS character functions 01h-0Ch: output through the BIOS
// teletype (so it lands in video memory) and mirrored to the host's standard output; input from
// the BIOS keyboard, with the line editor of buffered input; DOS's Ctrl+C and Ctrl+Break checks
// and INT 23h. Handles, CON's included, belong to the file services (files.h), which call in here.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/line_editor.h"
#include "program_interface/program_api.h"

namespace pc::dos {

class Dos;

// Whether a console read acts on Ctrl+C and Ctrl+Break (DOS functions 01h, 08h, 0Ah and CON) or
// hands Ctrl+C over as a character (06h, 07h).
enum class BreakCheck : uint8_t { Off, On };

class Console {
public:
    explicit Console(Dos& dos) : dos_(dos) {}

    // INT 21h services (service_table.cpp).
    void KeyboardInputWithEcho(Regs& r);  // 01h
    void DisplayOutput(Regs& r);          // 02h
    void DirectConsoleIo(Regs& r);        // 06h
    void DirectConsoleInput(Regs& r);     // 07h
    void ConsoleInput(Regs& r);           // 08h
    void DisplayString(Regs& r);          // 09h
    void BufferedInput(Regs& r);          // 0Ah
    void CheckInputStatus(Regs& r);       // 0Bh
    void FlushAndRead(Regs& r);           // 0Ch

    // A character to CON: tabs expand to the next multiple of 8 columns.
    void WriteChar(uint8_t c);
    void Write(std::string_view text);
    // Writes to a handle of the current process through the file services (2 is standard error).
    void WriteHandle(uint16_t handle, std::string_view text);
    // A line edited at the keyboard as DOS's buffered input does it (line_editor.h), at most
    // `room` - 1 characters, echoed; the CR that ends it is echoed but not returned.
    std::string ReadLineText(uint8_t room);
    uint8_t CursorColumn() const;
    LineEditor& Editor() { return editor_; }
    // Breaks acted on so far: a line being edited starts again after one.
    uint32_t Breaks() const { return breaks_; }

    // Cooked input from CON as a read by handle gets it: a whole line is read and edited first,
    // with CR LF after it, and then handed out piece by piece; at most `size` bytes to `to`.
    // Ctrl+Z at the start of a line is the end of input (0 bytes).
    uint16_t ReadCooked(FarPtr to, uint16_t size);

    // A key from the BIOS (INT 16h 00h): waits. Extended keys come as 0 and then the scan code.
    // With checks on, a Ctrl+C key or a Ctrl+Break while waiting is acted on (Break) and the read
    // starts again, as DOS restarts the function after INT 23h.
    uint8_t ReadChar(BreakCheck check = BreakCheck::Off);
    bool KeyReady();

    // DOS's break check: a Ctrl+Break the BIOS reported, or a Ctrl+C first in the keyboard buffer,
    // is taken and acted on. Only a program's own calls are checked: inside a resident program's
    // handler (a call made while another call is in progress) or INT 24h the check waits for the
    // next call.
    // True when there was a break.
    bool CheckBreak();
    // "^C" on the console, then INT 23h. A handler that returns with CF set has the current
    // process ended (exit kind 1, Ctrl+Break); one that clears it lets the caller go on.
    void Break();
    // DOS's INT 1Bh handler: the keyboard BIOS saw Ctrl+Break.
    void NoteCtrlBreak() { ctrl_break_ = true; }
    // Ctrl+C checks on every DOS call (BREAK ON), not only on console I/O.
    bool BreakOn() const;

private:
    void ReadLine(uint16_t seg, uint16_t off);
    bool ChecksAllowed() const;

    Dos& dos_;
    // The last character written to CON was a CR: the cursor is back at the start of a line
    // that holds text (a line just entered, before its LF).
    bool after_cr_ = false;
    uint8_t pending_scan_ = 0;
    std::string cooked_line_;  // cooked input not yet read
    bool ctrl_break_ = false;
    uint32_t breaks_ = 0;
    LineEditor editor_;
};

}  // namespace pc::dos
