// XCOPY of files and trees: the switches that choose files, the question about a target that does
// not exist yet, copies that must stop, and the monitor seeing XCOPY's file use.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "monitor/monitor.h"
#include "tests/monitor/monitor_support.h"
#include "tests/utilities/utility_fixture.h"

namespace ku::test {
namespace {

namespace fs = std::filesystem;

// C:\DOCS holds A.TXT (of 15 March 1994), OLD\B.TXT (of 10 January 1993), the empty folder EMPTY
// and the hidden SECRET.TXT.
void Prepare(UtilityPc& pc) {
    pc.File('C', "README.TXT", "readme\r\n");
    pc.File('C', "DOCS/A.TXT", "alpha\r\n");
    pc.File('C', "DOCS/OLD/B.TXT", "beta\r\n", FileDate{1993, 1, 10, 9, 0});
    pc.File('C', "DOCS/SECRET.TXT", "secret\r\n");
    pc.Folder('C', "DOCS/EMPTY");
}

class Xcopy : public ::testing::Test {
protected:
    void SetUp() override { Prepare(pc); }
    std::string Run(const std::string& line, const std::string& keys = "") {
        return pc.Transcript({"ATTRIB +H DOCS\\SECRET.TXT", line}, keys);
    }
    bool OnA(const std::string& relative) { return fs::exists(pc.pc().HostFolder('A') + "/" + relative); }
    UtilityPc pc;
};

const std::string Question = "Does A:\\BACK specify a file name\nor directory name on the target\n(F = file, D = directory)?";

TEST_F(Xcopy, CopiesATreeWithSlashS) {
    EXPECT_EQ(Run("XCOPY DOCS A:\\BACK /S", "d"),
              Question + "d\nReading source file(s)...\nDOCS\\A.TXT\nDOCS\\OLD\\B.TXT\n        2 File(s) copied\n");
    EXPECT_EQ(pc.Read('A', "BACK/A.TXT"), "alpha\r\n");
    EXPECT_EQ(pc.Read('A', "BACK/OLD/B.TXT"), "beta\r\n");
    EXPECT_FALSE(OnA("BACK/EMPTY")) << "an empty folder without /E";
    EXPECT_FALSE(OnA("BACK/SECRET.TXT")) << "a hidden file";
    // The copy keeps the source's date and time.
    std::string listing = pc.Transcript({"DIR A:\\BACK\\OLD"});
    EXPECT_NE(listing.find("B        TXT         6 01-10-93   9:00a"), std::string::npos) << listing;
    // Into a folder that is there, nothing is asked.
    EXPECT_EQ(Run("XCOPY DOCS\\A.TXT A:\\BACK"), "Reading source file(s)...\nDOCS\\A.TXT\n        1 File(s) copied\n");
}

TEST_F(Xcopy, SwitchesChooseTheFiles) {
    struct SwitchCase {
        const char* line;
        const char* keys;
        const char* shown;  // the files named, one a line
    } cases[] = {
        {"XCOPY DOCS A:\\ /S /E", "", "DOCS\\A.TXT\nDOCS\\OLD\\B.TXT\n"},
        {"XCOPY DOCS A:\\ /S /D:01-01-94", "", "DOCS\\A.TXT\n"},
        {"XCOPY DOCS A:\\ /S /D:1/10/1993", "", "DOCS\\A.TXT\nDOCS\\OLD\\B.TXT\n"},
        {"XCOPY C:\\DOCS\\*.TXT A:\\ /S /A", "", "C:\\DOCS\\OLD\\B.TXT\n"},
        {"XCOPY DOCS A:\\ /S /P", "yn", "DOCS\\A.TXT (Y/N)?y\nDOCS\\OLD\\B.TXT (Y/N)?n\n"},
        {"XCOPY DOCS\\A.TXT A:\\ /W", "x", "Press any key to begin copying file(s)\n"},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.line);
        UtilityPc fresh;
        Prepare(fresh);
        std::string out = fresh.Transcript({"ATTRIB +H DOCS\\SECRET.TXT", "ATTRIB -A DOCS\\A.TXT", c.line}, c.keys);
        EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        EXPECT_EQ(fs::exists(fresh.pc().HostFolder('A') + "/EMPTY"), std::strstr(c.line, "/E") != nullptr);
    }
}

TEST_F(Xcopy, SlashMClearsTheArchiveAttributeOfWhatItCopied) {
    std::string out = pc.Transcript({"ATTRIB +H DOCS\\SECRET.TXT", "ATTRIB -A DOCS\\A.TXT", "XCOPY DOCS A:\\ /S /M",
                                     "ATTRIB DOCS\\A.TXT", "ATTRIB DOCS\\OLD\\B.TXT", "XCOPY DOCS A:\\ /S /M"});
    EXPECT_EQ(out,
              "Reading source file(s)...\nDOCS\\OLD\\B.TXT\n        1 File(s) copied\n"
              "             C:\\DOCS\\A.TXT\n             C:\\DOCS\\OLD\\B.TXT\n"
              "Reading source file(s)...\nFile not found - *.*\n        0 File(s) copied\n");
    EXPECT_TRUE(OnA("OLD/B.TXT"));
    EXPECT_FALSE(OnA("A.TXT"));
}

TEST_F(Xcopy, ATargetThatIsNotThereIsAFileOrAFolderAsTheUserSays) {
    EXPECT_EQ(Run("XCOPY README.TXT A:\\BACK", "f"), Question + "f\nReading source file(s)...\nREADME.TXT\n        1 File(s) copied\n");
    EXPECT_EQ(pc.Read('A', "BACK"), "readme\r\n");
    EXPECT_EQ(Run("XCOPY README.TXT A:\\BACK"), "Reading source file(s)...\nREADME.TXT\n        1 File(s) copied\n")
        << "a file that is there is copied over without a question";
    EXPECT_EQ(Run("XCOPY README.TXT A:\\NEW\\DEEP\\"), "Reading source file(s)...\nREADME.TXT\n        1 File(s) copied\n");
    EXPECT_EQ(pc.Read('A', "NEW/DEEP/README.TXT"), "readme\r\n");
    EXPECT_EQ(Run("XCOPY *.TXT A:\\*.BAK"), "Reading source file(s)...\nREADME.TXT\n        1 File(s) copied\n");
    EXPECT_EQ(pc.Read('A', "README.BAK"), "readme\r\n");
}

TEST_F(Xcopy, RefusesWhatItCannotDo) {
    struct RefusedCase {
        const char* line;
        const char* out;
        int code;
    } cases[] = {
        {"XCOPY", "Invalid number of parameters\n", 4},
        {"XCOPY A B C", "Invalid number of parameters\n", 4},
        {"XCOPY DOCS A: /Q", "Invalid switch - /Q\n", 4},
        {"XCOPY DOCS A: /A /M", "Invalid number of parameters\n", 4},
        {"XCOPY DOCS A: /D:13-01-94", "Invalid date\n", 4},
        {"XCOPY DOCS A: /D:02-30-94", "Invalid date\n", 4},
        {"XCOPY NOWHERE\\*.* A:", "Invalid path\n", 4},
        {"XCOPY DOCS DOCS\\OLD\\NEW\\ /S", "Cannot perform a cyclic copy\n", 4},
        {"XCOPY NOPE.TXT A:", "Reading source file(s)...\nFile not found - NOPE.TXT\n        0 File(s) copied\n", 1},
        {"XCOPY README.TXT",
         "Reading source file(s)...\nREADME.TXT\nFile cannot be copied onto itself\n        0 File(s) copied\n", 4},
        {"XCOPY README.TXT Z:\\", "Reading source file(s)...\nREADME.TXT\nAccess denied\n        0 File(s) copied\n", 5},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.out);
        EXPECT_EQ(pc.ExitCode(c.line), c.code);
    }
    EXPECT_EQ(pc.Read('C', "README.TXT"), "readme\r\n");
    EXPECT_FALSE(fs::exists(pc.pc().HostFolder('C') + "/DOCS/OLD/NEW"));
}

