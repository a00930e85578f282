// The record of the saved directory file: a DirEntry to its text line and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/monitor/monitor_support.h"
#include "viewer/saved_record.h"

namespace {

using namespace ku::test;
using ku::DirEntry;

const char Version[] = " 1.02";

std::string Format(const DirEntry& entry, uint16_t number) {
    char out[ku::viewer::SavedRecordRoom + 8];
    std::memset(out, '#', sizeof out);
    uint16_t n = ku::viewer::FormatSavedRecord(entry, number, Version, out);
    EXPECT_EQ(out[n], 0);
    EXPECT_EQ(out[ku::viewer::SavedRecordRoom], '#') << "written past the record's room";
    return std::string(out, n);
}

// Parses `line` from a buffer of the longest record's room, with canaries around the entry.
DirEntry Parse(const std::string& line) {
    char buffer[ku::viewer::SavedRecordLongest + 1] = {};
    std::memcpy(buffer, line.data(), std::min(line.size(), sizeof buffer - 1));
    alignas(DirEntry) uint8_t guarded[16 + sizeof(DirEntry) + 16];
    std::memset(guarded, 0xA5, sizeof guarded);
    DirEntry* entry = reinterpret_cast<DirEntry*>(guarded + 16);
    ku::viewer::ParseSavedRecord(buffer, *entry);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(guarded[i], 0xA5) << "written before the record";
    for (size_t i = 16 + sizeof(DirEntry); i < sizeof guarded; ++i) EXPECT_EQ(guarded[i], 0xA5) << "written after";
    return *entry;
}

struct RecordCase {
    const char* Name;
    DirEntry Entry;
    uint16_t Number;
    std::string Line;
};

class RecordCases : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordCases, FormatsAndReadsBack) {
    const RecordCase& c = GetParam();
    EXPECT_EQ(Format(c.Entry, c.Number), c.Line + "\r\n") << c.Name;
    EXPECT_TRUE(ku::viewer::IsSavedRecord(c.Line.c_str(), uint16_t(c.Line.size()))) << c.Name;
    DirEntry back = Parse(c.Line);
    ExpectEntries({back}, {c.Entry});
}

const std::string Full66 = "\\" + std::string(64, 'D') + "\\";

INSTANTIATE_TEST_SUITE_P(
    Records, RecordCases,
    ::testing::Values(
        // Entry 1, read and written, used 3 times, last by EDIT on 15 June at 14:30.
        RecordCase{"Example", MakeEntry(0x03, 3, 6, 15, 14, 30, "EDIT", 'C', "\\DOS\\", "README", "TXT"), 1,
                   " 1.02   1 R W + +    3 EDIT     06 15 14 30 C \\DOS\\ README TXT"},
        RecordCase{"AllKindsAndTheLargestCount",
                   MakeEntry(0x0F, 9999, 12, 31, 23, 59, "COMMAND", 'Z', "\\", "KURES", "EXE"), 700,
                   " 1.02 700 R W E O 9999 COMMAND  12 31 23 59 Z \\ KURES EXE"},
        RecordCase{"NoKindsNoProgramNoExtension", MakeEntry(0x00, 7, 1, 2, 0, 5, "", 'A', "\\", "README", ""), 42,
                   " 1.02  42 + + + +    7 +        01 02 00 05 A \\ README +"},
        RecordCase{"TheLongestRecord", MakeEntry(0x01, 100, 3, 5, 10, 0, "ABCDEFGH", 'C', Full66, "NAMENAME", "EXT"),
                   100, " 1.02 100 R + + +  100 ABCDEFGH 03 05 10 00 C " + Full66 + " NAMENAME EXT"},
        RecordCase{"AnEmptyDirectoryAndName", MakeEntry(0x04, 12, 3, 5, 10, 0, "EDIT", 'C', "", "", ""), 9,
                   " 1.02   9 + + E +   12 EDIT     03 05 10 00 C + + +"}),
    [](const ::testing::TestParamInfo<RecordCase>& param_info) { return std::string(param_info.param.Name); });

TEST(SavedRecordTest, TheLongestRecordIs125Characters) {
    DirEntry e = MakeEntry(0x01, 100, 3, 5, 10, 0, "ABCDEFGH", 'C', Full66, "NAMENAME", "EXT");
    EXPECT_EQ(Format(e, 700).size(), 127u);
}

TEST(SavedRecordTest, ADriveOfNulIsSavedAsPlusAndReadBackAsPlus) {
    DirEntry e = MakeEntry(0x01, 1, 3, 5, 10, 0, "EDIT", 0, "\\", "A", "B");
    std::string line = Format(e, 1);
    EXPECT_EQ(line[44], '+');
    EXPECT_EQ(Parse(line.substr(0, line.size() - 2)).Drive, '+');
}

TEST(SavedRecordTest, ADirectoryTooLongLosesItsBackslashesThenItsEnd) {
    std::string dir67 = "\\" + std::string(65, 'D') + "\\";
    DirEntry e = Parse(" 1.02   1 R + + +    1 EDIT     03 05 10 00 C " + dir67 + " NAME EXT");
    EXPECT_EQ(std::string(e.Directory, 66), std::string(65, 'D') + "\\");
    EXPECT_EQ(std::string(e.FileName, 4), "NAME");
    // Without backslashes at its ends: the first 66 characters, and the name after the 67th.
    e = Parse(" 1.02   1 R + + +    1 EDIT     03 05 10 00 C " + std::string(67, 'X') + " NAME EXT");
    EXPECT_EQ(std::string(e.Directory, 66), std::string(66, 'X'));
    EXPECT_EQ(std::string(e.FileName, 4), "NAME");
}

