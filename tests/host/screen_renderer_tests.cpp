// The terminal renderer: colours, code page 437, and only the cells that changed.

#include <gtest/gtest.h>

#include "host/screen_renderer.h"

namespace ku::host {
namespace {

ScreenFrame Blank(uint8_t attribute = 0x07) {
    ScreenFrame f;
    for (size_t i = 0; i < f.Cells.size(); i += 2) {
        f.Cells[i] = ' ';
        f.Cells[i + 1] = attribute;
    }
    return f;
}

void Put(ScreenFrame& f, int row, int col, uint8_t c, uint8_t attribute = 0x07) {
    f.Cells[size_t((row * ScreenColumns + col) * 2)] = c;
    f.Cells[size_t((row * ScreenColumns + col) * 2 + 1)] = attribute;
}

TEST(ScreenRenderer, AttributesAsSgr) {
    struct Case {
        uint8_t Attribute;
        bool Mono;
        const char* Sgr;
    } cases[] = {
        {0x07, false, "\x1b[0;37;40m"},   {0x1F, false, "\x1b[0;97;44m"}, {0x4E, false, "\x1b[0;93;41m"},
        {0x30, false, "\x1b[0;30;46m"},   {0x8C, false, "\x1b[0;91;40;5m"}, {0x07, true, "\x1b[0;37;40m"},
        {0x0F, true, "\x1b[0;1;97;40m"}, {0x70, true, "\x1b[0;30;47m"}, {0x01, true, "\x1b[0;4;37;40m"},
        {0x00, true, "\x1b[0;30;40m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenRenderer::AttributeSgr(c.Attribute, c.Mono), c.Sgr) << int(c.Attribute) << " mono " << c.Mono;
}

TEST(ScreenRenderer, FirstFrameDrawsEveryCellThenOnlyChanges) {
    ScreenRenderer renderer;
    ScreenFrame frame = Blank();
    std::string first = renderer.Render(frame);
    EXPECT_GE(first.size(), size_t(ScreenRows * ScreenColumns));
    EXPECT_EQ(renderer.Render(frame), "");  // nothing changed, the cursor stayed

    Put(frame, 10, 20, 0xC9, 0x1F);  // ╔ bright white on blue
    std::string one = renderer.Render(frame);
    EXPECT_EQ(one, "\x1b[11;21H\x1b[0;97;44m\xe2\x95\x94\x1b[1H");
}

TEST(ScreenRenderer, NeighbouringCellsNeedNoMoveAndTheCursorFollows) {
    ScreenRenderer renderer;
    ScreenFrame frame = Blank();
    renderer.Render(frame);
    Put(frame, 0, 0, 'A');
    Put(frame, 0, 1, 'B');
    frame.CursorRow = 0;
    frame.CursorColumn = 2;
    EXPECT_EQ(renderer.Render(frame), "AB");
    // A gap on the row is stepped over; the next row after the last column is CR LF.
    Put(frame, 0, 5, 'C');
    Put(frame, 0, 79, 'D');
    Put(frame, 1, 0, 'E');
    frame.CursorRow = 1;
    frame.CursorColumn = 1;
    EXPECT_EQ(renderer.Render(frame), "\x1b[3CC\x1b[73CD\r\nE");
    frame.CursorVisible = false;
    EXPECT_EQ(renderer.Render(frame), "\x1b[?25l");
    renderer.Invalidate();
    std::string redraw = renderer.Render(frame);
    EXPECT_GE(redraw.size(), size_t(ScreenRows * ScreenColumns));
    // A whole screen moves the cursor once: the rows follow each other with CR LF.
    EXPECT_EQ(redraw.find("\x1b[2H"), std::string::npos);
    size_t crlf = 0;
    for (size_t at = 0; (at = redraw.find("\r\n", at)) != std::string::npos; ++at) ++crlf;
    EXPECT_EQ(crlf, size_t(ScreenRows - 1));
}

}  // namespace
}  // namespace ku::host