// A full disk stops the copy with DOS's message; the file that did not fit is not left half
// written, and every source is as it was.
TEST_F(Xcopy, AFullDiskStopsTheCopyAndLeavesNoPartialFile) {
    pc.pc().MapDrive('D', TestDrive{false, false, 6000, ""});
    pc.File('C', "BIG/A.DAT", std::string(5000, 'a'));
    pc.File('C', "BIG/B.DAT", std::string(3000, 'b'));
    pc.File('C', "BIG/C.DAT", "c");
    EXPECT_EQ(pc.Transcript({"XCOPY BIG D:\\"}),
              "Reading source file(s)...\nBIG\\A.DAT\nBIG\\B.DAT\nInsufficient disk space\n        1 File(s) copied\n");
    EXPECT_EQ(pc.Read('D', "A.DAT"), std::string(5000, 'a'));
    EXPECT_FALSE(pc.Read('D', "B.DAT"));
    EXPECT_FALSE(pc.Read('D', "C.DAT")) << "the copy stopped";
    EXPECT_EQ(pc.Read('C', "BIG/B.DAT"), std::string(3000, 'b'));
    EXPECT_EQ(pc.ExitCode("XCOPY BIG D:\\"), 4);
}

// A write-protected diskette raises DOS's question; failing the call stops the copy and moving
// leaves the source where it was.
TEST_F(Xcopy, ACriticalErrorIsAskedAndAFailedCallStopsTheWork) {
    pc.pc().Faults('A').WriteProtected = true;
    const std::string question = "\nWrite protect error writing drive A\nAbort, Retry, Ignore, Fail?f\n";
    EXPECT_EQ(pc.Transcript({"XCOPY DOCS\\A.TXT A:\\", "MOVE README.TXT A:\\", "ECHO next"}, "ff"),
              "Reading source file(s)...\nDOCS\\A.TXT\n" + question + "        0 File(s) copied\n" + question + "next\n");
    EXPECT_EQ(pc.Read('C', "README.TXT"), "readme\r\n");
    EXPECT_FALSE(OnA("A.TXT") || OnA("README.TXT"));
}

