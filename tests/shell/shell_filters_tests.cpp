// Pipes through temporary files, and the filters MORE, FIND and SORT in them and with < and >.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

class ShellFilters : public ::testing::Test {
protected:
    void SetUp() override {
        shell.File('C', "FRUIT.TXT", "pear\r\nApple\r\nbanana\r\napple pie\r\nCherry\r\n");
    }
    // Runs `line` with echo off; what it wrote, without the first line.
    std::string Run(const std::string& line, const std::string& keys = "") {
        ShellPc& s = shell;
        s.Run({"@ECHO OFF", line}, keys);
        std::string out = s.Output();
        return out.substr(out.find('\n') + 1);
    }
    ShellPc shell;
};

struct FilterCase {
    const char* line;
    const char* out;
};

TEST_F(ShellFilters, PipesAndRedirectionsThroughTheFilters) {
    const FilterCase cases[] = {
        {"TYPE FRUIT.TXT | SORT", "Apple\napple pie\nbanana\nCherry\npear\n"},
        {"SORT /R < FRUIT.TXT", "pear\nCherry\nbanana\napple pie\nApple\n"},
        {"SORT /+2 < FRUIT.TXT", "banana\npear\nCherry\nApple\napple pie\n"},
        {"TYPE FRUIT.TXT | FIND \"apple\"", "apple pie\n"},
        {"FIND /I /N \"APPLE\" FRUIT.TXT", "\n---------- FRUIT.TXT\n[2]Apple\n[4]apple pie\n"},
        {"FIND /C \"a\" FRUIT.TXT", "\n---------- FRUIT.TXT: 3\n"},
        {"TYPE FRUIT.TXT | FIND /V \"e\" | SORT", "banana\n"},
        {"TYPE FRUIT.TXT | FIND /C \"r\"", "2\n"},
        {"ECHO a|b | FIND \"|\"", ""},
        {"ECHO one \"a|b\" | FIND \"|\"", "one \"a|b\" \n"},
        {"FIND \"x\" NOPE.TXT", "File not found - NOPE.TXT\n"},
        {"FIND", "FIND: Parameter format not correct\n"},
        {"SORT /Q", "SORT: Invalid parameter\n"},
        {"VER | | SORT", "Syntax error\n"},
        {"FIND \"Cherry\" FRUIT.TXT > NUL\r\nIF NOT ERRORLEVEL 1 ECHO found", "found\n"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.line);
        ShellPc s;
        s.File('C', "FRUIT.TXT", "pear\r\nApple\r\nbanana\r\napple pie\r\nCherry\r\n");
        s.File('C', "T.BAT", std::string("@ECHO OFF\r\n") + c.line + "\r\n");
        s.Run({"T"});
        std::string out = s.Output();
        EXPECT_EQ(out.substr(out.find('\n') + 1), c.out);
    }
}

// The temporary files of a pipe are gone afterwards; the last command's own > wins.
TEST_F(ShellFilters, PipeFilesAreDeletedAndOutputCanBeRedirected) {
    EXPECT_EQ(Run("TYPE FRUIT.TXT | SORT > SORTED.TXT"), "");
    EXPECT_EQ(shell.Read('C', "SORTED.TXT"), "Apple\r\napple pie\r\nbanana\r\nCherry\r\npear\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(shell.pc().HostFolder('C')))
        EXPECT_EQ(entry.path().filename().string().find("PIPE"), std::string::npos) << entry.path();
    // TEMP names the folder of the pipe's files; on a read-only drive without it there is none.
    ShellPc temp;
    temp.File('C', "FRUIT.TXT", "pear\r\n");
    temp.Folder('C', "TMP");
    temp.Run({"@ECHO OFF", "SET TEMP=C:\\TMP", "Z:", "TYPE C:FRUIT.TXT | FIND \"pear\"", "SET TEMP=",
              "VER | FIND \"x\""});
    EXPECT_EQ(temp.Output(), "C:\\>@ECHO OFF\npear\nIntermediate file error during pipe\n");
}

TEST_F(ShellFilters, MoreShowsAScreenAtATime) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    shell.File('C', "LONG.TXT", text);
    std::string out = Run("MORE < LONG.TXT", " ");
    EXPECT_NE(out.find("line 24\n-- More --\nline 25\n"), std::string::npos) << out;
    EXPECT_NE(out.find("line 30\n"), std::string::npos) << out;
    EXPECT_TRUE(shell.pc().InputSpent());
    // Ctrl+C at the question ends MORE.
    ShellPc again;
    again.File('C', "LONG.TXT", text);
    again.Run({"@ECHO OFF", "TYPE LONG.TXT | MORE", "ECHO after"}, "{Ctrl+C}");
    out = again.Output();
    EXPECT_NE(out.find("-- More --^C\nafter\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("line 25"), std::string::npos) << out;
}

}  // namespace
}  // namespace ku::test
