#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "program_interface/layouts.h"
#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;
using pc::HandlerResult;
using pc::Regs;

class VideoTest : public ::testing::Test {
protected:
    Regs Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.AX = ax;
        r.BX = bx;
        r.CX = cx;
        r.DX = dx;
        pc_.machine().Raise(0x10, r);
        return r;
    }
    void GotoRowCol(uint8_t row, uint8_t col, uint8_t page = 0) { Video(0x0200, uint16_t(page << 8), 0, uint16_t(row << 8 | col)); }
    void Teletype(const std::string& text) {
        for (char c : text) Video(uint16_t(0x0E00 | uint8_t(c)));
    }
    uint8_t Bda8(uint16_t offset) { return pc_.memory().Read8(FarPtr(pc::bda::Segment, offset)); }
    uint16_t Bda16(uint16_t offset) { return pc_.memory().Read16(FarPtr(pc::bda::Segment, offset)); }
    uint16_t CellWord(uint8_t row, uint8_t col, uint16_t segment = pc::VideoSegmentColour) {
        return pc_.memory().Read16(FarPtr(segment, uint16_t((row * 80 + col) * 2)));
    }
    void SetCell(uint8_t row, uint8_t col, uint16_t word) {
        pc_.memory().Write16(FarPtr(pc::VideoSegmentColour, uint16_t((row * 80 + col) * 2)), word);
    }
    // Every cell gets the letter of its row and an attribute made of its column.
    void FillPattern() {
        for (uint8_t row = 0; row < 25; ++row)
            for (uint8_t col = 0; col < 80; ++col) SetCell(row, col, uint16_t(col << 8 | ('A' + row)));
    }
    pc::CursorState Cursor() { return pc_.machine().bios().Cursor(); }

    ku::test::TestPc pc_;
};

struct ModeCase {
    uint8_t mode;
    uint8_t columns;
    uint16_t segment;
    uint16_t page_size;
    uint16_t cursor_shape;
};

TEST_F(VideoTest, SetModeFillsTheDataAreaClearsTheScreenAndHomesTheCursor) {
    const ModeCase cases[] = {
        {0, 40, 0xB800, 0x0800, 0x0607}, {1, 40, 0xB800, 0x0800, 0x0607}, {2, 80, 0xB800, 0x1000, 0x0607},
        {3, 80, 0xB800, 0x1000, 0x0607}, {7, 80, 0xB000, 0x1000, 0x0B0C},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        pc_.memory().Write16(FarPtr(c.segment, 0x0100), 0x4F41);  // something to clear
        GotoRowCol(5, 7);
        Video(c.mode);
        EXPECT_EQ(Bda8(pc::bda::VideoMode), c.mode);
        EXPECT_EQ(Bda16(pc::bda::ScreenColumns), c.columns);
        EXPECT_EQ(Bda16(pc::bda::VideoPageSize), c.page_size);
        EXPECT_EQ(Bda16(pc::bda::CursorPositions), 0);
        EXPECT_EQ(Bda16(pc::bda::CursorShape), c.cursor_shape);
        EXPECT_EQ(pc_.machine().bios().VideoSegment(), c.segment);
        EXPECT_EQ(pc_.memory().Read16(FarPtr(c.segment, 0x0100)), 0x0720);
        Regs r = Video(0x0F00);
        EXPECT_EQ(r.AL(), c.mode);
        EXPECT_EQ(r.AH(), c.columns);
        EXPECT_EQ(r.BH(), 0);
        auto screen = pc_.Screen();
        ASSERT_EQ(screen.size(), 25u);
        EXPECT_EQ(screen[0].size(), c.columns);
    }
}

TEST_F(VideoTest, ModeWithBitSevenKeepsTheScreenAndAnUnknownModeChangesNothing) {
    SetCell(3, 3, 0x1E58);
    Video(0x0083);
    EXPECT_EQ(CellWord(3, 3), 0x1E58);
    Video(0x0013);  // a graphics mode this adapter does not have
    EXPECT_EQ(Bda8(pc::bda::VideoMode), 3);
    EXPECT_EQ(CellWord(3, 3), 0x1E58);
    ASSERT_FALSE(pc_.machine().log().empty());
    EXPECT_NE(pc_.machine().log().back().find("13h"), std::string::npos);
}

TEST_F(VideoTest, MonochromeMachineStartsInModeSevenAtB000) {
    ku::test::TestPc mono({.Mono = true});
    EXPECT_EQ(mono.memory().Read8(FarPtr(pc::bda::Segment, pc::bda::VideoMode)), 7);
    EXPECT_EQ(mono.machine().bios().VideoSegment(), pc::VideoSegmentMono);
    mono.memory().Write16(FarPtr(pc::VideoSegmentMono, 2), 0x7058);
    EXPECT_EQ(mono.Screen()[0].substr(0, 2), " X");
    EXPECT_EQ(mono.ScreenAttributes()[0][1], 0x70);
}