// Lines that do not follow the format are read column by column; nothing outside the record
// changes, whatever they hold.
TEST(SavedRecordTest, LinesOutOfFormatStayInsideTheRecord) {
    std::vector<std::string> lines{"",
                                   " 1.02",
                                   std::string(125, 'X'),
                                   std::string(125, ' '),
                                   std::string(125, '+'),
                                   " 1.02   1 R W + +  abc EDIT     aa bb cc dd C",
                                   " 1.02   1 R W + +    3 EDIT     06 15 14 30 C " + std::string(79, '\\'),
                                   " 1.02   1 R W + +    3 EDIT     06 15 14 30 C \\DOS\\ " + std::string(70, 'N')};
    std::string binary;
    for (int i = 0; i < 125; ++i) binary.push_back(char(255 - i));
    lines.push_back(binary);
    for (const std::string& line : lines) Parse(line);
    DirEntry e = Parse(" 1.02   1 R W + +  abc EDIT     aa bb cc dd C");
    EXPECT_EQ(e.AccessFlags, 0x03);
    EXPECT_EQ(e.UsageCount, uint16_t('c' - '0'));  // only the units column counts a non-digit
    EXPECT_EQ(e.Drive, 'C');
    EXPECT_EQ(e.Directory[0], 0);
}

bool IsRecord(const std::string& line) { return ku::viewer::IsSavedRecord(line.data(), uint16_t(line.size())); }

// Whatever the monitor records is saved as a record that passes: it records a name as a program
// asked for it, even one that DOS refused (a relative path, wildcards, a "+" in the name, a
// directory cut at 66 characters).
TEST(SavedRecordTest, EveryEntryTheMonitorCanRecordIsSavedAsARecord) {
    std::vector<DirEntry> entries{
        MakeEntry(0x03, 0, 1, 1, 0, 0, "", 'C', "SUB\\", "A+B", "TXT"),
        MakeEntry(0x01, 65535, 12, 31, 23, 59, "X", 'C', "\\", "*", "*"),
        MakeEntry(0x01, 1, 2, 29, 12, 0, "P", 'Z', std::string(66, 'L'), "????????", "???"),
        MakeEntry(0x0F, 1, 5, 5, 5, 5, "\xE4\x81", 'D', "\\\xE4\\", "\x8E", "")};
    for (const DirEntry& e : entries) {
        std::string line = Format(e, 700);
        line.resize(line.size() - 2);
        EXPECT_TRUE(IsRecord(line)) << line;
    }
}

// A good record changed in one place.
std::string Changed(size_t at, const std::string& with) {
    std::string line = " 1.02   1 R W + +    3 EDIT     06 15 14 30 C \\DOS\\ README TXT";
    return line.replace(at, with.size(), with);
}

struct NotARecord {
    const char* Name;
    std::string Line;
};

class NotARecordCases : public ::testing::TestWithParam<NotARecord> {};

TEST_P(NotARecordCases, IsRefused) { EXPECT_FALSE(IsRecord(GetParam().Line)) << GetParam().Line; }

INSTANTIATE_TEST_SUITE_P(
    Lines, NotARecordCases,
    ::testing::Values(
        NotARecord{"Empty", ""},
        NotARecord{"Month74", Changed(32, "74")},
        NotARecord{"Month0", Changed(32, "00")},
        NotARecord{"Day32", Changed(35, "32")},
        NotARecord{"Hour24", Changed(38, "24")},
        NotARecord{"Minute60", Changed(41, "60")},
        NotARecord{"LetterInADate", Changed(35, "1O")},
        NotARecord{"UnitsNotADigit", Changed(21, "x")},
        NotARecord{"BlankInsideTheCount", Changed(18, "1  3")},
        NotARecord{"LetterInTheCount", Changed(18, "  a3")},
        NotARecord{"WrongAccessLetter", Changed(12, "R")},
        NotARecord{"NoBlankBetweenColumns", Changed(31, "x")},
        NotARecord{"LowerCaseDrive", Changed(44, "c")},
        NotARecord{"Truncated", Changed(0, "").substr(0, 50)},
        NotARecord{"NoExtensionField", Changed(0, "").substr(0, 59)},
        NotARecord{"ATrailingBlank", Changed(0, "") + " "},
        NotARecord{"AFourthField", Changed(0, "") + " MORE"},
        NotARecord{"TwoBlanksBetweenFields", Changed(0, "").insert(51, " ")},
        NotARecord{"NameOfNineCharacters", Changed(52, "READMEXYZ TXT")},
        NotARecord{"ExtensionOfFourCharacters", Changed(59, "TEXT")},
        NotARecord{"DirectoryOf67Characters", Changed(46, std::string(67, 'D') + " N E")},
        NotARecord{"AControlCharacter", Changed(26, "\t")},
        NotARecord{"ANulInside", Changed(26, std::string(1, '\0'))},
        NotARecord{"TooLong", std::string(126, ' ')},
        // The start of a line of the list view, as another file under the name would give.
        NotARecord{"AListLine", "  1 R W + +    3 EDIT     06/15 14:30 C:\\DOS\\README.TXT"}),
    [](const ::testing::TestParamInfo<NotARecord>& param_info) { return std::string(param_info.param.Name); });

}  // namespace
