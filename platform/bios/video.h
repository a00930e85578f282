#pragma once
// The video BIOS (INT 10h) of a colour/monochrome text adapter: modes 0-3 (40 and 80 column
// colour text at B800h) and 7 (monochrome at B000h), cursors, scrolling, character writes and the
// teletype. Video memory and the BIOS data area are its only state; it owns no other device and
// knows nothing of DOS.

#include <cstdint>
#include <string>
#include <vector>

#include "program_interface/program_api.h"

namespace pc {

class Machine;
class Speaker;

constexpr uint16_t VideoSegmentColour = 0xB800;
constexpr uint16_t VideoSegmentMono = 0xB000;

namespace video {
constexpr uint8_t Rows = 25;
constexpr uint8_t BlankAttribute = 0x07;
// Default cursor shapes (start line in the high byte, end line in the low byte) of the IBM
// colour and monochrome adapters; bit 5 of the start line hides the cursor.
constexpr uint16_t CursorShapeColour = 0x0607;
constexpr uint16_t CursorShapeMono = 0x0B0C;
constexpr uint16_t CursorHidden = 0x2000;
}  // namespace video

struct CursorState {
    uint8_t Row = 0;
    uint8_t Column = 0;
    uint16_t Shape = video::CursorShapeColour;
    bool Visible() const { return (Shape & video::CursorHidden) == 0; }
};

class Video {
public:
    Video(Machine& machine, Speaker& speaker);

    // The INT 10h service: the end of every INT 10h chain.
    HandlerResult Service(Regs& regs);

    // Sets a text mode as function 00h does; false (and nothing changed) for a mode this adapter
    // does not have. Bit 7 of `mode` keeps video memory as it is.
    bool SetMode(uint8_t mode);

    uint8_t Mode() const;
    uint8_t Columns() const;
    uint16_t Segment() const;
    uint8_t ActivePage() const;
    CursorState Cursor(uint8_t page) const;

    // The active page as the display shows it: 25 rows of Columns() bytes (code page 437), and
    // the attribute of every cell.
    std::vector<std::string> ScreenText() const;
    std::vector<std::vector<uint8_t>> ScreenAttributes() const;

    // Function 0Eh: writes `c` at the cursor of `page` in the attribute already in the cell and
    // moves the cursor; CR, LF, BS and BEL act, and the page scrolls up at the bottom.
    void Teletype(uint8_t c, uint8_t page);
    // As many teletype calls, one for each byte of `text`, in one go.
    void TeletypeRun(uint8_t page, const uint8_t* text, size_t size);

private:
    struct Window {
        uint8_t Top, Left, Bottom, Right;
    };

    uint8_t PageCount() const;
    uint16_t PageSize() const;
    FarPtr Cell(uint8_t page, uint8_t row, uint8_t column) const;
    void SetCursor(uint8_t page, uint8_t row, uint8_t column);
    // Functions 06h/07h: moves the window's rows up (or down) by `lines`, filling the rows that
    // come free with blanks in `attribute`; 0 lines (or as many as the window has) clears it.
    enum class Direction : uint8_t { Up, Down };
    void Scroll(uint8_t page, Window window, uint8_t lines, uint8_t attribute, Direction direction);
    // Functions 09h/0Ah: `count` copies of `c` from the cursor on, not moving it; stops at the
    // end of the page.
    void WriteRepeated(uint8_t page, uint8_t c, const uint8_t* attribute, uint16_t count);
    void WriteString(Regs& regs);
    void NewLine(uint8_t page, uint8_t& row);

    Machine& machine_;
    Speaker& speaker_;
};

}  // namespace pc
