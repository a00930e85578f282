#include "tests/utilities/utility_fixture.h"

#include <gtest/gtest.h>

#include "utilities/utilities.h"

namespace ku::test {

UtilityPc::UtilityPc() {
    auto& programs = pc().programs();
    programs.Register<utilities::AttribProgram>("ATTRIB", utilities::UtilityLayout);
    programs.Register<utilities::XcopyProgram>("XCOPY", utilities::UtilityLayout);
    programs.Register<utilities::TreeProgram>("TREE", utilities::UtilityLayout);
    programs.Register<utilities::ChkdskProgram>("CHKDSK", utilities::UtilityLayout);
    programs.Register<utilities::MoveProgram>("MOVE", utilities::UtilityLayout);
    programs.Register<utilities::DeltreeProgram>("DELTREE", utilities::UtilityLayout);
    pc().AddProgramFile("Z:\\ATTRIB.EXE", "ATTRIB");
    pc().AddProgramFile("Z:\\XCOPY.EXE", "XCOPY");
    pc().AddProgramFile("Z:\\TREE.COM", "TREE");
    pc().AddProgramFile("Z:\\CHKDSK.EXE", "CHKDSK");
    pc().AddProgramFile("Z:\\MOVE.EXE", "MOVE");
    pc().AddProgramFile("Z:\\DELTREE.EXE", "DELTREE");
}

std::string UtilityPc::Transcript(const std::vector<std::string>& lines, const std::string& keys) {
    std::vector<std::string> all{"@ECHO OFF"};
    all.insert(all.end(), lines.begin(), lines.end());
    size_t before = Output().size();
    Run(all, keys);
    std::string out = Output().substr(before);
    const std::string head = "C:\\>@ECHO OFF\n";
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
    return out.substr(std::min(head.size(), out.size()));
}

int UtilityPc::ExitCode(const std::string& line, const std::string& keys) {
    std::vector<std::string> lines{line + " > NUL"};
    for (int level = 5; level >= 1; --level)
        lines.push_back("IF ERRORLEVEL " + std::to_string(level) + " GOTO L" + std::to_string(level));
    lines.push_back("ECHO code=0");
    lines.push_back("GOTO END");
    for (int level = 5; level >= 1; --level) {
        lines.push_back(":L" + std::to_string(level));
        lines.push_back("ECHO code=" + std::to_string(level));
        lines.push_back("GOTO END");
    }
    lines.push_back(":END");
    std::string text = "@ECHO OFF\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    // On Z:, so that the drives the utilities look at hold only what the test made.
    pc().WriteHostFile('Z', "CODE.BAT", text);
    std::string out = Transcript({"Z:\\CODE"}, keys);
    size_t at = out.rfind("code=");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 5));
}

}  // namespace ku::test
