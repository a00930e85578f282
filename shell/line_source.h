#pragma once
// Where the command interpreter's lines come from besides the keyboard and batch files: its
// switches, the one line of /C and the start-up lines kupc leaves in memory (/L:ssss); and the
// end of the session, asked for by EXIT or reached after the start-up lines with /X.
//
// Switches on the command tail: /P primary (runs C:\AUTOEXEC.BAT), /D no AUTOEXEC.BAT,
// /C line (run one line, then exit), /L:ssss start-up lines at segment ssss (NUL-terminated
// lines, an empty one ends them), /X exit after the start-up lines instead of prompting.

#include <stddef.h>
#include <stdint.h>

#include "shell/line_parser.h"

namespace ku::shell {

class LineSource {
public:
    void ParseSwitches(const char* tail);

    bool Primary() const { return primary_; }
    bool SkipAutoexec() const { return skip_autoexec_; }
    bool ExitAfterStartup() const { return exit_after_startup_; }
    // A second shell that the user types to talks first; /C and the start-up lines run without it.
    bool Talks() const { return !primary_ && !has_single_line_ && startup_segment_ == 0; }

    // The line of /C, once.
    bool TakeSingleLine(char* line, size_t room);
    bool NextStartupLine(char* line, size_t room);

    void RequestExit() { exit_ = true; }
    bool ExitRequested() const { return exit_; }

private:
    bool primary_ = false;
    bool skip_autoexec_ = false;
    bool exit_after_startup_ = false;
    bool exit_ = false;
    uint16_t startup_segment_ = 0;
    uint16_t startup_offset_ = 0;
    char single_line_[LineRoom] = {};
    bool has_single_line_ = false;
};

}  // namespace ku::shell
