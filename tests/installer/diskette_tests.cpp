#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/distribution.h"
#include "monitor/monitor.h"
#include "shell/interpreter.h"
#include "tests/monitor/monitor_support.h"
#include "tests/support/test_pc.h"
#include "viewer/viewer.h"

namespace {

using namespace ku::test;

class DisketteTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ku-diskette-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        auto written = ku::host::WriteDistributionDiskette(folder_);
        ASSERT_TRUE(written.Ok()) << written.Error();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

TEST_F(DisketteTest, HoldsTheNinePackageFilesAndTheInstallerWithTheReleaseDate) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        ++files;
        struct stat st {};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        EXPECT_EQ(tm.tm_year + 1900, 1994) << entry.path();
        EXPECT_EQ(tm.tm_mon + 1, 6);
        EXPECT_EQ(tm.tm_mday, 1);
        EXPECT_EQ(tm.tm_hour, 1);
        EXPECT_EQ(tm.tm_min, 2);
        EXPECT_GT(entry.file_size(), 0u);
    }
    EXPECT_EQ(files, 10);
    // The program files are those that start the package's programs on the PC.
    for (const char* program : {"KUDIR", "KURES", "KUINSTAL"})
        EXPECT_EQ(ku::host::DisketteFileBytes(std::string(program) + ".EXE"), pc::ProgramRegistry::FileContent(program));
}

// With a folder of real executables, the program files are that folder's and everything else
// is as before; a folder that lacks one of them writes no diskette but says which.
TEST_F(DisketteTest, TheRealExecutablesTakeThePlaceOfTheMarks) {
    std::string programs = folder_ + "/programs";
    std::string real = folder_ + "/real";
    std::filesystem::create_directories(programs);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(programs + "/" + name, std::ios::binary) << bytes;
    };
    write("KURES.EXE", "MZ kures");
    write("KUDIR.EXE", "MZ kudir");
    auto refused = ku::host::WriteDistributionDiskette(real, programs);
    EXPECT_FALSE(refused.Ok());
    EXPECT_NE(refused.Error().find("KUINSTAL.EXE"), std::string::npos) << refused.Error();

    write("KUINSTAL.EXE", "MZ kuinstal");
    auto written = ku::host::WriteDistributionDiskette(real, programs);
    ASSERT_TRUE(written.Ok()) << written.Error();
    auto read = [&](const std::string& name) {
        std::ifstream in(real + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (const char* name : ku::host::DisketteFiles) {
        std::string file = name;
        if (file.ends_with(".EXE")) {
            std::string lower = file.substr(0, file.size() - 4);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            EXPECT_EQ(read(file), "MZ " + lower);
        } else {
            EXPECT_EQ(read(file), ku::host::DisketteFileBytes(file)) << file;
        }
        struct stat st {};
        ASSERT_EQ(stat((real + "/" + file).c_str(), &st), 0);
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        EXPECT_EQ(tm.tm_year + 1900, 1994) << file;
        EXPECT_EQ(tm.tm_hour * 60 + tm.tm_min, 62) << file;
    }
}

TEST_F(DisketteTest, TextFilesHaveDosLineEnds) {
    for (const char* name : {"KuLodDir.BAT", "KuLodP_D.BAT", "KuLodPgm.BAT", "KuSv2Dsk.BAT", "KuProblm.FRM",
                             "KUDIR.HLP", "KuRead.ME"}) {
        std::string text = ku::host::DisketteFileBytes(name);
        ASSERT_FALSE(text.empty()) << name;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name << " has a lone LF at " << i;
            }
            if (text[i] == '\r') {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << " has a lone CR at " << i;
            }
        }
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    }
}

TEST_F(DisketteTest, TheManualFollowsTheHelpFormat) {
    std::string help = ku::host::DisketteFileBytes("KUDIR.HLP");
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 77u) << line;  // 76 and the CR
    size_t version = help.find("Version");
    ASSERT_NE(version, std::string::npos);
    EXPECT_EQ(help.substr(version + 7, 5), " 1.02");
    // The installer's help opens at this heading.
    size_t overview = help.find("Installation Overview\r\n--");
    ASSERT_NE(overview, std::string::npos);
    EXPECT_LT(overview, 61440u);
    EXPECT_LE(help.size(), 184320u);
}

