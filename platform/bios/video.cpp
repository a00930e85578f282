#include "platform/bios/video.h"

#include <cstdio>
#include <cstring>

#include "platform/bios/speaker.h"
#include "program_interface/layouts.h"
#include "platform/machine.h"

namespace pc {

namespace {
constexpr FarPtr Bda(uint16_t offset) { return FarPtr(bda::Segment, offset); }

// CRT controller base ports, kept in the data area for programs that look there.
constexpr uint16_t CrtPortColour = 0x3D4;
constexpr uint16_t CrtPortMono = 0x3B4;
// Colour adapters hold 32 KB of text pages, the monochrome adapter 4 KB (one page).
constexpr uint32_t ColourMemoryBytes = 0x8000;
constexpr uint32_t MonoMemoryBytes = 0x1000;
}  // namespace

Video::Video(Machine& machine, Speaker& speaker) : machine_(machine), speaker_(speaker) {}

uint8_t Video::Mode() const { return machine_.memory.Read8(Bda(bda::VideoMode)); }

uint8_t Video::Columns() const {
    uint16_t columns = machine_.memory.Read16(Bda(bda::ScreenColumns));
    return columns == 40 ? 40 : 80;
}

uint16_t Video::Segment() const { return Mode() == 7 ? VideoSegmentMono : VideoSegmentColour; }

uint8_t Video::ActivePage() const {
    uint8_t page = machine_.memory.Read8(Bda(bda::ActivePage));
    return page < PageCount() ? page : 0;
}

uint8_t Video::PageCount() const { return Mode() == 7 ? 1 : 8; }

uint16_t Video::PageSize() const { return Columns() == 40 ? 0x0800 : 0x1000; }

FarPtr Video::Cell(uint8_t page, uint8_t row, uint8_t column) const {
    return FarPtr(Segment(), uint16_t(page * PageSize() + (row * Columns() + column) * 2));
}

CursorState Video::Cursor(uint8_t page) const {
    CursorState state;
    uint16_t position = machine_.memory.Read16(Bda(uint16_t(bda::CursorPositions + (page & 7) * 2)));
    state.Column = uint8_t(position);
    state.Row = uint8_t(position >> 8);
    state.Shape = machine_.memory.Read16(Bda(bda::CursorShape));
    return state;
}

void Video::SetCursor(uint8_t page, uint8_t row, uint8_t column) {
    machine_.memory.Write16(Bda(uint16_t(bda::CursorPositions + (page & 7) * 2)), uint16_t(row << 8 | column));
}

bool Video::SetMode(uint8_t mode) {
    bool keep_memory = (mode & 0x80) != 0;
    mode &= 0x7F;
    if (mode > 3 && mode != 7) return false;
    Memory& m = machine_.memory;
    bool mono = mode == 7;
    uint8_t columns = mode <= 1 ? 40 : 80;
    m.Write8(Bda(bda::VideoMode), mode);
    m.Write16(Bda(bda::ScreenColumns), columns);
    m.Write16(Bda(bda::VideoPageSize), columns == 40 ? 0x0800 : 0x1000);
    m.Write16(Bda(bda::VideoPageOffset), 0);
    for (uint16_t page = 0; page < 8; ++page) m.Write16(Bda(uint16_t(bda::CursorPositions + page * 2)), 0);
    m.Write16(Bda(bda::CursorShape), mono ? video::CursorShapeMono : video::CursorShapeColour);
    m.Write8(Bda(bda::ActivePage), 0);
    m.Write16(Bda(bda::CrtPort), mono ? CrtPortMono : CrtPortColour);
    m.Write8(Bda(bda::ScreenRowsMinusOne), video::Rows - 1);
    if (!keep_memory) {
        uint32_t bytes = mono ? MonoMemoryBytes : ColourMemoryBytes;
        for (uint32_t offset = 0; offset < bytes; offset += 2)
            m.Write16(FarPtr(Segment(), uint16_t(offset)), uint16_t(video::BlankAttribute << 8 | ' '));
    }
    return true;
}

void Video::Scroll(uint8_t page, Window w, uint8_t lines, uint8_t attribute, Direction direction) {
    bool up = direction == Direction::Up;
    uint8_t last_row = video::Rows - 1;
    uint8_t last_column = uint8_t(Columns() - 1);
    if (w.Bottom > last_row) w.Bottom = last_row;
    if (w.Right > last_column) w.Right = last_column;
    if (w.Top > w.Bottom || w.Left > w.Right) return;
    uint8_t height = uint8_t(w.Bottom - w.Top + 1);
    if (lines == 0 || lines > height) lines = height;
    uint8_t* memory = machine_.memory.Raw();
    auto at = [&](uint8_t row) { return memory + Cell(page, row, w.Left).Linear(); };
    uint32_t row_bytes = uint32_t(w.Right - w.Left + 1) * 2;
    uint32_t stride = uint32_t(Columns()) * 2;
    uint8_t kept = uint8_t(height - lines);
    // The rows kept move as one block when the window is as wide as the page (its rows lie one
    // after the other in video memory), else row by row.
    auto move = [&](uint8_t to, uint8_t from) {
        if (kept == 0) return;
        if (row_bytes == stride) std::memmove(at(to), at(from), kept * stride);
        else
            for (uint8_t i = 0; i < kept; ++i) {
                uint8_t t = up ? uint8_t(to + i) : uint8_t(to - i), f = up ? uint8_t(from + i) : uint8_t(from - i);
                std::memmove(at(t), at(f), row_bytes);
            }
    };
    auto blank = [&](uint8_t row) {
        uint8_t* cell = at(row);
        for (uint32_t i = 0; i < row_bytes; i += 2) {
            cell[i] = ' ';
            cell[i + 1] = attribute;
        }
    };
    if (up) {
        move(w.Top, uint8_t(w.Top + lines));
        for (uint8_t i = kept; i < height; ++i) blank(uint8_t(w.Top + i));
    } else {
        // Moving down, the block's first row is the window's top; row by row, the bottom first.
        if (row_bytes == stride) move(uint8_t(w.Top + lines), w.Top);
        else move(w.Bottom, uint8_t(w.Bottom - lines));
        for (uint8_t i = kept; i < height; ++i) blank(uint8_t(w.Bottom - i));
    }
}

void Video::WriteRepeated(uint8_t page, uint8_t c, const uint8_t* attribute, uint16_t count) {
    CursorState cursor = Cursor(page);
    uint32_t cells = uint32_t(video::Rows) * Columns();
    uint32_t at = uint32_t(cursor.Row) * Columns() + cursor.Column;
    Memory& m = machine_.memory;
    for (uint16_t i = 0; i < count && at < cells; ++i, ++at) {
        FarPtr cell = Cell(page, 0, 0) + uint16_t(at * 2);
        m.Write8(cell, c);
        if (attribute) m.Write8(cell + 1, *attribute);
    }
}

void Video::NewLine(uint8_t page, uint8_t& row) {
    if (row < video::Rows - 1) {
        ++row;
        return;
    }
    // At the bottom the page moves up one line; the new line takes the attribute of the cell
    // the cursor is on, as the IBM BIOS does.
    CursorState cursor = Cursor(page);
    uint8_t attribute = machine_.memory.Read8(Cell(page, row, cursor.Column) + 1);
    Scroll(page, Window{0, 0, uint8_t(video::Rows - 1), uint8_t(Columns() - 1)}, 1, attribute, Direction::Up);
}

void Video::Teletype(uint8_t c, uint8_t page) {
    if (page >= PageCount()) page = ActivePage();
    CursorState cursor = Cursor(page);
    uint8_t row = cursor.Row < video::Rows ? cursor.Row : uint8_t(video::Rows - 1);
    uint8_t column = cursor.Column < Columns() ? cursor.Column : uint8_t(Columns() - 1);
    switch (c) {
    case 0x07:  // BEL
        speaker_.Beep();
        return;
    case 0x08:  // BS: back one column, not past the start of the line, nothing erased
        if (column > 0) --column;
        break;
    case 0x0D:  // CR
        column = 0;
        break;
    case 0x0A:  // LF
        SetCursor(page, row, column);
        NewLine(page, row);
        break;
    default:
        machine_.memory.Write8(Cell(page, row, column), c);
        if (++column >= Columns()) {
            column = 0;
            SetCursor(page, row, column);
            NewLine(page, row);
        }
        break;
    }
    SetCursor(page, row, column);
}

void Video::TeletypeRun(uint8_t page, const uint8_t* text, size_t size) {
    if (page >= PageCount()) page = ActivePage();
    CursorState cursor = Cursor(page);
    uint8_t row = cursor.Row < video::Rows ? cursor.Row : uint8_t(video::Rows - 1);
    uint8_t column = cursor.Column < Columns() ? cursor.Column : uint8_t(Columns() - 1);
    uint8_t columns = Columns();
    uint8_t* memory = machine_.memory.Raw();
    // The cells of the cursor's row; found again only when the row changes.
    uint8_t* line = memory + Cell(page, row, 0).Linear();
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = text[i];
        if (c == 0x07 || c == 0x08 || c == 0x0D || c == 0x0A) {
            // The controls act exactly as one teletype call each.
            SetCursor(page, row, column);
            Teletype(c, page);
            CursorState now = Cursor(page);
            row = now.Row;
            column = now.Column;
            line = memory + Cell(page, row, 0).Linear();
            continue;
        }
        line[column * 2] = c;
        if (++column >= columns) {
            column = 0;
            SetCursor(page, row, column);
            NewLine(page, row);
            line = memory + Cell(page, row, 0).Linear();
        }
    }
    SetCursor(page, row, column);
}