TEST_F(VideoTest, CursorPositionPerPageAndShape) {
    GotoRowCol(12, 34);
    GotoRowCol(3, 4, 1);
    Video(0x0100, 0, 0x2000);  // hidden cursor
    Regs r = Video(0x0300, 0x0000);
    EXPECT_EQ(r.DX, 0x0C22);
    EXPECT_EQ(r.CX, 0x2000);
    EXPECT_EQ(Video(0x0300, 0x0100).DX, 0x0304);
    EXPECT_FALSE(Cursor().Visible());
    Video(0x0100, 0, 0x0607);
    EXPECT_TRUE(Cursor().Visible());
}

TEST_F(VideoTest, TeletypeKeepsTheCellAttributeAndActsOnControlCharacters) {
    for (uint8_t col = 0; col < 80; ++col) SetCell(0, col, 0x1F20);
    Teletype("ab\bX\rZ");
    EXPECT_EQ(CellWord(0, 0), 0x1F5A);  // CR went back to column 0
    EXPECT_EQ(CellWord(0, 1), 0x1F58);  // BS moved back over "b" without erasing it first
    EXPECT_EQ(Cursor().Column, 1);
    Teletype("\n");
    EXPECT_EQ(Cursor().Row, 1);
    EXPECT_EQ(Cursor().Column, 1);  // LF alone keeps the column
    Teletype("\r\b");
    EXPECT_EQ(Cursor().Column, 0);  // BS stops at the start of the line
    // BEL sounds the speaker and writes nothing.
    Teletype("\a");
    EXPECT_EQ(CellWord(1, 0), 0x0720);
    ASSERT_EQ(pc_.SpeakerLog().size(), 2u);
    EXPECT_TRUE(pc_.SpeakerLog()[0].On);
    EXPECT_FALSE(pc_.SpeakerLog()[1].On);
}

TEST_F(VideoTest, TeletypeWrapsAtTheLastColumnAndScrollsAtTheBottom) {
    FillPattern();
    GotoRowCol(24, 79);
    SetCell(24, 79, 0x3E20);
    SetCell(24, 0, 0x2E59);
    Teletype("!");
    // The character took the last cell in that cell's attribute; the cursor went to column 0 and
    // the page moved up one line, the new bottom line blank in the attribute found under the
    // cursor there (as the IBM BIOS reads it back before scrolling).
    EXPECT_EQ(Cursor().Row, 24);
    EXPECT_EQ(Cursor().Column, 0);
    EXPECT_EQ(CellWord(23, 79), 0x3E21);
    EXPECT_EQ(CellWord(0, 5), 0x0542);  // row B moved to row 0
    for (uint8_t col = 0; col < 80; ++col) EXPECT_EQ(CellWord(24, col), 0x2E20) << int(col);
    auto screen = pc_.Screen();
    EXPECT_EQ(screen[22][0], 'X');
    EXPECT_EQ(screen[24], std::string(80, ' '));
}

struct ScrollCase {
    const char* name;
    uint8_t function;  // 06h up, 07h down
    uint8_t lines;
    uint8_t top, left, bottom, right;
    // Rows 0-9 of column 15 afterwards: the row letter found there, '.' for a blank.
    const char* column15;
};

TEST_F(VideoTest, ScrollWindowMovesOnlyTheWindowAndFillsWithTheGivenAttribute) {
    const ScrollCase cases[] = {
        {"up one", 0x06, 1, 2, 10, 5, 20, "ABDEF.GHIJ"},
        {"up two", 0x06, 2, 2, 10, 5, 20, "ABEF..GHIJ"},
        {"down one", 0x07, 1, 2, 10, 5, 20, "AB.CDEGHIJ"},
        {"zero clears", 0x06, 0, 2, 10, 5, 20, "AB....GHIJ"},
        {"more lines than rows clears", 0x07, 9, 2, 10, 5, 20, "AB....GHIJ"},
        {"window past the edge is clipped", 0x06, 1, 8, 10, 200, 200, "ABCDEFGHJK"},
        {"down two, the whole width", 0x07, 2, 2, 0, 5, 79, "AB..CDGHIJ"},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        FillPattern();
        Video(uint16_t(c.function << 8 | c.lines), 0x1F00, uint16_t(c.top << 8 | c.left),
              uint16_t(c.bottom << 8 | c.right));
        std::string column;
        for (uint8_t row = 0; row < 10; ++row) {
            uint16_t w = CellWord(row, 15);
            column.push_back((w & 0xFF) == ' ' ? '.' : char(w & 0xFF));
            if ((w & 0xFF) == ' ') {
                EXPECT_EQ(w >> 8, 0x1F) << "row " << int(row);
            }
        }
        EXPECT_EQ(column, c.column15);
        // Outside the window nothing moved.
        if (c.left > 9) {
            EXPECT_EQ(CellWord(3, 9), 0x0944);
        }
        if (c.right < 21) {
            EXPECT_EQ(CellWord(3, 21), 0x1544);
        }
    }
}

