// The files the viewer writes (KuDir.SAV, the three BAT files, KuDir.CFG at the exit) on a disk
// that fills up and on a write-protected diskette answered No: each failed save leaves the old
// file byte for byte, takes its existing message, and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;

const std::map<std::string, std::string> OldFiles{
    {"KUDIR.SAV", " 1.02   1 R + + +    1 EDIT     03 05 10 00 C \\DATA\\ OLD TXT\r\n"},
    {"KUDIR.CFG", "Version  1.02\r\n"},
    {"KUCOPUS.BAT", "copy C:\\OLD.TXT a:\r\n"},
    {"KUCOPUN.BAT", "copy C:\\OLDER.TXT a:\r\n"},
    {"KUDELUN.BAT", "del C:\\OLDEST.TXT\r\n"}};

struct SaveCase {
    const char* Name;
    std::string Keys;     // the command, up to its critical-error question or its message
    std::string Message;  // the command's message on a failure
};

class WholeSaveTest : public BothBuildsWith<ViewerTest, SaveCase> {
protected:
    // The old files on `letter`, which becomes the start drive; the monitor holds 20 records.
    void Prepare(char letter) {
        for (const auto& [name, bytes] : OldFiles) pc_.WriteHostFile(letter, name, bytes);
        pc_.dos().files().drives().SetDefault(uint8_t(letter - 'A'));
        InstallWith(NumberedEntries(20));
    }
    void ExpectOldFilesKept(char letter) {
        for (const auto& [name, bytes] : OldFiles) EXPECT_EQ(pc_.ReadHostFile(letter, name), bytes) << name;
        for (const auto& entry : std::filesystem::directory_iterator(pc_.HostFolder(letter))) {
            std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find('$'), std::string::npos) << "a temporary file stayed: " << name;
        }
    }
};

uint64_t OldBytes() {
    uint64_t n = 0;
    for (const auto& [name, bytes] : OldFiles) n += bytes.size();
    return n;
}

constexpr const char* ConfigMessage = "Cannot write KuDir.CFG; hit any key";

// Room for a few bytes more than the old files: every new file comes up short.
TEST_P(WholeSaveTest, AFullDiskKeepsTheOldFile) {
    const SaveCase& c = Param();
    pc_.MapDrive('D', TestDrive{.SizeLimit = OldBytes() + 10});
    Prepare('D');
    pc_.Keys(c.Keys + "{Screen}{Esc}Y{Screen}x");
    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(Row(Shot(0), 24).substr(1, c.Message.size()), c.Message) << c.Name;
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 35), ConfigMessage);
    ExpectOldFilesKept('D');
}

TEST_P(WholeSaveTest, AWriteProtectedDisketteAnsweredNoKeepsTheOldFile) {
    const SaveCase& c = Param();
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    Prepare('A');
    pc_.Faults('A').WriteProtected = true;
    pc_.Keys(c.Keys + "N{Screen}{Esc}YN{Screen}x");
    EXPECT_EQ(RunViewer(), 0);
    std::string message = c.Message;
    message[message.find("D:")] = 'A';
    EXPECT_EQ(Row(Shot(0), 24).substr(1, message.size()), message) << c.Name;
    EXPECT_EQ(Row(Shot(1), 24).substr(1, 35), ConfigMessage);
    ExpectOldFilesKept('A');
}

INSTANTIATE_TEST_SUITE_P(
    Saves, WholeSaveTest,
    ::testing::Combine(
        ::testing::Values(SaveCase{"SavedDirectory", "{Alt+A}{Alt+S}", "Cannot open file - D:\\KuDir.SAV"},
                          // Y to the question whether to overwrite the old BAT file.
                          SaveCase{"CopyUsedBat", "{Alt+A}{Alt+U}Y", "Cannot open file - D:\\KuCopUs.BAT"},
                          SaveCase{"CopyUnusedBat", "{Alt+A}{Alt+N}Y", "Cannot open file - D:\\KuCopUn.BAT"},
                          SaveCase{"DeleteUnusedBat", "{Alt+A}{Alt+D}Y", "Cannot open file - D:\\KuDelUn.BAT"}),
        BothBuildValues()),
    BuildAndCaseNames<SaveCase>([](const ::testing::TestParamInfo<SaveCase>& param_info) {
        return std::string(param_info.param.Name);
    }));

}  // namespace
