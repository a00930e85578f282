#pragma once
// The PC BIOS: video (INT 10h, text memory at B800h/B000h), keyboard (INT 09h, INT 16h), timer
// (INT 08h -> INT 1Ch), printer 0 (INT 17h), the speaker on ports 42h/43h/61h, the BIOS data
// area. Its handlers sit at the end of every chain. Knows nothing of DOS.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace pc {

// Where the BIOS entry points live, like a ROM at F000h.
constexpr uint16_t BiosSegment = 0xF000;
constexpr uint16_t VideoSegmentColour = 0xB800;
constexpr uint16_t VideoSegmentMono = 0xB000;

class Bios {
public:
    explicit Bios(Machine& machine);
    ~Bios();

    // Sets up the data area, the video mode (3, or 7 on a monochrome adapter), the vectors and
    // the ports.
    void Install();

    // Host events. The shift state is stored at 0040:0017 before INT 09h is raised, so hooks of
    // INT 09h see it; the last handler puts the key (if it has a character or scan code) into the
    // keyboard buffer.
    void DeliverKey(const KeyEvent& key);
    // INT 08h: the tick count and the midnight flag, then INT 1Ch.
    void DeliverTick();

    uint16_t VideoSegment() const;
    // The 80x25 text screen of page 0: characters (code page 437 bytes) and attributes.
    std::vector<std::string> ScreenText() const;
    std::vector<std::vector<uint8_t>> ScreenAttributes() const;

private:
    Machine& machine_;
};

}  // namespace pc
