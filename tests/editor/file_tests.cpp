// EDIT's files: DOS text line ends on the way in and out, a file too large for the editor refused
// whole, and saves to a full disk and to a write-protected diskette that keep the old file and
// the text being edited.
#include <filesystem>
#include <string>

#include "tests/editor/editor_support.h"

namespace {

using namespace ku::test;

struct LineEndCase {
    const char* Name;
    std::string Before;
    std::string Keys;
    std::string After;
};

TEST_F(EditorTest, LineEndsAsDosTextFilesHaveThem) {
    const LineEndCase cases[] = {
        {"CtrlZAtTheEndDropped", "a\r\nb\r\n\x1a", "{Ctrl+End}c", "a\r\nb\r\nc"},
        {"LoneLineFeedBecomesCrLf", "a\nb", "{End}!", "a!\r\nb"},
        {"LoneCarriageReturnKept", "x\ry\r\n", "{End}!", "x\ry!\r\n"},
        {"CtrlZInsideKept", "a\x1a" "b\r\n", "{End}!", "a\x1a" "b!\r\n"},
        {"EmptyFile", "", "new", "new"},
        {"TabKept", "a\tb\r\n", "{End}!", "a\tb!\r\n"},
    };
    for (const LineEndCase& c : cases) {
        pc_.WriteHostFile('C', "DOCS/T.TXT", c.Before);
        pc_.Keys(c.Keys + "{Alt+F}s{Alt+F}x");
        EXPECT_EQ(RunEdit("C:\\DOCS\\T.TXT"), 0) << c.Name;
        EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/T.TXT"), c.After) << c.Name;
    }
}

// One byte more than the 61440 the editor holds: refused with its size, nothing kept under its
// name, so no save can cut the file short.
TEST_F(EditorTest, AFileTooLargeIsRefusedWhole) {
    std::string big(61441, 'a');
    pc_.WriteHostFile('C', "DOCS/BIG.TXT", big);
    pc_.Keys("{Screen}{Down}{Screen}x{Alt+F}s{Screen}{Esc}{Alt+F}xn");
    EXPECT_EQ(RunEdit("C:\\DOCS\\BIG.TXT"), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "File too large (61441 bytes; EDIT holds 61440)")) << Row(Shot(0), 24);
    EXPECT_TRUE(StatusHas(Shot(1), "Untitled")) << Row(Shot(1), 24);
    EXPECT_NE(Row(Shot(2), 10).find("File Name:"), std::string::npos) << "Save asks for a name";
    EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/BIG.TXT"), big);

    // Opened from the File menu, it leaves the text being edited as it was.
    pc_.WriteHostFile('C', "DOCS/SMALL.TXT", "small\r\n");
    pc_.Keys("{Alt+F}oC:\\DOCS\\BIG.TXT{Enter}{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit("C:\\DOCS\\SMALL.TXT"), 0);
    EXPECT_TRUE(StatusHas(Shot(3), "File too large")) << Row(Shot(3), 24);
    EXPECT_EQ(Row(Shot(3), 2).substr(1, 6), "small ");

    // The largest file it holds is read whole.
    std::string most(61440, 'b');
    pc_.WriteHostFile('C', "DOCS/BIG.TXT", most);
    pc_.Keys("{Ctrl+End}{Screen}x{Screen}{Alt+F}xn");
    EXPECT_EQ(RunEdit("C:\\DOCS\\BIG.TXT"), 0);
    EXPECT_TRUE(StatusHas(Shot(4), "Line:1  Col:61441")) << Row(Shot(4), 24);
    EXPECT_TRUE(StatusHas(Shot(5), "The text is full")) << Row(Shot(5), 24);
}

void ExpectNoTemporaryFile(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find('$'), std::string::npos) << entry.path();
}

// Room for a few bytes more than the old file: the new one comes up short.
TEST_F(EditorTest, AFullDiskKeepsTheOldFileAndTheText) {
    const std::string old = "short\r\n";
    pc_.MapDrive('D', TestDrive{.SizeLimit = old.size() + 10});
    pc_.WriteHostFile('D', "T.TXT", old);
    pc_.Keys("{End}" + std::string(100, 'z') + "{Alt+F}s{Screen}{Alt+F}x{Screen}{Esc}{Home}{Screen}{Alt+F}xn");
    EXPECT_EQ(RunEdit("D:\\T.TXT"), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "Disk full, not saved: D:\\T.TXT")) << Row(Shot(0), 24);
    EXPECT_TRUE(StatusHas(Shot(1), "Loaded file is not saved.")) << "the change is still unsaved";
    EXPECT_EQ(Row(Shot(2), 2).substr(1, 8), "shortzzz");
    EXPECT_EQ(pc_.ReadHostFile('D', "T.TXT"), old);
    ExpectNoTemporaryFile(pc_.HostFolder('D'));
}

// The critical error asks on the message line; No gives the save up, Yes after the protection
// is off saves.
TEST_F(EditorTest, AWriteProtectedDisketteAsksAndNothingIsLost) {
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    pc_.WriteHostFile('A', "T.TXT", "old\r\n");
    pc_.Faults('A').WriteProtected = true;
    pc_.Keys("new {Alt+F}s{Screen}n{Screen}{Alt+F}s{Screen}y{Alt+F}x");
    pc_.AtScreen(2, [this] { pc_.Faults('A').WriteProtected = false; });
    EXPECT_EQ(RunEdit("A:\\T.TXT"), 0);
    EXPECT_NE(Row(Shot(0), 24).find("rotect"), std::string::npos) << Row(Shot(0), 24);
    EXPECT_TRUE(StatusHas(Shot(1), "Cannot save A:\\T.TXT")) << Row(Shot(1), 24);
    EXPECT_EQ(pc_.ReadHostFile('A', "T.TXT"), "new old\r\n");
    ExpectNoTemporaryFile(pc_.HostFolder('A'));
}

TEST_F(EditorTest, OpenAndNewFromTheFileMenu) {
    pc_.WriteHostFile('C', "DOCS/ONE.TXT", "first\r\n");
    pc_.WriteHostFile('C', "DOCS/TWO.TXT", "second\r\n");
    pc_.Keys("x{Alt+F}o{Screen}{Esc}{Alt+F}on{Screen}C:\\DOCS\\TWO.TXT{Enter}{Screen}{Alt+F}n{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit("C:\\DOCS\\ONE.TXT"), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "Loaded file is not saved.")) << Row(Shot(0), 24);
    EXPECT_NE(Row(Shot(1), 10).find("File Name:"), std::string::npos);
    EXPECT_EQ(Row(Shot(2), 2).substr(1, 7), "second ");
    EXPECT_TRUE(StatusHas(Shot(2), "C:\\DOCS\\TWO.TXT")) << Row(Shot(2), 24);
    EXPECT_TRUE(StatusHas(Shot(3), "Untitled")) << Row(Shot(3), 24);
    EXPECT_EQ(Row(Shot(3), 2).substr(1, 7), std::string(7, ' '));
    EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/ONE.TXT"), "first\r\n");
}

}  // namespace

namespace {

using namespace ku::test;

// A device opens as a file would; reading it would wait on the device for ever.
TEST_F(EditorTest, ADeviceIsNotOpenedAsText) {
    pc_.Keys("{Screen}{Down}{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit("CON"), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "Not a file: CON")) << Row(Shot(0), 24);
    EXPECT_TRUE(StatusHas(Shot(1), "Untitled")) << Row(Shot(1), 24);
}

}  // namespace
