#include "platform/dos/console.h"

#include <algorithm>

#include "platform/bios/bios.h"

#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/dos/processes.h"
#include "program_interface/layouts.h"

namespace pc::dos {

void Console::WriteChar(uint8_t c) {
    Machine& machine = dos_.machine();
    if (c == '\t') {
        uint8_t column = machine.memory.Read8(FarPtr(bda::Segment, bda::CursorPositions));
        do WriteChar(' ');
        while (++column % 8 != 0);
        return;
    }
    after_cr_ = c == '\r';
    Regs r;
    r.AX = uint16_t(0x0E00 | c);
    r.BX = 0x0007;
    machine.Raise(0x10, r);
    if (TextSink* mirror = machine.console_mirror()) mirror->Write(std::string_view(reinterpret_cast<const char*>(&c), 1));
}

void Console::Write(std::string_view text) {
    Machine& machine = dos_.machine();
    // While nobody hooks INT 10h, a run of characters goes to the BIOS in one piece: what the
    // screen shows is the same as from one teletype call per character, which a program that
    // hooks the vector still sees.
    if (machine.interrupts.Vector(0x10) != Bios::EntryOf(0x10)) {
        for (char c : text) WriteChar(uint8_t(c));
        return;
    }
    while (!text.empty()) {
        size_t run = text.find('\t');
        if (run == 0) {
            WriteChar('\t');
            text.remove_prefix(1);
            continue;
        }
        if (run == std::string_view::npos) run = text.size();
        machine.bios().video().TeletypeRun(0, reinterpret_cast<const uint8_t*>(text.data()), run);
        after_cr_ = text[run - 1] == '\r';
        if (TextSink* mirror = machine.console_mirror()) mirror->Write(text.substr(0, run));
        text.remove_prefix(run);
    }
}

void Console::WriteHandle(uint16_t handle, std::string_view text) { dos_.files().WriteHandle(handle, text); }

bool Console::KeyReady() {
    if (pending_scan_ != 0) return true;
    Regs r;
    r.AX = 0x0100;
    dos_.machine().Raise(0x16, r);
    return !r.ZF();
}

bool Console::BreakOn() const {
    return dos_.machine().memory.Read8(FarPtr(KernelDataSegment, kernel_data::BreakFlag)) != 0;
}

bool Console::ChecksAllowed() const {
    // Not inside INT 24h either: its question reads keys, and a Ctrl+C there is only a key.
    if (dos_.machine().memory.Read8(FarPtr(KernelDataSegment, kernel_data::ErrorMode)) != 0) return false;
    return dos_.machine().interrupts.CallerSegment() == dos_.CurrentPsp();
}

bool Console::CheckBreak() {
    if (!ChecksAllowed()) return false;
    if (ctrl_break_) {
        ctrl_break_ = false;
        Break();
        return true;
    }
    Regs peek;
    peek.AX = 0x0100;
    dos_.machine().Raise(0x16, peek);
    if (peek.ZF() || peek.AL() != 0x03) return false;
    Regs take;
    take.AX = 0x0000;
    dos_.machine().Raise(0x16, take);
    Break();
    return true;
}

void Console::Break() {
    ++breaks_;
    pending_scan_ = 0;
    // "^C" stands on a line of its own rather than over a line just entered.
    Write(after_cr_ ? "\n^C\r\n" : "^C\r\n");
    Regs r;
    dos_.machine().Raise(0x23, r);
    // DOS's own process has nothing to end.
    if (!r.CF() || dos_.CurrentPsp() == dos_.processes().RootPsp()) return;
    dos_.processes().Terminate(0, ExitKind::CtrlBreak);
}

uint8_t Console::ReadChar(BreakCheck check) {
    if (pending_scan_ != 0) {
        uint8_t scan = pending_scan_;
        pending_scan_ = 0;
        return scan;
    }
    bool checked = check == BreakCheck::On && ChecksAllowed();
    for (;;) {
        // DOS lets resident programs work while it waits for a key: INT 28h, then the BIOS read.
        while (!KeyReady()) {
            if (checked && ctrl_break_) {
                ctrl_break_ = false;
                Break();
                continue;
            }
            Regs idle;
            dos_.machine().Raise(0x28, idle);
            dos_.machine().WaitForInput();
        }
        if (checked && ctrl_break_) {
            ctrl_break_ = false;
            Break();
            continue;
        }
        Regs r;
        r.AX = 0x0000;
        dos_.machine().Raise(0x16, r);
        if (r.AL() == 0 || r.AL() == 0xE0) {
            if (r.AL() == 0xE0 && r.AH() == 0) return 0xE0;
            pending_scan_ = r.AH();
            return 0;
        }
        if (checked && r.AL() == 0x03) {
            Break();
            continue;
        }
        return r.AL();
    }
}

std::string Console::ReadLineText(uint8_t room) { return editor_.Edit(*this, room); }

uint8_t Console::CursorColumn() const {
    return dos_.machine().memory.Read8(FarPtr(bda::Segment, bda::CursorPositions));
}

uint16_t Console::ReadCooked(FarPtr to, uint16_t size) {
    if (cooked_line_.empty()) {
        cooked_line_ = ReadLineText(128);
        if (!cooked_line_.empty() && cooked_line_[0] == 0x1A) {
            cooked_line_.clear();
            Write("\r\n");
            return 0;
        }
        cooked_line_ += "\r\n";
        Write("\n");
    }
    uint16_t n = uint16_t(std::min<size_t>(size, cooked_line_.size()));
    dos_.machine().memory.WriteBlock(to, cooked_line_.data(), n);
    cooked_line_.erase(0, n);
    return n;
}

void Console::ReadLine(uint16_t seg, uint16_t off) {
    // Buffered input: byte 0 the room, byte 1 the count read, then the text and CR.
    Memory& m = dos_.machine().memory;
    FarPtr buffer(seg, off);
    uint8_t room = m.Read8(buffer);
    if (room == 0) return;
    std::string line = ReadLineText(room);
    m.WriteBlock(buffer + 2, line.data(), uint32_t(line.size()));
    m.Write8(buffer + uint16_t(2 + line.size()), '\r');
    m.Write8(buffer + 1, uint8_t(line.size()));
}

void Console::KeyboardInputWithEcho(Regs& r) {
    uint8_t c = ReadChar(BreakCheck::On);
    if (c != 0) WriteChar(c);
    r.SetAL(c);
}

// The character services write to standard output, as DOS's do: redirected with it.
void Console::DisplayOutput(Regs& r) {
    CheckBreak();
    char c = char(r.DL());
    WriteHandle(1, std::string_view(&c, 1));
    r.SetAL(r.DL());
}

void Console::DirectConsoleIo(Regs& r) {
    if (r.DL() != 0xFF) {
        WriteChar(r.DL());
        r.SetAL(r.DL());
        return;
    }
    if (!KeyReady()) {
        r.SetAL(0);
        r.SetZF(true);
        return;
    }
    r.SetAL(ReadChar());
    r.SetZF(false);
}

void Console::DirectConsoleInput(Regs& r) { r.SetAL(ReadChar()); }

void Console::ConsoleInput(Regs& r) { r.SetAL(ReadChar(BreakCheck::On)); }

void Console::DisplayString(Regs& r) {
    CheckBreak();
    Memory& m = dos_.machine().memory;
    FarPtr p(r.DS, r.DX);
    std::string text;
    for (uint16_t i = 0; i < 0xFFFF; ++i) {
        uint8_t c = m.Read8(p + i);
        if (c == '$') break;
        text.push_back(char(c));
    }
    WriteHandle(1, text);
    r.SetAL('$');
}

void Console::BufferedInput(Regs& r) { ReadLine(r.DS, r.DX); }

void Console::CheckInputStatus(Regs& r) {
    CheckBreak();
    r.SetAL(KeyReady() ? 0xFF : 0x00);
}

void Console::FlushAndRead(Regs& r) {
    pending_scan_ = 0;
    while (KeyReady()) ReadChar();
    uint8_t function = r.AL();
    if (function == 0x01 || function == 0x06 || function == 0x07 || function == 0x08 || function == 0x0A) {
        r.SetAH(function);
        dos_.Dispatch(r);
    }
}

}  // namespace pc::dos
