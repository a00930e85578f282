// Sorting and inverting the list: every key orders the list by its bytes, equal records end in the
// order that the viewer's gap procedure leaves them (fixed, traced orders), the count's byte
// order, and the Format pull-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;
using ku::DirEntry;

// The bytes a sort key compares: from `start` to the end of the record, the count high byte first.
std::vector<uint8_t> KeyBytes(const DirEntry& entry, size_t start) {
    std::vector<uint8_t> b(sizeof(DirEntry));
    std::memcpy(b.data(), &entry, sizeof(DirEntry));
    std::swap(b[1], b[2]);
    return std::vector<uint8_t>(b.begin() + long(start), b.end());
}

class SortingTest : public ViewerTest {
protected:
    // The list lines after `keys`, by entry index, gathered from a snapshot and as many pages
    // after it as the list has.
    std::map<int, std::string> ListAfter(const std::string& keys, size_t count) {
        std::string script = keys + "{Screen}";
        for (size_t shown = 21; shown < count; shown += 21) script += "{PgDn}{Screen}";
        pc_.Keys(script + "{Esc}Y");
        EXPECT_EQ(RunViewer(), 0);
        std::map<int, std::string> lines;
        for (const ScreenState& s : pc_.States())
            for (int row = 3; row <= 23; ++row) {
                std::string line = Row(s, row);
                if (line.substr(1, 3) != "   ") lines[std::stoi(line.substr(1, 3)) - 1] = line;
            }
        return lines;
    }
};

class SortingScenario : public BothBuilds<SortingTest> {};

// Records made to share their keys: `id` identifies each one in a field that the key leaves
// out (the count, or the access kinds for the count key).
struct KeyCase {
    const char* Name;
    char Key;
    size_t Start;
    DirEntry (*Make)(int id);
    int Count;
    int (*Id)(const std::string& line);
};

int IdFromCount(const std::string& line) { return std::stoi(line.substr(10, 4)) - 1; }
int IdFromKinds(const std::string& line) {
    int id = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (line[size_t(5 + bit)] != ' ') id |= 1 << bit;
    return id;
}

const char* Pick(const char* const* choices, int id, int divisor, int count) { return choices[(id / divisor) % count]; }
const char* const Dirs[] = {"\\A\\", "\\AB\\", "\\B\\"};
const char* const Names[] = {"X", "Y", "XA"};
const char* const Exts[] = {"TXT", "", "COM"};
const char* const Programs[] = {"EDIT", "WORK", ""};

DirEntry MakeFor(int id, char drive, const char* dir, const char* name, const char* ext, uint8_t month, uint8_t day,
                 const char* program) {
    return MakeEntry(0x01, uint16_t(id + 1), month, day, 10, 0, program, drive, dir, name, ext);
}

const KeyCase KeyCases[] = {
    {"Disk", 'I', 15,
     [](int id) { return MakeFor(id, "CD"[id % 2], Pick(Dirs, id, 2, 3), Pick(Names, id, 6, 2), "TXT", 3, 5, "EDIT"); },
     60, IdFromCount},
    {"Directory", 'D', 16,
     [](int id) { return MakeFor(id, "CDE"[id % 3], Pick(Dirs, id, 3, 3), Pick(Names, id, 9, 2), "TXT", 3, 5, "EDIT"); },
     60, IdFromCount},
    {"Name", 'N', 82,
     [](int id) { return MakeFor(id, 'C', Pick(Dirs, id, 1, 3), Pick(Names, id, 3, 3), Pick(Exts, id, 9, 2), 3, 5, "EDIT"); },
     60, IdFromCount},
    {"Extension", 'E', 90,
     [](int id) { return MakeFor(id, 'C', Pick(Dirs, id, 1, 3), Pick(Names, id, 2, 3), Pick(Exts, id, 5, 3), 3, 5, "EDIT"); },
     60, IdFromCount},
    {"DateTime", 'A', 3,
     [](int id) { return MakeFor(id, 'C', "\\D\\", "F", "TXT", uint8_t(12 - id % 2 * 11), uint8_t(1 + id / 2 % 3), "EDIT"); },
     60, IdFromCount},
    {"Usage", 'U', 1,
     [](int id) {
         const uint16_t counts[] = {256, 255, 1, 9999};
         return MakeEntry(uint8_t(id), counts[id % 4], 3, 5, 10, 0, "EDIT", 'C', "\\D\\", "F", "TXT");
     },
     16, IdFromKinds},
    {"Program", 'P', 7,
     [](int id) { return MakeFor(id, 'C', "\\D\\", Pick(Names, id, 3, 2), "TXT", 3, 5, Pick(Programs, id, 1, 3)); },
     60, IdFromCount},
};