// Ctrl+C in the middle of a large file ends XCOPY with exit code 2, without half a file on the
// target; MOVE stopped so keeps its source. The key comes while the copy runs.
TEST_F(Xcopy, CtrlCStopsTheCopyAndTakesBackTheFileHalfWritten) {
    const std::string big(4 << 20, 'x');
    pc.pc().MapDrive('E');
    pc.File('C', "BIG.DAT", big);
    const char* lines[] = {"XCOPY BIG.DAT E:\\", "MOVE BIG.DAT E:\\"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::string out = pc.Transcript({line, "ECHO after"}, "{Ctrl+C}");
        EXPECT_EQ(out.substr(out.size() - 9), "^C\nafter\n") << out;
        EXPECT_EQ(out.find("File(s) copied"), std::string::npos) << out;
        EXPECT_FALSE(pc.Read('E', "BIG.DAT"));
        EXPECT_EQ(pc.Read('C', "BIG.DAT"), big);
        EXPECT_TRUE(pc.pc().InputSpent());
        EXPECT_EQ(pc.ExitCode(line, "{Ctrl+C}"), line[0] == 'X' ? 2 : 1);
        EXPECT_FALSE(pc.Read('E', "BIG.DAT"));
    }
}

TEST_F(Xcopy, TheMonitorRecordsWhatXcopyReadsAndWrites) {
    pc.pc().programs().Register<monitor::Monitor>("KURES", monitor::MonitorLayout);
    pc.pc().AddProgramFile("C:\\KU\\KURES.EXE", "KURES");
    ASSERT_TRUE(pc.Run({"C:\\KU\\KURES", "XCOPY DOCS\\A.TXT A:\\"}));
    std::vector<DirEntry> table = ReadTable(pc.pc());
    auto find = [&](char drive, const char* name) -> const DirEntry* {
        for (const DirEntry& e : table)
            if (e.Drive == drive && std::string(e.FileName, strnlen(e.FileName, 8)) == name) return &e;
        return nullptr;
    };
    const DirEntry* source = find('C', "A");
    const DirEntry* copy = find('A', "A");
    ASSERT_TRUE(source && copy) << pc.Output();
    EXPECT_EQ(std::string(source->ProgramName, strnlen(source->ProgramName, 8)), "XCOPY") << Describe(*source);
    EXPECT_NE(source->AccessFlags & 0x01, 0) << "read: " << Describe(*source);
    EXPECT_NE(copy->AccessFlags & 0x02, 0) << "written: " << Describe(*copy);
}

}  // namespace
}  // namespace ku::test
