// The line reader through the PC: a program opens a file, reads it line by line with the
// toolkit's disk bracket, and the test compares the lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/dos_api.h"
#include "common/line_reader.h"
#include "common/toolkit.h"
#include "tests/monitor/monitor_support.h"

namespace {

using namespace ku::test;

constexpr pc::ProgramLayout ReaderLayout{0x0400, 0x0C00, 0x0400, 0x0800};
constexpr uint16_t BufferPlace = 0x0340;

class LineReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc_.programs().Register<ScriptedProgram>("READER", ReaderLayout);
        pc_.AddProgramFile("C:\\READER.EXE", "READER");
    }
    void TearDown() override { ClearScripts(); }

    // Reads C:\TEXT.TXT with lines of at most `longest` characters until the reader says there
    // is no more (at most 1000 calls); after the last call the program waits for one key.
    std::vector<std::string> ReadAll(uint16_t longest, const char* message = nullptr) {
        std::vector<std::string> lines;
        SetScript("READER", [&, longest, message]() -> uint8_t {
            ku::Toolkit ui;
            ui.Init();
            ui.critical.Install();
            ku::LineReader reader(ui);
            reader.Reset(pc::TransferArea() + BufferPlace);
            ku::dos::Status opened = ku::dos::Open("C:\\TEXT.TXT", ku::dos::OpenMode::Read);
            if (!opened.Ok()) return 1;
            char line[200];
            for (int i = 0; i < 1000; ++i) {
                std::fill(std::begin(line), std::end(line), '#');
                if (!reader.ReadLine(opened.Value(), line, longest, message)) {
                    // Every later call also says "no line".
                    EXPECT_EQ(reader.ReadLine(opened.Value(), line, longest, message), 0);
                    break;
                }
                EXPECT_EQ(line[std::strlen(line) + 1], '#') << "written past the NUL";
                lines.push_back(line);
            }
            ku::dos::Close(opened.Value());
            ui.ReadKey();
            return 0;
        });
        pc_.Keys(keys_ + "{Screen}x");
        EXPECT_EQ(pc_.Run("C:\\READER.EXE"), 0);
        return lines;
    }

    TestPc pc_;
    std::string keys_;
};

struct ReadCase {
    const char* Name;
    std::string Bytes;
    uint16_t Longest;
    std::vector<std::string> Lines;
};

class ReadLineCases : public LineReaderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLineCases, DeliversTheLines) {
    const ReadCase& c = GetParam();
    pc_.WriteHostFile('C', "TEXT.TXT", c.Bytes);
    EXPECT_EQ(ReadAll(c.Longest), c.Lines) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadLineCases,
    ::testing::Values(
        ReadCase{"crlf", "AB\r\nCD\r\n", 10, {"AB", "CD"}},
        ReadCase{"empty file", "", 10, {}},
        ReadCase{"empty lines", "\r\n\r\nA\r\n", 10, {"", "", "A"}},
        ReadCase{"no line end at the end", "AB\r\nCD", 10, {"AB", "CD"}},
        // The character after the longest length is lost; the rest is the next line.
        ReadCase{"long line", "ABCDEFG\r\nX\r\n", 3, {"ABC", "EFG", "X"}},
        ReadCase{"exactly the longest", "ABC\r\nD\r\n", 3, {"ABC", "D"}},
        ReadCase{"one character too many", "b:\r\nX\r\n", 1, {"b", "", "X"}},
        ReadCase{"ctrl-z ends a line", "AB\r\nCD\x1A" "EF\r\n", 10, {"AB", "CD"}},
        ReadCase{"ctrl-z at a line start", "AB\r\n\x1A\r\nCD\r\n", 10, {"AB"}},
        ReadCase{"LF taken without a test", "AB\rXCD\r\n", 10, {"AB", "CD"}},
        // Bare LF line ends read as CR LF ones do, also mixed, and after a longest line.
        ReadCase{"bare LF", "AB\nCD\n\nE", 10, {"AB", "CD", "", "E"}},
        ReadCase{"mixed line ends", "AB\r\nCD\nEF\r\n", 10, {"AB", "CD", "EF"}},
        ReadCase{"bare LF after the longest", "ABC\nD\n", 3, {"ABC", "D"}}),
    [](const ::testing::TestParamInfo<ReadCase>& param_info) {
        std::string n = param_info.param.Name;
        for (char& ch : n)
            if (!std::isalnum(uint8_t(ch))) ch = '_';
        return n;
    });

// Lines across the 2,048-byte buffer: a longest line that ends exactly at the buffer's end with
// its CR LF beyond it, and many lines after it.
TEST_F(LineReaderTest, LinesAcrossTheBufferEnd) {
    std::vector<std::string> expected{"A"};
    std::string bytes = "A\r\n";
    for (int i = 0; i < 160; ++i) {
        expected.push_back("L" + std::string(9, char('a' + i % 26)));
        bytes += expected.back() + "\r\n";
    }
    ASSERT_EQ(bytes.size(), 1923u);
    expected.push_back(std::string(125, 'Z'));
    bytes += expected.back() + "\r\n";
    for (int i = 0; i < 30; ++i) {
        expected.push_back(std::string(size_t(90 + i), char('0' + i % 10)));
        bytes += expected.back() + "\r\n";
    }
    pc_.WriteHostFile('C', "TEXT.TXT", bytes);
    std::vector<std::string> lines = ReadAll(125);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

// A CR that is the buffer's last byte: its LF is still in the file and is stepped over.
TEST_F(LineReaderTest, ACrAtTheEndOfTheBuffer) {
    std::string bytes(2047, 'x');
    for (size_t i = 10; i < bytes.size(); i += 12) bytes[i] = '\r', bytes[i + 1] = '\n';
    bytes[2047 - 1] = 'y';
    bytes += "\r\nNEXT\r\n";
    pc_.WriteHostFile('C', "TEXT.TXT", bytes);
    std::vector<std::string> lines = ReadAll(125);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "NEXT");
    for (size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i], std::string(10, 'x')) << i;
}

TEST_F(LineReaderTest, ARetriedReadErrorGoesOnAndPutsTheMessageBack) {
    pc_.WriteHostFile('C', "TEXT.TXT", "ONE\r\nTWO\r\n");
    pc_.Faults('C').DataErrorFiles.insert("\\TEXT.TXT");
    keys_ = "{Screen}";
    pc_.AtScreen(0, [this] { pc_.Faults('C').DataErrorFiles.clear(); });
    keys_ += "Y";
    EXPECT_EQ(ReadAll(10, "Working...."), (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(pc_.States().at(0).Text[24].substr(1, 49), "DOS detected a data error (CRC) error. Retry? Y/N");
    EXPECT_EQ(pc_.States().at(1).Text[24].substr(1, 11), "Working....");
    EXPECT_EQ(pc_.States().at(1).Attributes[24][1], 0x4F);
}

TEST_F(LineReaderTest, AReadErrorAnsweredNoEndsTheFile) {
    pc_.WriteHostFile('C', "TEXT.TXT", "ONE\r\nTWO\r\n");
    pc_.Faults('C').DataErrorFiles.insert("\\TEXT.TXT");
    // The call after the No tries the read again, and is answered No again.
    keys_ = "NN";
    EXPECT_EQ(ReadAll(10), std::vector<std::string>{});
}

}  // namespace