class SortKeyTest : public BothBuildsWith<SortingTest, KeyCase> {};

// Every key orders the whole list by its bytes, and the lists are made so that the gap procedure
// carries at least one record past another with the same key: the sort is not stable.
TEST_P(SortKeyTest, TheListEndsOrderedByTheKeyAndEqualRecordsCanChangePlaces) {
    const KeyCase& c = Param();
    std::vector<DirEntry> entries;
    for (int id = 0; id < c.Count; ++id) entries.push_back(c.Make(id));
    InstallWith(entries);
    std::map<int, std::string> lines = ListAfter(std::string("{Alt+F}{Alt+") + c.Key + "}", entries.size());
    ASSERT_EQ(lines.size(), entries.size());
    std::vector<int> shown;
    for (const auto& [index, line] : lines) shown.push_back(c.Id(line));

    std::vector<int> ids = shown;
    std::sort(ids.begin(), ids.end());
    for (int id = 0; id < c.Count; ++id) ASSERT_EQ(ids[size_t(id)], id) << c.Name << ": every record once";

    bool swapped_equals = false;
    for (size_t i = 1; i < shown.size(); ++i) {
        std::vector<uint8_t> before = KeyBytes(entries[size_t(shown[i - 1])], c.Start);
        std::vector<uint8_t> after = KeyBytes(entries[size_t(shown[i])], c.Start);
        EXPECT_LE(before, after) << c.Name << " at list line " << i;
    }
    for (size_t i = 0; i < shown.size() && !swapped_equals; ++i)
        for (size_t j = i + 1; j < shown.size() && !swapped_equals; ++j)
            swapped_equals = shown[i] > shown[j] && KeyBytes(entries[size_t(shown[i])], c.Start) ==
                                                        KeyBytes(entries[size_t(shown[j])], c.Start);
    EXPECT_TRUE(swapped_equals) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Keys, SortKeyTest, ::testing::Combine(::testing::ValuesIn(KeyCases), BothBuildValues()),
                         BuildAndCaseNames<KeyCase>([](const ::testing::TestParamInfo<KeyCase>& param_info) {
                             return std::string(param_info.param.Name);
                         }));

// Small lists whose final order was traced step by step through the gap procedure: the passes over
// gap 2 (five records) or gap 4 (ten records) carry records past equal ones, so equal records end
// in an order no stable sort gives; with four records or fewer there is only the insertion pass of
// gap 1, which never moves a record past an equal one.
struct OrderCase {
    const char* Name;
    char Key;
    std::vector<const char*> Names;
    std::vector<const char*> Extensions;
    std::vector<int> Expected;  // the records, by their place before the sort
};

const OrderCase OrderCases[] = {
    {"FiveByExtension", 'E', {"F", "F", "F", "F", "F"}, {"TXT", "COM", "TXT", "BAT", "COM"}, {3, 4, 1, 0, 2}},
    {"TenByName", 'N', {"Y", "Y", "X", "Y", "Y", "X", "X", "Y", "Y", "X"}, std::vector<const char*>(10, "TXT"),
     {5, 2, 9, 6, 0, 3, 4, 7, 8, 1}},
    {"FourByExtensionStable", 'E', {"F", "F", "F", "F"}, {"TXT", "COM", "TXT", "COM"}, {1, 3, 0, 2}},
    {"SortedListUnchanged", 'N', {"A", "B", "B", "C", "D"}, std::vector<const char*>(5, "TXT"), {0, 1, 2, 3, 4}},
};

class SortOrderTest : public BothBuildsWith<SortingTest, OrderCase> {};

