// The shell with the resident monitor loaded: the monitor sees the shell's program loads and
// file opens as a real COMMAND.COM makes them, and names COMMAND as the program that made them.

#include <gtest/gtest.h>

#include <cstring>

#include "monitor/monitor.h"
#include "tests/monitor/monitor_support.h"
#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

const DirEntry* FindEntry(const std::vector<DirEntry>& table, const std::string& name, const std::string& ext) {
    for (const DirEntry& e : table)
        if (std::string(e.FileName, strnlen(e.FileName, 8)) == name && std::string(e.Extension, strnlen(e.Extension, 3)) == ext)
            return &e;
    return nullptr;
}

TEST(ShellWithMonitor, LoadsAndOpensAreRecordedAsCommands) {
    ShellPc shell;
    shell.pc().programs().Register<monitor::Monitor>("KURES", monitor::MonitorLayout);
    shell.pc().AddProgramFile("C:\\KU\\KURES.EXE", "KURES");
    shell.File('C', "DOCS/LETTER.TXT", "Dear Sir,\r\n");
    ASSERT_TRUE(shell.Run({"C:\\KU\\KURES", "EXITCODE 1", "TYPE DOCS\\LETTER.TXT"}));
    std::vector<DirEntry> table = ReadTable(shell.pc());

    const DirEntry* program = FindEntry(table, "EXITCODE", "COM");
    ASSERT_TRUE(program) << shell.Output();
    EXPECT_EQ(program->Drive, 'Z');
    EXPECT_EQ(std::string(program->ProgramName, strnlen(program->ProgramName, 8)), "COMMAND") << Describe(*program);
    EXPECT_NE(program->AccessFlags & 0x04, 0) << "an execute access: " << Describe(*program);

    const DirEntry* letter = FindEntry(table, "LETTER", "TXT");
    ASSERT_TRUE(letter) << shell.Output();
    EXPECT_EQ(std::string(letter->ProgramName, strnlen(letter->ProgramName, 8)), "COMMAND") << Describe(*letter);
    EXPECT_NE(letter->AccessFlags & 0x01, 0) << "a read access: " << Describe(*letter);
}

}  // namespace
}  // namespace ku::test
