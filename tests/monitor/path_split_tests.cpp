#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/resident_layout.h"
#include "monitor/path_split.h"

namespace {

using ku::DirEntry;
using ku::monitor::SplitPath;

std::string Field(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

struct SplitCase {
    const char* path;
    char drive;  // ' ' when the path gives none
    const char* directory;
    const char* name;
    const char* extension;
    bool drive_given;
    bool directory_given;
};

const SplitCase SplitCases[] = {
    {"C:\\DOS\\EDIT.COM", 'C', "\\DOS\\", "EDIT", "COM", true, true},
    {"C:\\AUTOEXEC.BAT", 'C', "\\", "AUTOEXEC", "BAT", true, true},
    {"C:\\README", 'C', "\\", "README", "", true, true},
    {"README", ' ', "", "README", "", false, false},
    {"README.TXT", ' ', "", "README", "TXT", false, false},
    {"A:X.Y", 'A', "", "X", "Y", true, false},
    {"C:\\DIR\\", 'C', "\\DIR\\", "", "", true, true},
    {"C:\\DIR\\NAME.", 'C', "\\DIR\\", "NAME", "", true, true},
    {"C:\\DIR\\LONGNAMEXY", 'C', "\\DIR\\", "LONGNAME", "", true, true},
    {"C:\\DIR\\FILE.LONG", 'C', "\\DIR\\", "FILE", "LON", true, true},
    // Blanks end a field: what follows becomes NUL.
    {"C:\\MY DIR\\A B.C D", 'C', "\\MY", "A", "C", true, true},
    // The scan back gives up after 12 characters: the rest counts as directory.
    {"C:\\D\\ABCDEFGHIJKLMNOP", 'C', "\\D\\ABCD", "EFGHIJKL", "", true, true},
    // A dot sets a counter above 3 back to 3, so eight name characters before it still fit.
    {"C:\\D\\ABCDEFGH.LONG", 'C', "\\D\\", "ABCDEFGH", "LON", true, true},
    // Two dots: the scan back takes the extension again at each dot, so the leftmost one wins.
    {"C:\\A.B.C", 'C', "\\", "A", "B.C", true, true},
    // A one-character path: the scan stops at index 0.
    {"X", ' ', "", "X", "", false, false},
};

TEST(SplitPath, FillsTheKeyFieldsAsTheTableSays) {
    for (const SplitCase& c : SplitCases) {
        SCOPED_TRACE(c.path);
        DirEntry e;
        std::memset(static_cast<void*>(&e), 0x55, sizeof e);  // canaries: every key byte must be written
        auto result = SplitPath(c.path, uint16_t(std::strlen(c.path)), e);
        EXPECT_EQ(e.Drive, c.drive);
        EXPECT_EQ(result.DriveGiven, c.drive_given);
        EXPECT_EQ(result.DirectoryGiven, c.directory_given);
        if (c.directory_given) {
            EXPECT_EQ(Field(e.Directory, 66), c.directory);
        }
        EXPECT_EQ(Field(e.FileName, 8), c.name);
        EXPECT_EQ(Field(e.Extension, 3), c.extension);
        // NUL padding to the end of each field, as the key comparison needs.
        for (size_t i = std::strlen(c.name); i < 8; ++i) EXPECT_EQ(e.FileName[i], 0) << i;
        for (size_t i = std::strlen(c.extension); i < 3; ++i) EXPECT_EQ(e.Extension[i], 0) << i;
        // The fields before the key are not the split's.
        EXPECT_EQ(uint8_t(e.AccessFlags), 0x55);
        EXPECT_EQ(uint8_t(e.ProgramName[7]), 0x55);
    }
}

TEST(SplitPath, ADirectoryOfExactly66CharactersFillsTheField) {
    std::string dir = "\\" + std::string(64, 'D') + "\\";
    std::string path = "C:" + dir + "F.X";
    DirEntry e{};
    SplitPath(path.c_str(), uint16_t(path.size()), e);
    EXPECT_EQ(std::string(e.Directory, 66), dir);
    EXPECT_EQ(Field(e.FileName, 8), "F");
}

TEST(FcbToText, BuildsNameDotExtensionAndKeepsTheDriveByte) {
    struct Case {
        std::string fcb;
        const char* text;
        uint8_t drive;
    } cases[] = {
        {std::string("\x03README  TXT", 12), "README.TXT", 3},
        {std::string("\x00README     ", 12), "README", 0},
        {std::string("\x01" "ABCDEFGHIJK", 12), "ABCDEFGH.IJK", 1},
        {std::string("\x00" "A B     C D", 12), "A.C", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[128] = {};
        std::memcpy(buffer, c.fcb.data(), c.fcb.size());
        EXPECT_EQ(ku::monitor::FcbToText(buffer), c.drive);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(DirectoryFromCurrent, AddsTheBackslashesAndCutsAt64) {
    struct Case {
        std::string answer;
        std::string directory;
    } cases[] = {
        {"", "\\"},
        {"DOS", "\\DOS\\"},
        {"DOS\\UTIL", "\\DOS\\UTIL\\"},
        {"\\ALREADY", "\\ALREADY\\"},
        {"TRAIL\\", "\\TRAIL\\"},
        {std::string(70, 'X'), "\\" + std::string(64, 'X') + "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        char directory[66];
        std::memset(directory, 0x55, sizeof directory);
        ku::monitor::DirectoryFromCurrent(c.answer.c_str(), directory);
        EXPECT_EQ(std::string(directory, strnlen(directory, 66)), c.directory);
        for (size_t i = c.directory.size(); i < 66; ++i) EXPECT_EQ(directory[i], 0);
    }
}

TEST(ProgramNameFromPath, TakesTheLastComponentUpToItsLastDot) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\DOS\\EDIT.COM", "EDIT"},
        {"c:\\tools\\work.exe", "WORK"},
        {"C:\\A.B\\PROG", "PROG"},
        {"C:\\DIR\\MY.PROG.EXE", "MY.PROG"},
        {"C:\\TOOLS\\VERYLONGNAME.EXE", "VERYLONG"},
        {"A:X.COM", "X"},
        {"C:\\DIR\\", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char name[8];
        std::memset(name, 0x55, sizeof name);
        ku::monitor::ProgramNameFromPath(c.path, name);
        EXPECT_EQ(std::string(name, strnlen(name, 8)), c.name);
        for (size_t i = std::strlen(c.name); i < 8; ++i) EXPECT_EQ(name[i], 0);
    }
}

TEST(Exclusion, ComparesEightBytesOfEachSlotWithoutCaseConversion) {
    ku::ExclusionList list = ku::InitialResidentHeader().Exclusions;
    std::memcpy(list.Slots[3].Name, "EDIT\0\0\0\0", 9);
    std::memcpy(list.Slots[5].Name, "edit\0\0\0\0", 9);
    char edit[8] = {'E', 'D', 'I', 'T', 0, 0, 0, 0};
    char other[8] = {'E', 'D', 'I', 'T', 'O', 'R', 0, 0};
    char empty[8] = {};
    EXPECT_TRUE(ku::monitor::IsExcluded(edit, list));
    EXPECT_FALSE(ku::monitor::IsExcluded(other, list));
    EXPECT_FALSE(ku::monitor::IsExcluded(empty, list));  // unused slots are "+" and never match
    std::memset(list.Slots[9].Name, 0, 9);                // the all-NUL slot matches an empty name
    EXPECT_TRUE(ku::monitor::IsExcluded(empty, list));
}

TEST(EntryPath, JoinsTheFieldsAndOmitsTheDotOfAnEmptyExtension) {
    DirEntry e{};
    e.Drive = 'C';
    std::memcpy(e.Directory, "\\DOS\\", 5);
    std::memcpy(e.FileName, "EDIT", 4);
    std::memcpy(e.Extension, "COM", 3);
    char path[ku::EntryPathRoom];
    EXPECT_EQ(ku::FormatEntryPath(e, path), 15);
    EXPECT_STREQ(path, "C:\\DOS\\EDIT.COM");
    std::memset(e.Extension, 0, 3);
    std::memset(e.Directory, 0, 66);
    e.Directory[0] = '\\';
    std::memcpy(e.FileName, "README", 6);
    ku::FormatEntryPath(e, path);
    EXPECT_STREQ(path, "C:\\README");
    // The longest one: every field full, no NUL in them.
    std::memset(e.Directory, 'D', 66);
    std::memset(e.FileName, 'N', 8);
    std::memset(e.Extension, 'X', 3);
    EXPECT_EQ(ku::FormatEntryPath(e, path), ku::EntryPathRoom - 1);
}

TEST(Layouts, InitialHeaderAndCodeTextHoldTheirBytes) {
    ku::ResidentHeader h = ku::InitialResidentHeader();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 8), std::string("KuRes00\0", 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 16), 6), std::string(" 1.02\0", 6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 22), 9), std::string("+\0\0\0\0\0\0\0\0", 9));
    EXPECT_EQ(bytes[112] | bytes[113] << 8, 100);
    EXPECT_EQ(bytes[116] | bytes[117] << 8, 1);
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 0);

    auto text = [](ku::InterruptCodeText t) { return std::string(reinterpret_cast<const char*>(&t), 8); };
    EXPECT_EQ(text(ku::MakeInterruptCodeText(0x21, 0x3D, 0x02)), std::string("213D  \0\0", 8));
    EXPECT_EQ(text(ku::MakeInterruptCodeText(0x21, 0x4B, 0x00)), std::string("214B00\0\0", 8));
    EXPECT_EQ(text(ku::MakeInterruptCodeText(0x21, 0x6C, 0x00)), std::string("216C  \0\0", 8));
    EXPECT_EQ(text(ku::MakeInterruptCodeText(0x2F, 0x12, 0x26)), std::string("2F1226\0\0", 8));
}

}  // namespace