TEST_P(SortOrderTest, EqualRecordsEndInTheOrderOfTheGapProcedure) {
    const OrderCase& c = Param();
    std::vector<DirEntry> entries;
    for (size_t id = 0; id < c.Names.size(); ++id)
        entries.push_back(MakeFor(int(id), 'C', "\\D\\", c.Names[id], c.Extensions[id], 3, 5, "EDIT"));
    InstallWith(entries);
    std::map<int, std::string> lines = ListAfter(std::string("{Alt+F}{Alt+") + c.Key + "}", entries.size());
    std::vector<int> shown;
    for (const auto& [index, line] : lines) shown.push_back(IdFromCount(line));
    EXPECT_EQ(shown, c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Orders, SortOrderTest, ::testing::Combine(::testing::ValuesIn(OrderCases), BothBuildValues()),
                         BuildAndCaseNames<OrderCase>([](const ::testing::TestParamInfo<OrderCase>& param_info) {
                             return std::string(param_info.param.Name);
                         }));

TEST_P(SortingScenario, CountsOrderAsNumbersAndAreShownUnchanged) {
    InstallWith({MakeEntry(1, 256, 3, 5, 10, 0, "EDIT", 'C', "\\", "A", "TXT"),
                 MakeEntry(1, 255, 3, 5, 10, 0, "EDIT", 'C', "\\", "B", "TXT"),
                 MakeEntry(1, 9999, 3, 5, 10, 0, "EDIT", 'C', "\\", "C", "TXT"),
                 MakeEntry(1, 1, 3, 5, 10, 0, "EDIT", 'C', "\\", "D", "TXT")});
    pc_.Keys("{Alt+F}{Alt+U}{Screen}{Alt+F}{Alt+V}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    const char* ascending[] = {"   1", " 255", " 256", "9999"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Row(Shot(0), 3 + i).substr(10, 4), ascending[i]);
        EXPECT_EQ(Row(Shot(1), 3 + i).substr(10, 4), ascending[3 - i]) << "inverted: the most used first";
    }
}

TEST_P(SortingScenario, ABackslashSortsAfterALetterAndLowerCaseAfterUpperCase) {
    InstallWith({MakeEntry(1, 1, 3, 5, 10, 0, "EDIT", 'C', "\\A\\", "F", "TXT"),
                 MakeEntry(1, 2, 3, 5, 10, 0, "EDIT", 'C', "\\a\\", "F", "TXT"),
                 MakeEntry(1, 3, 3, 5, 10, 0, "EDIT", 'C', "\\AB\\", "F", "TXT")});
    pc_.Keys("{Alt+F}{Alt+D}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 3).substr(36, 12), "C:\\AB\\F.TXT ");
    EXPECT_EQ(Row(Shot(0), 4).substr(36, 12), "C:\\A\\F.TXT  ");
    EXPECT_EQ(Row(Shot(0), 5).substr(36, 12), "C:\\a\\F.TXT  ");
}

TEST_P(SortingScenario, TheSortKeyIsShownInTheFormatMenuAndInvertKeepsIt) {
    InstallWith(NumberedEntries(5));
    pc_.Keys("{Alt+F}{Screen}{Alt+P}{Screen}{Alt+F}{Screen}{Alt+V}{Alt+F}{Screen}{Esc}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(12, 26), "Sort (current choice =   )");
    EXPECT_EQ(Row(Shot(2), 2).substr(12, 26), "Sort (current choice = P )");
    EXPECT_EQ(Attr(Shot(2), 2, 35), 0x34);
    EXPECT_EQ(Row(Shot(3), 2).substr(35, 1), "P");
    // The sort closed the pull-down and redrew the list from its first entry.
    EXPECT_EQ(Row(Shot(1), 2).substr(15, 4), "Prog");
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 11), std::string(11, '\xCD'));
}

TEST_P(SortingScenario, InvertingTwiceRestoresTheOrder) {
    InstallWith(NumberedEntries(30));
    pc_.Keys("{Alt+F}{Alt+V}{Screen}{Alt+F}{Alt+V}{Screen}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 3).substr(1, 3), "  1");
    EXPECT_EQ(Row(Shot(0), 3).substr(36, 16), "C:\\DATA\\F029.TXT");
    EXPECT_EQ(Row(Shot(1), 3).substr(36, 16), "C:\\DATA\\F000.TXT");
    EXPECT_EQ(Row(Shot(1), 23).substr(36, 16), "C:\\DATA\\F020.TXT");
}

TEST_P(SortingScenario, WithOneEntryASortOnlyClosesThePullDown) {
    InstallWith(NumberedEntries(1));
    // The Working message would stand until the list is redrawn; the script's screen after the
    // sort is taken while the main loop waits, after the pull-down has closed.
    pc_.Keys("{Alt+F}{Alt+N}{Screen}{Alt+F}{Screen}{Esc}{Esc}Y");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(15, 4), "Prog");
    EXPECT_EQ(Row(Shot(1), 2).substr(12, 26), "Sort (current choice =   )");
}

INSTANTIATE_TEST_SUITE_P(Builds, SortingScenario, BothBuildValues(), BuildName);

}  // namespace
