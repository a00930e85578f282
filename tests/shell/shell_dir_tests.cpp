// DIR's switches (/B /L /A /O /P /W and their /- forms) and DIRCMD, compared with what MS-DOS 5.0
// prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "program_interface/layouts.h"
#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

// C:\D holds three files of different names, extensions, sizes and dates, a folder with one
// file and a hidden system file.
void MakeFolder(ShellPc& shell) {
    shell.File('C', "D/B.TXT", std::string(30, 'b'), FileDate{1994, 1, 9, 0, 0});
    shell.File('C', "D/A.DOC", std::string(1234, 'a'), FileDate{1993, 11, 2, 15, 5});
    shell.File('C', "D/C.TXT", std::string(5, 'c'), FileDate{1994, 3, 15, 12, 45});
    shell.File('C', "D/HID.SYS", std::string(10, 'h'));
    shell.File('C', "D/SUB/E.TXT", std::string(7, 'e'));
    shell.Folder('C', "D/SUB", FileDate{1993, 10, 1, 8, 20});
    shell.Folder('C', "D", FileDate{1993, 10, 1, 8, 20});
    namespace attr = pc::file_attribute;
    shell.pc().dos().files().drives().ByLetter('C')->KeepAttributes("D/HID.SYS", attr::Hidden | attr::System);
}

std::string RunShell(const std::vector<std::string>& lines, const std::string& keys = "") {
    ShellPc shell;
    MakeFolder(shell);
    shell.Run(lines, keys);
    return shell.Output();
}

struct DirCase {
    std::vector<std::string> Lines;
    std::string Expected;  // what follows "@ECHO OFF"
};

TEST(ShellDir, BareListingsBySwitch) {
    const DirCase cases[] = {
        {{"DIR D /B /O:N"}, "A.DOC\nB.TXT\nC.TXT\nSUB\n"},
        {{"DIR D /B /O"}, "SUB\nA.DOC\nB.TXT\nC.TXT\n"},
        {{"DIR D /B /O-N"}, "SUB\nC.TXT\nB.TXT\nA.DOC\n"},
        {{"DIR D /B /O:-GN"}, "A.DOC\nB.TXT\nC.TXT\nSUB\n"},
        {{"DIR D /B /O:S"}, "SUB\nC.TXT\nB.TXT\nA.DOC\n"},
        {{"DIR D /B /O:-S"}, "A.DOC\nB.TXT\nC.TXT\nSUB\n"},
        {{"DIR D /B /O:D"}, "SUB\nA.DOC\nB.TXT\nC.TXT\n"},
        {{"DIR D /B /O:-D"}, "C.TXT\nB.TXT\nA.DOC\nSUB\n"},
        {{"DIR D /B /O:E"}, "SUB\nA.DOC\nB.TXT\nC.TXT\n"},
        {{"DIR D /O:N/B/L"}, "a.doc\nb.txt\nc.txt\nsub\n"},
        {{"DIR D /B /A /O:N"}, "A.DOC\nB.TXT\nC.TXT\nHID.SYS\nSUB\n"},
        {{"DIR D /B /A:H"}, "HID.SYS\n"},
        {{"DIR D /B /AS /A:-S /O:N"}, "A.DOC\nB.TXT\nC.TXT\nSUB\n"},
        {{"DIR D /B /A:D"}, "SUB\n"},
        {{"DIR D /B /A:-D /O:N"}, "A.DOC\nB.TXT\nC.TXT\nHID.SYS\n"},
        {{"DIR D /B /A:-H-D /O:-N"}, "C.TXT\nB.TXT\nA.DOC\n"},
        {{"DIR D /B /A:HD"}, "File not found\n"},
        {{"DIR D\\*.TXT /B /-A /O:N"}, "B.TXT\nC.TXT\n"},
        {{"DIR D /S /B /O:N"}, "C:\\D\\A.DOC\nC:\\D\\B.TXT\nC:\\D\\C.TXT\nC:\\D\\SUB\nC:\\D\\SUB\\E.TXT\n"},
        {{"CD D", "DIR \\*.TXT /B /S /L /O:-N"}, "c:\\d\\c.txt\nc:\\d\\b.txt\nc:\\d\\sub\\e.txt\n"},
        {{"DIR D\\*.TXT /S /-S /B /O:N"}, "B.TXT\nC.TXT\n"},
        {{"DIR D\\*.XYZ /S /B"}, "File not found\n"},
        // DIRCMD's switches come first; typed ones add to them or, as /-X, undo them.
        {{"SET DIRCMD=/B /O:N /L", "DIR D"}, "a.doc\nb.txt\nc.txt\nsub\n"},
        {{"SET DIRCMD=/B /O:N", "DIR D /O:-N /-O /O:-S"}, "A.DOC\nB.TXT\nC.TXT\nSUB\n"},
        {{"SET DIRCMD=/B /O:N", "DIR D\\*.DOC /-B"}, ""},
        {{"SET DIRCMD=/W /Q", "DIR D", "DIR /-W D"},
         "Invalid switch - /Q\n(Error occurred in environment variable)\n"
         "Invalid switch - /Q\n(Error occurred in environment variable)\n"},
        {{"DIR D /A:X", "DIR D /O:NQ", "DIR D /O:-", "DIR D /-A:H", "DIR D /BL", "DIR D /"},
         "Parameter format not correct - /A:X\nParameter format not correct - /O:NQ\n"
         "Parameter format not correct - /O:-\nInvalid switch - /-A:H\nInvalid switch - /BL\nInvalid switch - /\n"},
    };
    for (const DirCase& c : cases) {
        std::vector<std::string> lines{"@ECHO OFF"};
        lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
        std::string out = RunShell(lines);
        SCOPED_TRACE(c.Lines.back());
        if (c.Expected.empty()) {
            // The long form again: its header and totals.
            EXPECT_NE(out.find(" Directory of C:\\D\n\nA        DOC      1234 11-02-93   3:05p\n"
                               "        1 file(s)        1234 bytes\n"),
                      std::string::npos)
                << out;
        } else {
            EXPECT_EQ(out, "C:\\>@ECHO OFF\n" + c.Expected);
        }
    }
}

