#pragma once
// The shell's test PC with the utilities on Z: as well: ATTRIB, XCOPY, TREE, CHKDSK, MOVE and
// DELTREE. Runs command lines with echo off and gives back what they wrote.

#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace ku::test {

class UtilityPc : public ShellPc {
public:
    UtilityPc();

    // What `lines` write after "@ECHO OFF", CR LF as LF; `keys` answer the questions.
    std::string Transcript(const std::vector<std::string>& lines, const std::string& keys = "");
    // The exit code of the last program, as ERRORLEVEL sees it: `line` then a test of each level.
    int ExitCode(const std::string& line, const std::string& keys = "");
};

}  // namespace ku::test
