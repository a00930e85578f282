#include "tests/shell/shell_fixture.h"

#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/dos_api.h"
#include "shell/demo_tools.h"
#include "shell/filters.h"
#include "shell/help_program.h"
#include "shell/shell_transfer_area.h"
#include "shell/interpreter.h"
#include "shell/mem.h"

namespace ku::test {

namespace {

// EXITCODE n: ends with exit code n.
class ExitCodeProgram : public pc::Program {
public:
    uint8_t Main() override {
        char tail[32];
        dos::CommandTail(tail, sizeof tail);
        uint8_t code = 0;
        for (const char* p = tail; *p; ++p)
            if (*p >= '0' && *p <= '9') code = uint8_t(code * 10 + (*p - '0'));
        return code;
    }
};

// SHOWENV: writes its command tail, its environment strings and the program path the
// environment of its parent names.
class ShowEnvironmentProgram : public pc::Program {
public:
    uint8_t Main() override {
        char tail[128];
        dos::CommandTail(tail, sizeof tail);
        dos::WriteStdout("tail=[");
        dos::WriteStdout(tail);
        dos::WriteStdout("]\r\n");
        uint16_t psp = dos::CurrentPsp();
        uint16_t env = pc::Read16(pc::FarPtr(psp, 0x2C));
        Strings(env, true);
        uint16_t parent = pc::Read16(pc::FarPtr(psp, 0x16));
        dos::WriteStdout("parent=");
        Strings(pc::Read16(pc::FarPtr(parent, 0x2C)), false);
        return 0;
    }

private:
    // The strings (when `show`), then the program path after them.
    static void Strings(uint16_t env, bool show) {
        uint16_t i = 0;
        char text[160];
        for (;;) {
            uint16_t n = 0;
            while (char c = char(pc::Read8(pc::FarPtr(env, uint16_t(i + n))))) {
                if (n < sizeof text - 1) text[n] = c;
                ++n;
            }
            text[n < sizeof text ? n : sizeof text - 1] = 0;
            i = uint16_t(i + n + 1);
            if (n == 0) break;
            if (show) {
                dos::WriteStdout(text);
                dos::WriteStdout("\r\n");
            }
        }
        i = uint16_t(i + 2);
        uint16_t n = 0;
        while (char c = char(pc::Read8(pc::FarPtr(env, uint16_t(i + n))))) text[n++] = c;
        text[n] = 0;
        dos::WriteStdout(text);
        dos::WriteStdout("\r\n");
    }
};

// CHATTER: writes "chat" lines to standard output, 3000 of them unless stopped; exit code 7.
class ChatterProgram : public pc::Program {
public:
    uint8_t Main() override {
        for (int i = 0; i < 3000; ++i) dos::WriteStdout("chat\r\n");
        return 7;
    }
};

void SetDate(const std::string& path, FileDate date) {
    std::tm tm{};
    tm.tm_year = date.Year - 1900;
    tm.tm_mon = date.Month - 1;
    tm.tm_mday = date.Day;
    tm.tm_hour = date.Hour;
    tm.tm_min = date.Minute;
    tm.tm_isdst = -1;
    struct utimbuf times {};
    times.actime = times.modtime = std::mktime(&tm);
    utime(path.c_str(), &times);
}

}  // namespace

ShellPc::ShellPc() {
    pc_.programs().Register<shell::CommandInterpreter>(
        "COMMAND", pc::ProgramLayout{0x6000, shell::area::Bytes, 0x0100, 0x0800});
    pc_.programs().Register<ExitCodeProgram>("EXITCODE");
    pc_.programs().Register<ShowEnvironmentProgram>("SHOWENV");
    pc_.programs().Register<ChatterProgram>("CHATTER");
    pc_.programs().Register<shell::MoreProgram>("MORE", shell::FilterLayout);
    pc_.programs().Register<shell::FindProgram>("FIND", shell::FilterLayout);
    pc_.programs().Register<shell::SortProgram>("SORT", shell::FilterLayout);
    pc_.programs().Register<shell::MemProgram>("MEM", shell::MemLayout);
    pc_.programs().Register<shell::HelpProgram>("HELP", shell::HelpLayout);
    pc_.programs().Register<shell::FormatProgram>("FORMAT", shell::DemoToolLayout);
    pc_.MapDrive('C', TestDrive{false, false, DiskBytes, "TESTDISK"});
    pc_.MapDrive('A', TestDrive{true, false, 1457664, ""});
    pc_.MapDrive('Z', TestDrive{false, true, std::nullopt, ""});
    pc_.AddProgramFile("Z:\\COMMAND.COM", "COMMAND");
    pc_.AddProgramFile("Z:\\EXITCODE.COM", "EXITCODE");
    pc_.AddProgramFile("Z:\\SHOWENV.EXE", "SHOWENV");
    pc_.AddProgramFile("Z:\\CHATTER.COM", "CHATTER");
    pc_.AddProgramFile("Z:\\MORE.COM", "MORE");
    pc_.AddProgramFile("Z:\\FIND.EXE", "FIND");
    pc_.AddProgramFile("Z:\\SORT.EXE", "SORT");
    pc_.AddProgramFile("Z:\\MEM.EXE", "MEM");
    pc_.AddProgramFile("Z:\\HELP.COM", "HELP");
    pc_.AddProgramFile("Z:\\FORMAT.COM", "FORMAT");
    pc_.dos().files().drives().SetDefault(2);
}

void ShellPc::File(char letter, const std::string& relative, const std::string& bytes, FileDate date) {
    pc_.WriteHostFile(letter, relative, bytes);
    SetDate((std::filesystem::path(pc_.HostFolder(letter)) / relative).string(), date);
}

void ShellPc::Folder(char letter, const std::string& relative, FileDate date) {
    std::filesystem::path path = std::filesystem::path(pc_.HostFolder(letter)) / relative;
    std::filesystem::create_directories(path);
    SetDate(path.string(), date);
}

std::optional<uint16_t> ShellPc::Run(const std::vector<std::string>& lines, const std::string& keys, bool autoexec) {
    if (!keys.empty()) pc_.Keys(keys);
    std::string block;
    for (const std::string& line : lines) block += line + '\0';
    block += '\0';
    uint16_t largest = 0;
    auto& dos = pc_.dos();
    auto segment = dos.blocks().Allocate(uint16_t((block.size() + 15) / 16), dos.processes().RootPsp(), largest);
    if (!segment.Ok()) return std::nullopt;
    pc_.memory().WriteBlock(pc::FarPtr(segment.Value(), 0), block.data(), uint32_t(block.size()));
    char tail[40];
    std::snprintf(tail, sizeof tail, " /P%s /L:%04X /X", autoexec ? "" : " /D", segment.Value());
    return pc_.Run("Z:\\COMMAND.COM", tail);
}

std::string ShellPc::Output() const {
    std::string out;
    for (char c : pc_.Stdout())
        if (c != '\r') out += c;
    return out;
}

}  // namespace ku::test
