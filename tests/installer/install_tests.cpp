#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/dos_api.h"
#include "host/distribution.h"
#include "installer/installer.h"
#include "monitor/monitor.h"
#include "viewer/viewer.h"
#include "tests/installer/installer_support.h"

namespace {

using namespace ku::test;

// The start line and the success line of file k for a destination such as c:\Ku.
std::string CopiedLine(const std::string& destination, int k) {
    return destination + PackageNames[k] + " -- created successfully!";
}

class InstallTest : public InstallerTest {
protected:
    // Starts the installation at once (the arguments S and @S) into `destination`, typed over the
    // suggestion, and quits after the end message; the screen at the end message is Shot(0).
    void Install(const std::string& destination, const std::string& after = "") {
        pc_.Keys("{Ctrl+Backspace}" + destination + "{Alt+S}{Screen}x" + after + "{Esc}Y");
        EXPECT_EQ(RunInstaller("S"), 0);
    }
    // A second diskette drive B: with no diskette in it.
    void UseEmptyDriveB() {
        pc_.MapDrive('B', TestDrive{.Floppy = true});
        pc_.Faults('B').NotReady = true;
    }
};

class InstallScenario : public BothBuilds<InstallTest> {};

TEST_P(InstallScenario, IntoANewDirectoryTheNineFilesArriveByteForByteWithTheirDates) {
    Install("c:\\Ku");
    const ScreenState& s = Shot(0);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(ProgressLine(s, k), CopiedLine("C:\\KU\\", k));
        EXPECT_EQ(Attr(s, 3 + k, 1), 0x1E);
        ExpectInstalled("KU", PackageNames[k]);
    }
    EXPECT_EQ(ProgressLine(s, 9), "");
    EXPECT_EQ(Message(s).substr(0, 30), DoneMessage);
    EXPECT_EQ(Attr(s, 24, 1), 0x4F);
    // Nothing but the nine files.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pc_.HostFolder('C') + "/KU")) files += entry.is_regular_file();
    EXPECT_EQ(files, 9);
}