TEST_F(VideoTest, WriteCharacterRepeatedLeavesTheCursorAndStopsAtThePageEnd) {
    FillPattern();
    GotoRowCol(1, 78);
    Video(0x092A, 0x0070, 3);  // three '*' in 70h from row 1 column 78 on
    EXPECT_EQ(CellWord(1, 78), 0x702A);
    EXPECT_EQ(CellWord(1, 79), 0x702A);
    EXPECT_EQ(CellWord(2, 0), 0x702A);
    EXPECT_EQ(CellWord(2, 1), 0x0143);
    EXPECT_EQ(Cursor().Row, 1);
    EXPECT_EQ(Cursor().Column, 78);
    Video(0x0A2B, 0x0000, 2);  // character only
    EXPECT_EQ(CellWord(1, 78), 0x702B);
    EXPECT_EQ(CellWord(2, 0), 0x702A);
    // Near the end of page 0 the write stops there: page 1's first cell is a canary.
    pc_.memory().Write16(FarPtr(pc::VideoSegmentColour, 0x1000), 0x5555);
    GotoRowCol(24, 79);
    Video(0x0923, 0x0007, 500);
    EXPECT_EQ(CellWord(24, 79), 0x0723);
    EXPECT_EQ(pc_.memory().Read16(FarPtr(pc::VideoSegmentColour, 0x1000)), 0x5555);
}

TEST_F(VideoTest, ReadCharacterAndAttributeAtTheCursor) {
    SetCell(7, 9, 0x4E21);
    GotoRowCol(7, 9);
    EXPECT_EQ(Video(0x0800).AX, 0x4E21);
}

TEST_F(VideoTest, SelectedPageIsWhatTheScreenShows) {
    Video(0x0501);
    EXPECT_EQ(Video(0x0F00).BH(), 1);
    EXPECT_EQ(Bda16(pc::bda::VideoPageOffset), 0x1000);
    GotoRowCol(0, 0, 1);
    Video(0x0E51, 0x0100);  // teletype on page 1
    EXPECT_EQ(pc_.Screen()[0][0], 'Q');
    Video(0x0500);
    EXPECT_EQ(pc_.Screen()[0][0], ' ');
}

TEST_F(VideoTest, UnknownFunctionIsLoggedOnceAndLeavesTheRegisters) {
    Regs r = Video(0x4C12, 0x1234, 0x5678, 0x9ABC);
    Video(0x4C12);
    EXPECT_EQ(r.AX, 0x4C12);
    EXPECT_EQ(r.BX, 0x1234);
    EXPECT_EQ(r.CX, 0x5678);
    EXPECT_EQ(r.DX, 0x9ABC);
    int logged = 0;
    for (const std::string& line : pc_.machine().log()) logged += line.find("INT 10h function 4Ch") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

// DOS writes a run of characters to the BIOS at once, unless a program hooks INT 10h: then the
// hook sees one teletype call per character, tabs expanded, and the screen is the same.
TEST_F(VideoTest, DosConsoleRunsLookTheSameWithAndWithoutAHook) {
    std::string text = "one\ttwo\r\n";
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + " of the run\r\n";
    text += "\tlast";
    auto write = [&] {
        Video(0x0003);
        pc_.dos().files().WriteHandle(1, text);
        return std::make_pair(pc_.Screen(), Cursor().Column);
    };
    auto unhooked = write();
    int teletypes = 0;
    FarPtr bios = pc_.machine().interrupts.Vector(0x10);
    FarPtr hook(0x3000, 0x0100);
    pc_.machine().interrupts.Bind(hook, [&](Regs& r) {
        if (r.AH() == 0x0E) ++teletypes;
        return HandlerResult::PassOn;
    }, &bios, 0x3000, "hook");
    pc_.machine().interrupts.SetVector(0x10, hook);
    auto hooked = write();
    pc_.machine().interrupts.SetVector(0x10, bios);
    EXPECT_EQ(hooked, unhooked);
    EXPECT_EQ(unhooked.first[24], "        last" + std::string(68, ' '));
    EXPECT_EQ(teletypes, int(text.size()) - 2 + 5 + 8);  // each tab as the blanks it stands for
}

TEST_F(VideoTest, DosConsoleOutputLandsOnTheScreen) {
    Regs r;
    r.AX = 0x0200 | 'K';
    r.DX = 'K';
    pc_.machine().Raise(0x21, r);
    EXPECT_EQ(pc_.Screen()[0].substr(0, 1), "K");
    EXPECT_EQ(Cursor().Column, 1);
}

}  // namespace
