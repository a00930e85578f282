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

namespace ku::test {
namespace {

// MEM /C shows the monitor by name while it is resident, and its memory free again after the
// hot key removed it.
TEST(ShellWithMonitor, MemShowsTheMonitorAndItsMemoryComingBack) {
    ShellPc shell;
    shell.pc().programs().Register<monitor::Monitor>("KURES", monitor::MonitorLayout);
    shell.pc().AddProgramFile("C:\\KU\\KURES.EXE", "KURES");
    ASSERT_TRUE(shell.Run({"@ECHO OFF", "MEM", "C:\\KU\\KURES", "MEM /C", "PAUSE", "MEM /C", "MEM /X"},
                          "{HotKey}{Tick 30}x"));
    std::string out = shell.Output();
    size_t before = out.find("Conventional Memory :");
    size_t after = out.find("Conventional Memory :", before + 1);
    ASSERT_NE(after, std::string::npos) << out;
    std::string resident = out.substr(before, after - before);
    std::string removed = out.substr(after);
    EXPECT_NE(out.find("    655360 bytes total conventional memory\n"), std::string::npos) << out;
    EXPECT_NE(resident.find("\n  MSDOS              8192      (  8.0K)         2000\n"), std::string::npos) << resident;
    EXPECT_NE(resident.find("\n  KURES  "), std::string::npos) << resident;
    EXPECT_NE(resident.find("\n  COMMAND  "), std::string::npos) << resident;
    EXPECT_EQ(removed.find("KURES"), std::string::npos) << removed;
    // The free memory grew by what the monitor held.
    auto total_free = [](const std::string& text) {
        size_t at = text.find("Total  FREE :");
        return at == std::string::npos ? 0ul : std::stoul(text.substr(at + 13));
    };
    size_t kures = resident.find("\n  KURES  ");
    unsigned long monitor_bytes = std::stoul(resident.substr(kures + 10));
    EXPECT_GT(monitor_bytes, 0ul);
    EXPECT_EQ(total_free(removed), total_free(resident) + monitor_bytes) << out;
    EXPECT_NE(removed.find("Invalid parameter\n"), std::string::npos);
}

}  // namespace
}  // namespace ku::test

namespace ku::test {
namespace {

// The monitor records each time the shell opens a batch file to read its lines: on a fixed disk
// once for a block of lines and again after anything that may have changed the file (here a
// program), on a diskette, whose medium may change at any moment, once for every line and once
// more to find the end.
TEST(ShellWithMonitor, ABatchFileIsRecordedForEachReadOfItsLines) {
    ShellPc shell;
    shell.pc().programs().Register<monitor::Monitor>("KURES", monitor::MonitorLayout);
    shell.pc().AddProgramFile("C:\\KU\\KURES.EXE", "KURES");
    const char* text = "@echo off\r\nexitcode 1\r\necho done\r\n";
    shell.File('C', "FIXED.BAT", text);
    shell.File('A', "FLOPPY.BAT", text);
    ASSERT_TRUE(shell.Run({"C:\\KU\\KURES", "FIXED", "A:FLOPPY"}));
    EXPECT_NE(shell.Output().find("\nC:\\>FIXED\ndone\n\nC:\\>A:FLOPPY\ndone\n"), std::string::npos) << shell.Output();
    std::vector<DirEntry> table = ReadTable(shell.pc());
    const DirEntry* fixed = FindEntry(table, "FIXED", "BAT");
    const DirEntry* floppy = FindEntry(table, "FLOPPY", "BAT");
    ASSERT_TRUE(fixed && floppy) << shell.Output();
    EXPECT_EQ(fixed->UsageCount, 2) << Describe(*fixed);
    EXPECT_EQ(floppy->UsageCount, 4) << Describe(*floppy);
    EXPECT_EQ(std::string(fixed->ProgramName, strnlen(fixed->ProgramName, 8)), "COMMAND") << Describe(*fixed);
    EXPECT_NE(fixed->AccessFlags & 0x01, 0) << "a read access: " << Describe(*fixed);
}

}  // namespace
}  // namespace ku::test