// The batch files run on the PC with the package's programs.
class DisketteBatchTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        pc_.programs().Register<ku::shell::CommandInterpreter>(
            "COMMAND", pc::ProgramLayout{0x6000, ku::shell::area::Bytes, 0x0100, 0x0800});
        pc_.AddProgramFile("C:\\COMMAND.COM", "COMMAND");
        pc_.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
        for (const char* name : ku::host::DisketteFiles)
            pc_.WriteHostFile('C', std::string("KU/") + name, ku::host::DisketteFileBytes(name));
        pc_.MapDrive('A', TestDrive{.Floppy = true});
        // The batch files run in the package directory, where KuDir keeps KuDir.SAV.
        pc_.dos().files().drives().SetDefault(2);
        pc_.dos().files().drives().Get(2)->Current() = {"KU"};
    }
    void Batch(const std::string& line) { pc_.Run("C:\\COMMAND.COM", "/C " + line); }
    uint16_t EntryCount() { return ReadHeader(pc_).EntryCount; }
};

class DisketteBatchScenario : public BothBuilds<DisketteBatchTest> {};

TEST_P(DisketteBatchScenario, KuLodPgmLoadsTheMonitorWithItsArguments) {
    pc_.Run("C:\\COMMAND.COM", "/C C:\\KU\\KULODPGM 300 n");
    EXPECT_NE(pc_.Stdout().find("KuRes successfully loaded"), std::string::npos) << pc_.Stdout();
    ku::ResidentHeader header = ReadHeader(pc_);
    EXPECT_EQ(uint16_t(header.Capacity), 300);
    EXPECT_EQ(uint16_t(header.CountDisplay), 0);
}

TEST_P(DisketteBatchScenario, KuSv2DskSavesTheDirectoryToDisketteAndKuLodDirLoadsItBack) {
    Batch("KULODPGM");
    ASSERT_TRUE(ProbeFromHost(pc_).Found);
    Batch("KUSV2DSK");
    std::optional<std::string> saved = pc_.ReadHostFile('C', "KU/KUDIR.SAV");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("C \\KU\\ KULODPGM BAT\r\n"), std::string::npos) << *saved;
    EXPECT_EQ(pc_.ReadHostFile('A', "KUDIR.SAV"), saved);
    size_t records = size_t(std::count(saved->begin(), saved->end(), '\n'));
    ASSERT_GT(records, 0u);

    // A cleared monitor gets the saved records back.
    pc::FarPtr header = ProbeFromHost(pc_).Header;
    pc_.memory().Write16(header + uint16_t(offsetof(ku::ResidentHeader, EntryCount)), 0);
    Batch("KULODDIR");
    EXPECT_GE(EntryCount(), records);
    std::vector<ku::DirEntry> table = ReadTable(pc_);
    ASSERT_GE(table.size(), records);
    EXPECT_EQ(std::string(table[0].FileName, 8).substr(0, 8).find("KULODPGM"), 0u) << Describe(table[0]);
}

TEST_P(DisketteBatchScenario, KuLodP_DLoadsTheMonitorAndTheSavedDirectory) {
    Batch("KULODPGM");
    Batch("KUSV2DSK B:");  // no such drive: the copy fails, the save in C:\KU stands
    std::optional<std::string> saved = pc_.ReadHostFile('C', "KU/KUDIR.SAV");
    ASSERT_TRUE(saved);
    size_t records = size_t(std::count(saved->begin(), saved->end(), '\n'));
    // Remove the monitor as a restart would: a fresh PC with the same hard disk.
    pc::FarPtr header = ProbeFromHost(pc_).Header;
    pc_.memory().Write16(header + uint16_t(offsetof(ku::ResidentHeader, EntryCount)), 0);
    Batch("KULODP_D");
    EXPECT_NE(pc_.Stdout().find("KuRes already loaded"), std::string::npos);
    EXPECT_GE(EntryCount(), records);
}

INSTANTIATE_TEST_SUITE_P(Builds, DisketteBatchScenario, BothBuildValues(), BuildName);

}  // namespace