TEST_P(InstallScenario, TheResultLinesStandBesideTheMenuBoxAfterwards) {
    pc_.Keys("{Alt+S}x{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    const ScreenState& s = Shot(0);
    // Typed keys arrive upper-cased, but the suggestion is lower case.
    EXPECT_EQ(Row(s, 3).substr(1, 21), "c:\\Ku\\KuLodDir.BAT --");
    EXPECT_EQ(Row(s, 2).substr(23, 11), "destination");
    // The end message stays until the next key.
    EXPECT_EQ(Message(s).substr(0, 30), DoneMessage);
    EXPECT_EQ(s.CursorRow, 3);
    EXPECT_EQ(s.CursorColumn, 23);
}

TEST_P(InstallScenario, TheSameDirectoryAgainReplacesTheFilesWithoutAQuestion) {
    pc_.WriteHostFile('C', "KU/KUREAD.ME", "an older read-me");
    pc_.WriteHostFile('C', "KU/OTHER.TXT", "stays");
    Install("C:\\KU");
    EXPECT_EQ(Message(Shot(0)).substr(0, 30), DoneMessage);
    for (const char* name : PackageNames) ExpectInstalled("KU", name);
    EXPECT_EQ(pc_.ReadHostFile('C', "KU/OTHER.TXT"), "stays");
}

TEST_P(InstallScenario, TwiceInOneRun) {
    pc_.Keys("{Alt+S}x{Alt+S}{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    EXPECT_EQ(ProgressLine(Shot(0), 8), CopiedLine("c:\\Ku\\", 8));
    EXPECT_EQ(Message(Shot(0)).substr(0, 30), DoneMessage);
}

struct PlaceCase {
    const char* Name;
    const char* Destination;
    const char* LinePrefix;  // the destination part of the success lines
    const char* HostFolder;  // where on C: the files arrive
};

const PlaceCase PlaceCases[] = {
    {"TrailingBackslash", "C:\\KU\\", "C:\\KU\\", "KU"},
    {"DriveRoot", "C:\\", "C:\\", ""},
    {"BareDriveMeansItsCurrentDirectory", "C:", "C:", "WORK"},
};

class InstallPlaceTest : public BothBuildsWith<InstallTest, PlaceCase> {};

TEST_P(InstallPlaceTest, FilesGoWhereThePathSays) {
    const PlaceCase& c = Param();
    std::filesystem::create_directories(pc_.HostFolder('C') + "/WORK");
    pc_.dos().files().drives().Get(2)->Current() = {"WORK"};
    Install(c.Destination);
    EXPECT_EQ(Message(Shot(0)).substr(0, 30), DoneMessage);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(ProgressLine(Shot(0), k), CopiedLine(c.LinePrefix, k));
        ExpectInstalled(c.HostFolder, PackageNames[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, InstallPlaceTest,
                         ::testing::Combine(::testing::ValuesIn(PlaceCases), BothBuildValues()),
                         BuildAndCaseNames<PlaceCase>([](const ::testing::TestParamInfo<PlaceCase>& row) {
                             return row.param.Name;
                         }));

struct RefusedCase {
    const char* Name;
    const char* Destination;
    const char* Shown;  // the path in the message
};

const RefusedCase RefusedCases[] = {
    {"ParentMissing", "C:\\NEW\\SUB", "C:\\NEW\\SUB"},
    {"NoColon", "CKU", "CKU"},
    {"NoLetter", "1:\\KU", "1:\\KU"},
    {"ABlankInside", "C:\\K U", "C:\\K U"},
    {"NoBackslashAfterTheDrive", "C:KU", "C:KU"},
    {"NoSuchDrive", "Q:\\KU", "Q:\\KU"},
    {"TrailingBackslashDropped", "C:\\NEW\\SUB\\", "C:\\NEW\\SUB"},
};

class InstallRefusedTest : public BothBuildsWith<InstallTest, RefusedCase> {};

TEST_P(InstallRefusedTest, NothingIsCopiedAndTheMessageStaysUntilTheNextKey) {
    const RefusedCase& c = Param();
    pc_.Keys(std::string("{Ctrl+Backspace}") + c.Destination + "{Alt+S}{Screen}{Right}{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 26 + std::string(c.Shown).size() + 1),
              std::string("Cannot create directory - ") + c.Shown + "\xCD");
    EXPECT_EQ(Attr(Shot(0), 24, 1), 0x4F);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(Row(Shot(0), 3 + k).substr(1, 21), std::string(21, ' ')) << k;
    EXPECT_EQ(Message(Shot(1)), std::string(78, '\xCD'));
    EXPECT_FALSE(std::filesystem::exists(pc_.HostFolder('C') + "/NEW"));
    EXPECT_EQ(InstalledCount(""), 0);
}

INSTANTIATE_TEST_SUITE_P(Destinations, InstallRefusedTest,
                         ::testing::Combine(::testing::ValuesIn(RefusedCases), BothBuildValues()),
                         BuildAndCaseNames<RefusedCase>([](const ::testing::TestParamInfo<RefusedCase>& row) {
                             return row.param.Name;
                         }));

TEST_P(InstallScenario, ALongRefusedPathIsShortenedOnTheMessageLine) {
    std::string path = "C:\\" + std::string(40, 'A') + "\\" + std::string(10, 'B');  // 54 characters
    Install(path);
    std::string whole = "Cannot create directory - " + path;
    EXPECT_EQ(Message(Shot(0)), whole.substr(0, 45) + " ... " + whole.substr(whole.size() - 28));
}

TEST_P(InstallScenario, ADeepPathGetsShortenedProgressLines) {
    std::string parent = "C:\\" + std::string(8, 'P') + "\\" + std::string(8, 'Q') + "\\" + std::string(8, 'R');
    std::filesystem::create_directories(pc_.HostFolder('C') + "/PPPPPPPP/QQQQQQQQ/RRRRRRRR");
    std::string path = parent + "\\" + std::string(8, 'S') + "\\" + std::string(8, 'T') + ".EXT";  // made
    std::filesystem::create_directories(pc_.HostFolder('C') + "/PPPPPPPP/QQQQQQQQ/RRRRRRRR/SSSSSSSS");
    Install(path);
    std::string whole = path + "\\KuProblm.FRM -- created successfully!";
    ASSERT_GT(whole.size(), 78u);
    EXPECT_EQ(ProgressLine(Shot(0), 6), whole.substr(0, 25) + " ... " + whole.substr(whole.size() - 48));
    ExpectInstalled("PPPPPPPP/QQQQQQQQ/RRRRRRRR/SSSSSSSS/TTTTTTTT.EXT", "KuProblm.FRM");
}

TEST_P(InstallScenario, ASourceDriveThatDoesNotExistFailsEveryFile) {
    pc_.Keys("{Down}q{Alt+S}{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(ProgressLine(Shot(0), k), std::string("Q:\\") + PackageNames[k] + " -- Cannot open file");
    EXPECT_EQ(Message(Shot(0)).substr(0, 77), DoneWithError);
    // The destination directory was made all the same.
    EXPECT_TRUE(std::filesystem::is_directory(pc_.HostFolder('C') + "/KU"));
    EXPECT_EQ(InstalledCount("KU"), 0);
}

TEST_P(InstallScenario, AMissingFileOnTheDisketteIsSkipped) {
    std::filesystem::remove(diskette_ + "/KuProblm.FRM");
    Install("C:\\KU");
    EXPECT_EQ(ProgressLine(Shot(0), 6), "a:\\KuProblm.FRM -- Cannot open file");
    EXPECT_EQ(ProgressLine(Shot(0), 7), CopiedLine("C:\\KU\\", 7));
    EXPECT_EQ(Message(Shot(0)).substr(0, 77), DoneWithError);
    EXPECT_EQ(InstalledCount("KU"), 8);
}

TEST_P(InstallScenario, AnEmptyDisketteDriveAsksTheCriticalErrorQuestionAndYesRetries) {
    UseEmptyDriveB();
    // The diskette goes in while the question is on the screen.
    pc_.OnScreen([this] {
        pc_.Faults('B').NotReady = false;
        (void)ku::host::WriteDistributionDiskette(pc_.HostFolder('B'), DisketteProgramFolder());
    });
    pc_.Keys("{Ctrl+Backspace}C:\\KU{Down}b{Alt+S}{Screen}Y{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 60), NotReadyQuestion);
    EXPECT_EQ(ProgressLine(Shot(0), 0), "B:\\KuLodDir.BAT -- copying....");
    EXPECT_EQ(Message(Shot(1)).substr(0, 30), DoneMessage);
    for (const char* name : PackageNames) ExpectInstalled("KU", name);
}

TEST_P(InstallScenario, AnEmptyDisketteDriveAnsweredNoFailsEachFile) {
    UseEmptyDriveB();
    pc_.Keys("{Ctrl+Backspace}C:\\KU{Down}b{Alt+S}{Screen}NNNNNNNNN{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 60), NotReadyQuestion);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(ProgressLine(Shot(1), k), std::string("B:\\") + PackageNames[k] + " -- Cannot open file");
    EXPECT_EQ(Message(Shot(1)).substr(0, 77), DoneWithError);
    EXPECT_EQ(InstalledCount("KU"), 0);
}

TEST_P(InstallScenario, YesRepeatsTheSameCallAndAFailingRetryAsksAgain) {
    UseEmptyDriveB();
    pc_.Keys("{Ctrl+Backspace}C:\\KU{Down}b{Alt+S}Y{Screen}NNNNNNNNN{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    // The repeated open fails again: the question is back.
    EXPECT_EQ(Message(Shot(0)).substr(0, 60), NotReadyQuestion);
    EXPECT_EQ(Message(Shot(1)).substr(0, 77), DoneWithError);
}

TEST_P(InstallScenario, AReadErrorAnsweredNoDeletesThePartialCopy) {
    pc_.Faults('A').DataErrorFiles.insert("\\KUDIR.HLP");
    pc_.Keys("{Ctrl+Backspace}C:\\KU{Alt+S}{Screen}N{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 49), "DOS detected a data error (CRC) error. Retry? Y/N");
    EXPECT_EQ(ProgressLine(Shot(1), 7), "a:\\KuDir.HLP -- not copied");
    EXPECT_EQ(ProgressLine(Shot(1), 8), CopiedLine("C:\\KU\\", 8));
    EXPECT_EQ(Message(Shot(1)).substr(0, 77), DoneWithError);
    EXPECT_FALSE(pc_.ReadHostFile('C', "KU/KUDIR.HLP"));
    EXPECT_EQ(InstalledCount("KU"), 8);
}

TEST_P(InstallScenario, AWriteProtectedDestinationAnsweredNoDoesNotLeaveAFile) {
    std::filesystem::create_directories(pc_.HostFolder('C') + "/KU");
    pc_.Faults('C').WriteProtected = true;
    pc_.Keys("{Ctrl+Backspace}C:\\KU{Alt+S}{Screen}NNNNNNNNN{Screen}x{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    EXPECT_EQ(Message(Shot(0)).substr(0, 54), "Cannot open file. Diskette write-protected. Retry? Y/N");
    EXPECT_EQ(ProgressLine(Shot(1), 0), "C:\\KU\\KuLodDir.BAT -- Cannot open file");
    EXPECT_EQ(Message(Shot(1)).substr(0, 77), DoneWithError);
    EXPECT_EQ(InstalledCount("KU"), 0);
}

// A hard disk that fills up after the first six files: the rest do not fit and leave nothing.
TEST(InstallFullDisk, ADestinationThatFillsUpDeletesThePartialCopies) {
    TestPc pc;
    pc.programs().Register<ku::installer::Installer>("KUINSTAL", ku::installer::InstallerLayout);
    std::string diskette = pc.MapDrive('A', TestDrive{.Floppy = true});
    ASSERT_TRUE(ku::host::WriteDistributionDiskette(diskette).Ok());
    uint64_t first_six = 0;
    for (int k = 0; k < 6; ++k) first_six += ku::host::DisketteFileBytes(ku::host::DisketteFiles[k]).size();
    pc.MapDrive('C', TestDrive{.SizeLimit = first_six + 100});
    pc.dos().files().drives().SetDefault(0);
    pc.Keys("{Ctrl+Backspace}C:\\KU{Alt+S}{Screen}x{Esc}Y");
    EXPECT_EQ(pc.Run("A:\\KUINSTAL.EXE", " S"), 0);
    const ScreenState& s = pc.States().at(0);
    for (int k = 6; k < 9; ++k)
        EXPECT_EQ(s.Text[size_t(3 + k)].substr(1, 40).find(std::string("C:\\KU\\") + PackageNames[k] + " -- Cannot open file"), 0u)
            << k;
    EXPECT_EQ(s.Text[24].substr(1, 77), DoneWithError);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(pc.ReadHostFile('C', "KU/" + HostName(PackageNames[k])).has_value(), k < 6) << PackageNames[k];
}

// Installing again onto a disk with no room for a second copy of the help file: the old one is
// kept byte for byte, and no temporary file stays.
TEST(InstallFullDisk, AFileThatDoesNotFitLeavesTheOldOneAsItWas) {
    TestPc pc;
    pc.programs().Register<ku::installer::Installer>("KUINSTAL", ku::installer::InstallerLayout);
    std::string diskette = pc.MapDrive('A', TestDrive{.Floppy = true});
    ASSERT_TRUE(ku::host::WriteDistributionDiskette(diskette).Ok());
    uint64_t first_seven = 0;
    for (int k = 0; k < 7; ++k) first_seven += ku::host::DisketteFileBytes(ku::host::DisketteFiles[k]).size();
    const std::string old_help = "*Old help\r\nVersion  1.01\r\n";
    pc.MapDrive('C', TestDrive{.SizeLimit = first_seven + old_help.size() + 100});
    pc.WriteHostFile('C', "KU/KUDIR.HLP", old_help);
    pc.dos().files().drives().SetDefault(0);
    pc.Keys("{Ctrl+Backspace}C:\\KU{Alt+S}{Screen}x{Esc}Y");
    EXPECT_EQ(pc.Run("A:\\KUINSTAL.EXE", " S"), 0);
    EXPECT_EQ(pc.States().at(0).Text[10].substr(1, 35), "C:\\KU\\KuDir.HLP -- Cannot open file");
    EXPECT_EQ(pc.ReadHostFile('C', "KU/KUDIR.HLP"), old_help);
    for (const auto& entry : std::filesystem::directory_iterator(pc.HostFolder('C') + "/KU"))
        EXPECT_EQ(entry.path().filename().string().find('$'), std::string::npos) << entry.path();
}

// Esc pressed while the fourth file is copied: a resident helper puts Esc into the keyboard
// buffer when that file is opened, as a user's key would arrive.
std::string g_escape_at;

class EscapeAtOpen : public pc::Program {
public:
    uint8_t Main() override {
        pc::HookVector(0x21, hook_, &OnDos, this);
        pc::TerminateResident(0, 0x100);
    }

private:
    static pc::HandlerResult OnDos(void*, pc::Regs& r) {
        if (r.AH() == 0x3D) {
            std::string name = pc::CurrentMachine().memory.ReadString(pc::FarPtr(r.DS, r.DX));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            if (name == g_escape_at) {
                pc::Regs key;
                key.AX = 0x0500;
                key.CX = 0x011B;
                pc::Interrupt(0x16, key);
            }
        }
        return pc::HandlerResult::PassOn;
    }
    pc::HookRecord hook_;
};

TEST_P(InstallScenario, EscDuringTheFourthFileStopsAfterIt) {
    pc_.programs().Register<EscapeAtOpen>("ESCOPEN");
    pc_.AddProgramFile("C:\\ESCOPEN.COM", "ESCOPEN");
    g_escape_at = "A:\\KUSV2DSK.BAT";
    ASSERT_EQ(pc_.Run("C:\\ESCOPEN.COM"), 0x0300);
    pc_.Keys("{Ctrl+Backspace}C:\\KU{Alt+S}{Screen}x{Screen}{Esc}Y");
    EXPECT_EQ(RunInstaller("S"), 0);
    const ScreenState& s = Shot(0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ProgressLine(s, k), CopiedLine("C:\\KU\\", k));
    for (int k = 4; k < 9; ++k) EXPECT_EQ(ProgressLine(s, k), "") << k;
    EXPECT_EQ(Message(s).substr(0, 53), Terminated);
    EXPECT_EQ(Attr(s, 24, 1), 0x4F);
    EXPECT_EQ(InstalledCount("KU"), 4);
    for (int k = 0; k < 4; ++k) ExpectInstalled("KU", PackageNames[k]);
    // No Done message follows: the key goes back to the start menu.
    EXPECT_EQ(Message(Shot(1)).substr(0, 53), Terminated);
}

TEST_P(InstallScenario, TheInstalledProgramsRun) {
    pc_.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
    pc_.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
    Install("C:\\KU", "");
    EXPECT_EQ(pc_.Run("C:\\KU\\KURES.EXE"), 0x0300);  // stays resident
    EXPECT_NE(pc_.Stdout().find("KuRes successfully loaded"), std::string::npos);
    pc_.Keys("{Screen}{Esc}Y");
    EXPECT_EQ(pc_.Run("C:\\KU\\KUDIR.EXE"), 0);
    EXPECT_EQ(Row(pc_.States().back(), 1).substr(1, 9), "KuDir(tm)");
}

INSTANTIATE_TEST_SUITE_P(Builds, InstallScenario, BothBuildValues(), BuildName);

}  // namespace
