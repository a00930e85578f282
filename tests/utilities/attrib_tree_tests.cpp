// ATTRIB, TREE and CHKDSK on a prepared C:, as a user types them at the prompt.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/utilities/utility_fixture.h"

namespace ku::test {
namespace {

// C: holds README.TXT, DOCS\A.TXT, DOCS\OLD\B.TXT and the empty folder GAMES.
class Utilities : public ::testing::Test {
protected:
    void SetUp() override {
        pc.File('C', "README.TXT", "x");
        pc.File('C', "DOCS/A.TXT", std::string(600, 'a'));
        pc.File('C', "DOCS/OLD/B.TXT", std::string(100, 'b'));
        pc.Folder('C', "GAMES");
    }
    UtilityPc pc;
};

// The serial number is made from the host folder, which each test has afresh.
std::string WithoutSerial(std::string text) {
    const std::string label = "Serial Number is ";
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
        if (text.size() >= at + label.size() + 9 && text[at + label.size() + 4] == '-')
            text.replace(at + label.size(), 9, "*");
    return text;
}

// The number before `what` in `text`, as written there; empty when `what` is not there.
std::string NumberBefore(const std::string& text, const std::string& what) {
    size_t at = text.find(" " + what);
    if (at == std::string::npos) return std::string();
    size_t begin = at;
    while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
    return text.substr(begin, at - begin);
}

struct Case {
    const char* line;
    const char* out;
};

TEST_F(Utilities, AttribShowsAndChangesAttributes) {
    std::string out = pc.Transcript({"ATTRIB", "ATTRIB +H DOCS\\A.TXT", "DIR /A:H /B DOCS", "DIR /B DOCS",
                                     "ATTRIB /S", "ATTRIB +R DOCS\\A.TXT", "ATTRIB -H +R -A DOCS\\A.TXT",
                                     "DEL DOCS\\A.TXT", "ATTRIB DOCS\\A.TXT"});
    EXPECT_EQ(out,
              "A            C:\\README.TXT\n"
              "A.TXT\n"
              "OLD\n"
              "A            C:\\README.TXT\n"
              "A     H      C:\\DOCS\\A.TXT\n"
              "A            C:\\DOCS\\OLD\\B.TXT\n"
              "Not resetting hidden file C:\\DOCS\\A.TXT\n"
              "Access denied\n"
              "       R     C:\\DOCS\\A.TXT\n");
    EXPECT_TRUE(pc.Read('C', "DOCS/A.TXT"));
}

// A folder named on its own is changed itself; wildcards take files only.
TEST_F(Utilities, AttribHidesAFolderNamedOnItsOwn) {
    std::string out = pc.Transcript({"ATTRIB +H GAMES", "DIR /B", "DIR /B /A:H", "ATTRIB GAMES", "ATTRIB -A *.*",
                                     "ATTRIB /S *.TXT"});
    EXPECT_EQ(out,
              "DOCS\nREADME.TXT\n"
              "GAMES\n"
              "      H      C:\\GAMES\n"
              "             C:\\README.TXT\n"
              "A            C:\\DOCS\\A.TXT\n"
              "A            C:\\DOCS\\OLD\\B.TXT\n");
}

TEST_F(Utilities, AttribRefusesWhatItCannotDo) {
    const Case cases[] = {
        {"ATTRIB +Q", "Parameter format not correct - +Q\n"},
        {"ATTRIB +R -R README.TXT", "Parameter format not correct\n"},
        {"ATTRIB /X", "Invalid switch - /X\n"},
        {"ATTRIB README.TXT DOCS", "Too many parameters - DOCS\n"},
        {"ATTRIB NOPE.TXT", "File not found - NOPE.TXT\n"},
        {"ATTRIB NOWHERE\\*.*", "Path not found - NOWHERE\\*.*\n"},
        {"ATTRIB +R Z:\\TREE.COM", "Access denied - Z:\\TREE.COM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pc.Transcript({c.line}), c.out);
    }
    EXPECT_EQ(pc.ExitCode("ATTRIB NOPE.TXT"), 1);
    EXPECT_EQ(pc.ExitCode("ATTRIB README.TXT"), 0);
}

const std::string Branch = "\xC3\xC4\xC4\xC4", Last = "\xC0\xC4\xC4\xC4", Bar = "\xB3";

TEST_F(Utilities, TreeDrawsTheFoldersAndWithSlashFTheirFiles) {
    const std::string heading = "Directory PATH listing for Volume TESTDISK\nVolume Serial Number is *\n";
    EXPECT_EQ(WithoutSerial(pc.Transcript({"TREE"})),
              heading + "C:.\n" + Branch + "DOCS\n" + Bar + "   " + Last + "OLD\n" + Last + "GAMES\n");
    EXPECT_EQ(WithoutSerial(pc.Transcript({"TREE /F"})),
              heading + "C:.\n" + Bar + "   README.TXT\n" + Bar + "\n" +          //
                  Branch + "DOCS\n" + Bar + "   " + Bar + "   A.TXT\n" + Bar + "   " + Bar + "\n" +  //
                  Bar + "   " + Last + "OLD\n" + Bar + "           B.TXT\n" + Bar + "\n" +  //
                  Last + "GAMES\n");
    EXPECT_EQ(WithoutSerial(pc.Transcript({"TREE \\ /A /F"})),
              heading + "C:\\\n|   README.TXT\n|\n+---DOCS\n|   |   A.TXT\n|   |\n|   \\---OLD\n|           B.TXT\n|\n"
                        "\\---GAMES\n");
    EXPECT_EQ(WithoutSerial(pc.Transcript({"TREE DOCS\\OLD /F"})),
              heading + "C:\\DOCS\\OLD\n    B.TXT\n\nNo subdirectories exist\n");
}

TEST_F(Utilities, TreeRefusesWhatItCannotDraw) {
    const Case cases[] = {
        {"TREE NOPE", "Invalid path - NOPE\n"},
        {"TREE README.TXT", "Invalid path - README.TXT\n"},
        {"TREE /X", "Invalid switch - /X\n"},
        {"TREE Q:", "Invalid drive specification\n"},
        {"TREE DOCS GAMES", "Too many parameters - GAMES\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pc.Transcript({c.line}), c.out);
    }
}

// The 1 MB C: in units of 512 bytes: each file and each folder takes whole units; hidden and
// system files are counted apart.
TEST_F(Utilities, ChkdskReportsTheDriveAndMemory) {
    pc.File('C', "IO.SYS", std::string(1000, 's'));
    std::string out = WithoutSerial(pc.Transcript({"ATTRIB +H +S IO.SYS", "CHKDSK", "MEM"}));
    std::string free = NumberBefore(out, "largest executable program size");
    ASSERT_FALSE(free.empty()) << out;
    std::string report = out.substr(0, out.find("\n    655360 bytes total conventional"));
    const std::string expected_head =
        "\nVolume TESTDISK    created ";
    ASSERT_EQ(report.compare(0, expected_head.size(), expected_head), 0) << report;
    std::string rest = report.substr(report.find('\n', expected_head.size()) + 1);
    uint32_t used = 1 + 600 + 100 + 1000;
    uint32_t free_units = (1048576 - used) / 512;
    char figures[512];
    std::snprintf(figures, sizeof figures,
                  "Volume Serial Number is *\n\n"
                  "   1048576 bytes total disk space\n"
                  "      1024 bytes in 1 hidden files\n"
                  "      1536 bytes in 3 directories\n"
                  "      2048 bytes in 3 user files\n"
                  "%10u bytes available on disk\n\n"
                  "       512 bytes in each allocation unit\n"
                  "      2048 total allocation units on disk\n"
                  "%10u available allocation units on disk\n\n"
                  "    655360 total bytes memory\n"
                  "%10s bytes free\n",
                  free_units * 512, free_units, free.c_str());
    EXPECT_EQ(rest, figures);
}

TEST_F(Utilities, ChkdskNamesEveryFileWithSlashVAndChecksNamedFiles) {
    std::string out = pc.Transcript({"CHKDSK /V"});
    // In directory order, each folder's entries by name.
    EXPECT_NE(out.find("Directory C:\\\nDirectory C:\\DOCS\nC:\\DOCS\\A.TXT\nDirectory C:\\DOCS\\OLD\n"
                       "C:\\DOCS\\OLD\\B.TXT\nDirectory C:\\GAMES\nC:\\README.TXT\n\n"),
              std::string::npos)
        << out;
    out = pc.Transcript({"CHKDSK DOCS\\*.TXT"});
    EXPECT_NE(out.find("bytes free\n\nAll specified file(s) are contiguous\n"), std::string::npos) << out;
    const Case cases[] = {
        {"CHKDSK NOPE.TXT", "File not found - NOPE.TXT\n"},
        {"CHKDSK Q:", "Invalid drive specification\n"},
        {"CHKDSK /R", "Invalid switch - /R\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pc.Transcript({c.line}), c.out);
    }
}

// Each program's /? is its help, in DOS's manner: what it does, a blank line, its syntax.
TEST_F(Utilities, SlashQuestionMarkShowsTheHelp) {
    const Case cases[] = {
        {"ATTRIB /?", "Displays or changes file attributes.\n\nATTRIB [+R | -R] [+A | -A] [+S | -S] [+H | -H]"},
        {"XCOPY /?", "Copies files (except hidden and system files) and directory trees.\n\nXCOPY source"},
        {"TREE /?", "Graphically displays the directory structure of a drive or path.\n\nTREE [drive:][path] [/F] [/A]\n"},
        {"CHKDSK /?", "Checks a disk and displays a status report.\n\nCHKDSK [drive:][[path]filename] [/F] [/V]\n"},
        {"MOVE /?", "Moves files and renames files and directories.\n\nTo move one or more files:\n"},
        {"DELTREE /?", "Deletes a directory and all the subdirectories and files in it.\n\n"},
        {"DELTREE /? GAMES", "Deletes a directory and all the subdirectories and files in it.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out = pc.Transcript({c.line});
        EXPECT_EQ(out.compare(0, std::string(c.out).size(), c.out), 0) << out;
    }
    EXPECT_TRUE(std::filesystem::exists(pc.pc().HostFolder('C') + "/GAMES")) << "help does nothing else";
}

}  // namespace
}  // namespace ku::test
