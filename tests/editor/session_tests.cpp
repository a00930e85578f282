// EDIT as a user meets it: a file opened, changed, searched and changed again, saved and
// opened once more; the question before a change is lost; a line longer than the window; the
// monitor's record of the session; the command line.
#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "tests/editor/editor_support.h"

namespace {

using namespace ku::test;

constexpr const char* Notes = "C:\\DOCS\\NOTES.TXT";

TEST_F(EditorTest, OpenChangeReplaceSaveAndReopenUnderTheMonitor) {
    pc_.WriteHostFile('C', "DOCS/NOTES.TXT", "alpha beta\r\ngamma alpha\r\n\x1a");
    ASSERT_EQ(InstallMonitor(pc_), 0x0300);
    pc_.Keys("{Screen}{Ctrl+End}delta{Ctrl+Home}{Alt+S}calpha{Enter}omega{Enter}y{Screen}{Alt+F}s{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit(Notes), 0);
    EXPECT_EQ(Row(Shot(0), 2).substr(1, 11), "alpha beta ");
    EXPECT_NE(Row(Shot(0), 1).find(" NOTES.TXT "), std::string::npos);
    EXPECT_TRUE(StatusHas(Shot(0), "C:\\DOCS\\NOTES.TXT")) << Row(Shot(0), 24);
    EXPECT_TRUE(StatusHas(Shot(0), "Line:1  Col:1")) << Row(Shot(0), 24);
    EXPECT_TRUE(StatusHas(Shot(1), "Change complete.")) << Row(Shot(1), 24);
    EXPECT_FALSE(StatusHas(Shot(2), "*")) << "saved, yet marked as changed: " << Row(Shot(2), 24);
    // CR LF kept, the Ctrl+Z dropped, no line end added after the last line typed.
    EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/NOTES.TXT"), "omega beta\r\ngamma omega\r\ndelta");
    for (const auto& entry : std::filesystem::directory_iterator(pc_.HostFolder('C') + "/DOCS"))
        EXPECT_EQ(entry.path().filename().string().find('$'), std::string::npos) << entry.path();

    // The monitor saw the file read and written by EDIT, and nothing of the temporary file.
    bool found = false;
    for (const ku::DirEntry& e : ReadTable(pc_)) {
        std::string description = Describe(e);
        EXPECT_EQ(description.find("$$$"), std::string::npos) << description;
        if (description.rfind("C:\\DOCS\\NOTES.TXT ", 0) != 0) continue;
        found = true;
        EXPECT_EQ(e.AccessFlags & (ku::access::Read | ku::access::Write), ku::access::Read | ku::access::Write)
            << description;
        EXPECT_EQ(std::string(e.ProgramName, 4), "EDIT") << description;
    }
    EXPECT_TRUE(found);

    pc_.Keys("{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit(Notes), 0);
    const ScreenState& again = Shot(3);
    EXPECT_EQ(Row(again, 2).substr(1, 11), "omega beta ");
    EXPECT_EQ(Row(again, 3).substr(1, 12), "gamma omega ");
    EXPECT_EQ(Row(again, 4).substr(1, 6), "delta ");
}

struct UnsavedCase {
    const char* Name;
    std::string Answer;
    bool StillEditing;
    std::string FileAfter;
};

class UnsavedTest : public EditorTest, public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(UnsavedTest, LeavingWithAChangeAsksFirst) {
    const UnsavedCase& c = GetParam();
    pc_.WriteHostFile('C', "DOCS/NOTES.TXT", "old\r\n");
    pc_.Keys("new {Alt+F}x{Screen}" + c.Answer + (c.StillEditing ? "{Screen}{Alt+F}xn" : ""));
    EXPECT_EQ(RunEdit(Notes), 0);
    EXPECT_TRUE(pc_.InputSpent());
    EXPECT_TRUE(StatusHas(Shot(0), "Loaded file is not saved. Save it now?")) << Row(Shot(0), 24);
    if (c.StillEditing) {
        EXPECT_TRUE(StatusHas(Shot(1), "C:\\DOCS\\NOTES.TXT *")) << Row(Shot(1), 24);
    }
    EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/NOTES.TXT"), c.FileAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, UnsavedTest,
                         ::testing::Values(UnsavedCase{"YesSaves", "y", false, "new old\r\n"},
                                           UnsavedCase{"NoLeavesTheFile", "n", false, "old\r\n"},
                                           UnsavedCase{"EscStaysInTheEditor", "{Esc}", true, "old\r\n"}),
                         [](const auto& param_info) { return std::string(param_info.param.Name); });

// Ctrl+Break and Ctrl+C are no way out of the editor that loses the text: it goes on.
TEST_F(EditorTest, CtrlBreakAndCtrlCDoNotEndTheEditor) {
    pc_.WriteHostFile('C', "DOCS/NOTES.TXT", "old\r\n");
    pc::Regs on;  // BREAK ON: DOS looks for a break on every call
    on.AX = 0x3301;
    on.DX = 0x0001;
    pc_.machine().Raise(0x21, on);
    pc_.Keys("a{Ctrl+Break}b{Ctrl+C}c{Screen}{Alt+F}s{Alt+F}x");
    EXPECT_EQ(RunEdit(Notes), 0);  // a normal end, not a break's
    EXPECT_EQ(Row(Shot(0), 0).substr(2, 4), "File");
    EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/NOTES.TXT"), "abcold\r\n");
}

TEST_F(EditorTest, NoQuestionWithoutAChange) {
    pc_.WriteHostFile('C', "DOCS/NOTES.TXT", "old\r\n");
    pc_.Keys("{Down}{Alt+F}x");
    EXPECT_EQ(RunEdit(Notes), 0);
    EXPECT_TRUE(pc_.InputSpent());
}

// 120 characters: the window of 78 columns shows the end of the line when the cursor is there.
TEST_F(EditorTest, ALongLineScrollsSideways) {
    std::string line;
    for (int i = 0; i < 12; ++i) line += "abcdefghi" + std::to_string(i % 10);
    pc_.WriteHostFile('C', "DOCS/LONG.TXT", line + "\r\nshort\r\n");
    pc_.Keys("{End}{Screen}{Down}{Screen}{Up}{Home}{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit("C:\\DOCS\\LONG.TXT"), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "Line:1  Col:121")) << Row(Shot(0), 24);
    EXPECT_EQ(Row(Shot(0), 2).substr(1, 77), line.substr(43));
    EXPECT_EQ(Shot(0).CursorColumn, 78);
    // The next line, shorter than the scrolled-off part, shows nothing in the window.
    EXPECT_EQ(Row(Shot(1), 3).substr(1, 78), std::string(78, ' '));
    EXPECT_EQ(Row(Shot(2), 2).substr(1, 78), line.substr(0, 78));
    EXPECT_EQ(Shot(2).CursorColumn, 1);
}

TEST_F(EditorTest, ANewFileIsNamedInTheStatusLineAndUntitledAsksForAName) {
    pc_.Keys("{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit("C:\\DOCS\\FRESH.TXT"), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "C:\\DOCS\\FRESH.TXT")) << Row(Shot(0), 24);
    EXPECT_FALSE(pc_.ReadHostFile('C', "DOCS/FRESH.TXT")) << "a file made without a save";

    pc_.Keys("{Screen}hi{Alt+F}s{Screen}C:\\NEW.TXT{Enter}{Screen}{Alt+F}x");
    EXPECT_EQ(RunEdit(), 0);
    EXPECT_TRUE(StatusHas(Shot(1), "Untitled")) << Row(Shot(1), 24);
    EXPECT_NE(Row(Shot(1), 1).find(" Untitled "), std::string::npos);
    EXPECT_NE(Row(Shot(2), 10).find("File Name:"), std::string::npos);
    EXPECT_TRUE(StatusHas(Shot(3), "C:\\NEW.TXT")) << Row(Shot(3), 24);
    EXPECT_EQ(pc_.ReadHostFile('C', "NEW.TXT"), "hi");
}

TEST_F(EditorTest, SaveAsOverAnotherFileAsksFirst) {
    pc_.WriteHostFile('C', "DOCS/OTHER.TXT", "keep me\r\n");
    pc_.Keys("text{Alt+F}aC:\\DOCS\\OTHER.TXT{Enter}{Screen}n{Alt+F}aC:\\DOCS\\OTHER.TXT{Enter}y{Alt+F}x");
    EXPECT_EQ(RunEdit(), 0);
    EXPECT_TRUE(StatusHas(Shot(0), "C:\\DOCS\\OTHER.TXT already exists. Replace it?")) << Row(Shot(0), 24);
    EXPECT_EQ(pc_.ReadHostFile('C', "DOCS/OTHER.TXT"), "text");
}

// The monochrome attributes on a monochrome adapter, and with /B on a colour one.
TEST(EditorMonochrome, MonochromeAttributesOnMode7AndWithSlashB) {
    struct Case {
        bool MonoAdapter;
        const char* Tail;
        uint8_t Mode;
    };
    for (const Case& c : {Case{true, "C:\\T.TXT", 7}, Case{false, "C:\\T.TXT /B", 3}}) {
        TestPc pc(TestPcOptions{.Mono = c.MonoAdapter});
        pc.programs().Register<ku::editor::Editor>("EDITOR", ku::editor::EditorLayout);
        pc.AddProgramFile("C:\\BIN\\EDIT.EXE", "EDITOR");
        pc.WriteHostFile('C', "T.TXT", "one two\r\n");
        pc.Keys("{Shift+Right}{Screen}{Alt+F}x");
        EXPECT_EQ(pc.Run("C:\\BIN\\EDIT.EXE", c.Tail), 0) << c.Tail;
        const ScreenState& s = pc.States().at(0);
        EXPECT_EQ(s.Mode, c.Mode) << c.Tail;
        EXPECT_EQ(s.Attributes[2][2], 0x07) << c.Tail;   // text
        EXPECT_EQ(s.Attributes[2][1], 0x70) << c.Tail;   // selected
        EXPECT_EQ(s.Attributes[24][5], 0x70) << c.Tail;  // status line
        EXPECT_EQ(s.Attributes[0][3], 0x70) << c.Tail;   // menu bar
        EXPECT_EQ(s.Text[2].substr(1, 7), "one two") << c.Tail;
    }
}

TEST_F(EditorTest, CommandLineHelpAndErrors) {
    EXPECT_EQ(RunEdit("/?"), 0);
    EXPECT_NE(pc_.Stdout().find("EDIT [[drive:][path]filename] [/B]"), std::string::npos) << pc_.Stdout();
    EXPECT_EQ(RunEdit("/Q"), 0x0001);
    EXPECT_NE(pc_.Stdout().find("Invalid switch"), std::string::npos) << pc_.Stdout();
    // A name longer than EDIT keeps is refused, never cut to another file's name.
    EXPECT_EQ(RunEdit("C:\\" + std::string(80, 'D') + "\\X.TXT"), 0x0001);
    EXPECT_NE(pc_.Stdout().find("File name too long"), std::string::npos) << pc_.Stdout();
}

}  // namespace