void Video::WriteString(Regs& r) {
    // Function 13h: AL bit 0 moves the cursor along, bit 1 means the string holds char/attribute
    // pairs; BL the attribute otherwise; CX characters from ES:BP, starting at row DH, column DL.
    uint8_t page = r.BH() < PageCount() ? r.BH() : 0;
    CursorState saved = Cursor(page);
    bool move_cursor = (r.AL() & 1) != 0;
    bool with_attributes = (r.AL() & 2) != 0;
    SetCursor(page, r.DH(), r.DL());
    FarPtr text(r.ES, r.BP);
    for (uint16_t i = 0; i < r.CX; ++i) {
        uint8_t c = machine_.memory.Read8(text);
        text = text + 1;
        uint8_t attribute = r.BL();
        if (with_attributes) {
            attribute = machine_.memory.Read8(text);
            text = text + 1;
        }
        if (c == 0x07 || c == 0x08 || c == 0x0A || c == 0x0D) {
            Teletype(c, page);
            continue;
        }
        CursorState at = Cursor(page);
        machine_.memory.Write8(Cell(page, at.Row, at.Column) + 1, attribute);
        Teletype(c, page);
    }
    if (!move_cursor) SetCursor(page, saved.Row, saved.Column);
}

HandlerResult Video::Service(Regs& r) {
    Memory& m = machine_.memory;
    switch (r.AH()) {
    case 0x00:  // Set video mode
        if (!SetMode(r.AL())) {
            char line[48];
            std::snprintf(line, sizeof line, "INT 10h: video mode %02Xh is not supported", r.AL() & 0x7F);
            machine_.LogOnce(line);
        }
        break;
    case 0x01:  // Set cursor shape: CH start line (bit 5 hides), CL end line
        m.Write16(Bda(bda::CursorShape), r.CX);
        break;
    case 0x02:  // Set cursor position: BH page, DH row, DL column
        SetCursor(r.BH(), r.DH(), r.DL());
        break;
    case 0x03: {  // Get cursor position and shape
        CursorState cursor = Cursor(r.BH());
        r.SetDH(cursor.Row);
        r.SetDL(cursor.Column);
        r.CX = cursor.Shape;
        break;
    }
    case 0x05:  // Select active display page
        if (r.AL() < PageCount()) {
            m.Write8(Bda(bda::ActivePage), r.AL());
            m.Write16(Bda(bda::VideoPageOffset), uint16_t(r.AL() * PageSize()));
        }
        break;
    case 0x06:  // Scroll window up
    case 0x07:  // Scroll window down
        Scroll(ActivePage(), Window{r.CH(), r.CL(), r.DH(), r.DL()}, r.AL(), r.BH(),
               r.AH() == 0x06 ? Direction::Up : Direction::Down);
        break;
    case 0x08: {  // Read character and attribute at the cursor: AL character, AH attribute
        uint8_t page = r.BH() < PageCount() ? r.BH() : 0;
        CursorState cursor = Cursor(page);
        r.AX = m.Read16(Cell(page, cursor.Row, cursor.Column));
        break;
    }
    case 0x09: {  // Write character and attribute CX times, cursor unmoved
        uint8_t attribute = r.BL();
        WriteRepeated(r.BH() < PageCount() ? r.BH() : 0, r.AL(), &attribute, r.CX);
        break;
    }
    case 0x0A:  // Write character only CX times
        WriteRepeated(r.BH() < PageCount() ? r.BH() : 0, r.AL(), nullptr, r.CX);
        break;
    case 0x0E:  // Teletype output
        Teletype(r.AL(), r.BH());
        break;
    case 0x0F:  // Get video mode: AL mode, AH columns, BH active page
        r.SetAL(Mode());
        r.SetAH(Columns());
        r.SetBH(ActivePage());
        break;
    case 0x13:  // Write string
        WriteString(r);
        break;
    default: {
        char line[48];
        std::snprintf(line, sizeof line, "INT 10h function %02Xh is not implemented", r.AH());
        machine_.LogOnce(line);
        break;
    }
    }
    return HandlerResult::Answered;
}

std::vector<std::string> Video::ScreenText() const {
    std::vector<std::string> rows;
    uint8_t page = ActivePage();
    for (uint8_t row = 0; row < video::Rows; ++row) {
        std::string text;
        for (uint8_t col = 0; col < Columns(); ++col) text.push_back(char(machine_.memory.Read8(Cell(page, row, col))));
        rows.push_back(std::move(text));
    }
    return rows;
}

std::vector<std::vector<uint8_t>> Video::ScreenAttributes() const {
    std::vector<std::vector<uint8_t>> rows;
    uint8_t page = ActivePage();
    for (uint8_t row = 0; row < video::Rows; ++row) {
        std::vector<uint8_t> attributes;
        for (uint8_t col = 0; col < Columns(); ++col) attributes.push_back(machine_.memory.Read8(Cell(page, row, col) + 1));
        rows.push_back(std::move(attributes));
    }
    return rows;
}

}  // namespace pc
