#pragma once
// The console device CON and the DOS character functions 01h-0Ch: output through the BIOS
// teletype (so it lands in video memory) and mirrored to the host's standard output; input from
// the BIOS keyboard. Also the standard-handle writes of 40h until the file services take over
// the handles.

#include <cstdint>
#include <string_view>

namespace pc::dos {

class Dos;

class Console {
public:
    explicit Console(Dos& dos) : dos_(dos) {}

    void RegisterServices();

    // A character to CON: tabs expand to the next multiple of 8 columns.
    void WriteChar(uint8_t c);
    void Write(std::string_view text);
    // Standard handles 1 and 2 go to CON; other handles are the file services'.
    void WriteHandle(uint16_t handle, std::string_view text);

    // A key from the BIOS (INT 16h 00h): waits. Extended keys come as 0 and then the scan code.
    uint8_t ReadChar();
    bool KeyReady();

private:
    void ReadLine(uint16_t seg, uint16_t off);

    Dos& dos_;
    uint8_t pending_scan_ = 0;
};

}  // namespace pc::dos