TEST(ShellDir, SortedLongAndWideForms) {
    std::string out = RunShell({"@ECHO OFF", "DIR D /O:-S /L", "DIR D /W /O /A"});
    EXPECT_NE(out.find(" Directory of C:\\D\n\n"
                       "a        doc      1234 11-02-93   3:05p\n"
                       "b        txt        30 01-09-94  12:00a\n"
                       "c        txt         5 03-15-94  12:45p\n"
                       ".            <DIR>     10-01-93   8:20a\n"
                       "..           <DIR>     10-01-93   8:20a\n"
                       "sub          <DIR>     10-01-93   8:20a\n"
                       "        6 file(s)        1269 bytes\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" Directory of C:\\D\n\n"
                       "[.]             [..]            [SUB]           A.DOC           B.TXT\n"
                       "C.TXT           HID.SYS\n"
                       "        7 file(s)        1279 bytes\n"),
              std::string::npos)
        << out;
}

TEST(ShellDir, SubfoldersEachWithTotalsThenAllListed) {
    std::string out = RunShell({"@ECHO OFF", "DIR D\\*.TXT /S /O:N"});
    size_t at = out.find(" Directory of");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at),
              " Directory of C:\\D\n"
              "\n"
              "B        TXT        30 01-09-94  12:00a\n"
              "C        TXT         5 03-15-94  12:45p\n"
              "        2 file(s)          35 bytes\n"
              "\n"
              " Directory of C:\\D\\SUB\n"
              "\n"
              "E        TXT         7 03-15-94  10:30a\n"
              "        1 file(s)           7 bytes\n"
              "\n"
              "Total files listed:\n"
              "        3 file(s)          42 bytes\n"
              "                      1047040 bytes free\n");
}

TEST(ShellDir, PauseNamesTheFolderItGoesOnWith) {
    ShellPc shell;
    for (int i = 0; i < 30; ++i) shell.File('C', "MANY/F" + std::to_string(i + 10) + ".TXT", "x");
    shell.Run({"@ECHO OFF", "DIR MANY /P /O", "DIR MANY /P /-P /B", "DIR MANY /B /P"}, "  ");
    std::string out = shell.Output();
    EXPECT_NE(out.find("F26      TXT         1 03-15-94  10:30a\n"
                       "Press any key to continue . . .\n"
                       "\n"
                       "(continuing C:\\MANY)\n"
                       "F27      TXT         1 03-15-94  10:30a\n"),
              std::string::npos)
        << out;
    // Only one pause in the first and last listings; /-P undoes /P.
    size_t first = out.find("Press any key");
    ASSERT_NE(first, std::string::npos);
    size_t second = out.find("Press any key", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(out.find("Press any key", second + 1), std::string::npos) << out;
}

TEST(ShellDir, SortsTenThousandEntriesByName) {
    ShellPc shell;
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) names.push_back("F" + std::to_string(10000 + i) + ".DAT");
    std::vector<std::string> shuffled = names;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const std::string& n : shuffled) shell.File('C', "BIG/" + n, "");
    // DOS may find them in name order already: the reverse order shows the sort.
    shell.Run({"@ECHO OFF", "DIR BIG /B /O:N", "DIR BIG /B /O:-N"});
    std::string expected = "C:\\>@ECHO OFF\n";
    for (const std::string& n : names) expected += n + "\n";
    for (auto n = names.rbegin(); n != names.rend(); ++n) expected += *n + "\n";
    EXPECT_TRUE(shell.Output() == expected) << shell.Output().substr(0, 400);
}

}  // namespace
}  // namespace ku::test
