// The DOS screen around a program's run: taken before the program draws anything and given back,
// cell for cell with mode, attribute, cursor place and cursor shape, when it ends.
#include "common/toolkit.h"
#include "program_interface/layouts.h"

namespace ku {

namespace {

pc::FarPtr Bda(uint16_t offset) { return pc::FarPtr(pc::bda::Segment, offset); }

pc::FarPtr ScreenStart(uint8_t mode) {
    return pc::FarPtr(mode == 7 ? 0xB000 : 0xB800, pc::Read16(Bda(pc::bda::VideoPageOffset)));
}

constexpr uint16_t MaxSavedCells = sizeof(SavedScreen::Area) / 2;

}  // namespace

void Toolkit::SaveDosScreen() {
    SavedScreen& s = SavedDosScreen;
    pc::Regs mode;
    mode.AX = 0x0F00;
    pc::Interrupt(0x10, mode);
    s.Mode = uint8_t(mode.AL() & 0x7F);
    s.Width = mode.AH();
    uint8_t last_row = pc::Read8(Bda(pc::bda::ScreenRowsMinusOne));
    s.Height = last_row == 0 ? ScreenRows : uint8_t(last_row + 1);
    pc::Regs cursor;
    cursor.AX = 0x0300;
    cursor.BX = uint16_t(mode.BH() << 8);
    pc::Interrupt(0x10, cursor);
    s.CursorRow = cursor.DH();
    s.CursorCol = cursor.DL();
    s.CursorStart = cursor.CH();
    s.CursorEnd = cursor.CL();
    // A screen larger than the save area keeps its first 4000 cells; nothing is copied beyond it.
    uint32_t cells = uint32_t(s.Width) * s.Height;
    s.Cells = cells > MaxSavedCells ? MaxSavedCells : uint16_t(cells);
    pc::FarPtr start = ScreenStart(s.Mode);
    pc::ReadBlock(start, s.Area, uint16_t(s.Cells * 2));
    uint16_t under_cursor = uint16_t((s.CursorRow * s.Width + s.CursorCol) * 2 + 1);
    s.Attribute = under_cursor < s.Cells * 2 ? s.Area[under_cursor] : 0x07;
}

void Toolkit::StartProgramScreen() {
    SaveDosScreen();
    critical.Install();
    ClearKeyQueue();
    MonoScreen = 0;
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    QueueArguments(tail);
    if (SavedDosScreen.Mode == 7) MonoScreen = 1;
    SelectMode(MonoScreen ? 7 : 3);
    SetAttribute(0x07);
    ScrollWindow(ScrollDirection::Up, 0, 0, 0, ScreenRows - 1, ScreenColumns - 1);
}

void Toolkit::RestoreDosScreen() {
    const SavedScreen& s = SavedDosScreen;
    SelectMode(s.Mode);
    pc::WriteBlock(ScreenStart(s.Mode), s.Area, uint16_t(s.Cells * 2));
    SetAttribute(s.Attribute);
    pc::Regs cursor;
    cursor.AX = 0x0200;
    cursor.DX = uint16_t(s.CursorRow << 8 | s.CursorCol);
    pc::Interrupt(0x10, cursor);
    pc::Regs shape;
    shape.AX = 0x0100;
    shape.CX = uint16_t(s.CursorStart << 8 | s.CursorEnd);
    pc::Interrupt(0x10, shape);
}

}  // namespace ku
