// The line editor of DOS's buffered input: the template keys, Esc, the history of earlier lines,
// control characters shown as ^ and a letter, the room of the buffer, and the history as a
// command interpreter reads and adds to it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_pc.h"

namespace {

using pc::FarPtr;
using pc::Regs;

struct Lines {
    int count = 1;
    uint8_t room = 40;
    std::vector<std::string> read;
};
Lines* g_lines = nullptr;

// Reads the planned number of lines with 0Ah, each on a row of its own.
class LineReader : public pc::Program {
public:
    uint8_t Main() override {
        FarPtr buffer = pc::TransferArea();
        for (int n = 0; n < g_lines->count; ++n) {
            pc::Write8(buffer, g_lines->room);
            Regs r;
            r.AX = 0x0A00;
            r.DS = buffer.Segment;
            r.DX = buffer.Offset;
            pc::Interrupt(0x21, r);
            std::string line;
            for (uint8_t i = 0; i < pc::Read8(buffer + 1); ++i) line.push_back(char(pc::Read8(buffer + uint16_t(2 + i))));
            g_lines->read.push_back(line);
            Regs lf;  // DOS echoes the Enter as CR alone
            lf.AX = 0x020A;
            lf.DX = 0x0A;
            pc::Interrupt(0x21, lf);
        }
        return 0;
    }
};

struct EditCase {
    const char* keys;
    std::vector<std::string> lines;
};

TEST(LineEditor, TemplateKeysHistoryAndEsc) {
    const EditCase cases[] = {
        {"hello{Enter}{F3}{Enter}", {"hello", "hello"}},
        {"hello{Enter}{F1}{Right}X{F3}{Enter}", {"hello", "heXlo"}},
        {"abcdef{Enter}{F2}d{Enter}", {"abcdef", "abc"}},
        {"abcdef{Enter}{F4}d{F3}{Enter}", {"abcdef", "def"}},
        {"abc{Enter}{Del}{F3}{Enter}", {"abc", "bc"}},
        {"abc{Enter}{Ins}XY{F3}{Enter}", {"abc", "XYabc"}},
        {"abc{F5}{F3}d{Enter}", {"abcd"}},
        {"abc{Esc}de{Enter}", {"de"}},
        {"ab{Backspace}c{Left}d{Enter}", {"ad"}},
        {"one{Enter}two{Enter}{Up}{Up}{Enter}", {"one", "two", "one"}},
        {"one{Enter}{Up}{Down}x{Enter}", {"one", "x"}},
        {"one{Enter}{Up}{Up}{Up}!{Enter}", {"one", "one!"}},
        {"a{F6}{Enter}", {"a\x1A"}},
        {"{F3}{F1}{Up}x{Enter}", {"x"}},  // nothing to copy or recall yet
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.keys);
        ku::test::TestPc pc;
        pc.programs().Register<LineReader>("LINES");
        pc.AddProgramFile("C:\\LINES.COM", "LINES");
        Lines lines;
        lines.count = int(c.lines.size());
        g_lines = &lines;
        pc.Keys(c.keys);
        ASSERT_TRUE(pc.Run("C:\\LINES.COM"));
        EXPECT_EQ(lines.read, c.lines);
    }
}

// What the line shows: control characters as ^ and a letter, erased whole by Backspace; a full
// buffer beeps and takes no more.
TEST(LineEditor, EchoAndRoom) {
    ku::test::TestPc pc;
    pc.programs().Register<LineReader>("LINES");
    pc.AddProgramFile("C:\\LINES.COM", "LINES");
    Lines lines;
    lines.count = 2;
    lines.room = 5;
    g_lines = &lines;
    pc.Keys("x{Ctrl+A}{Backspace}y{F6}{Enter}abcdefg{Enter}");
    ASSERT_TRUE(pc.Run("C:\\LINES.COM"));
    EXPECT_EQ(lines.read, (std::vector<std::string>{"xy\x1A", "abcd"}));
    EXPECT_EQ(pc.Screen()[0].substr(0, 6), "xy^Z  ");
    EXPECT_EQ(pc.Screen()[1].substr(0, 5), "abcd ");
}

// A command interpreter reads the history through INT 2Fh (4811h: line BX into DS:DX, CX bytes
// with the NUL) and adds the lines it was handed (4812h); an added line is recalled by Up.
class HistoryUser : public pc::Program {
public:
    uint8_t Main() override {
        FarPtr buffer = pc::TransferArea();
        pc::WriteBlock(buffer, "added", 6);
        Regs add;
        add.AX = 0x4812;
        add.DS = buffer.Segment;
        add.DX = buffer.Offset;
        pc::Interrupt(0x2F, add);
        LineReader().Main();
        for (uint16_t index = 0;; ++index) {
            Regs get;
            get.AX = 0x4811;
            get.BX = index;
            get.CX = 4;
            get.DS = buffer.Segment;
            get.DX = buffer.Offset;
            pc::Interrupt(0x2F, get);
            if (get.CF()) break;
            char text[4];
            pc::ReadBlock(buffer, text, sizeof text);
            history.push_back(std::string(text) + "/" + std::to_string(get.AX));
        }
        return 0;
    }
    static inline std::vector<std::string> history;
};

TEST(LineEditor, HistoryThroughTheMultiplexInterrupt) {
    ku::test::TestPc pc;
    pc.programs().Register<HistoryUser>("HISTORY");
    pc.AddProgramFile("C:\\HISTORY.COM", "HISTORY");
    Lines lines;
    lines.count = 2;
    g_lines = &lines;
    HistoryUser::history.clear();
    pc.Keys("{Up}{Enter}typed{Enter}");
    ASSERT_TRUE(pc.Run("C:\\HISTORY.COM"));
    EXPECT_EQ(lines.read, (std::vector<std::string>{"added", "typed"}));
    // The same line twice in a row is kept once; each is cut to the room given.
    EXPECT_EQ(HistoryUser::history, (std::vector<std::string>{"add/3", "typ/3"}));
}

}  // namespace
