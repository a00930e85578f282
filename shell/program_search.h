#pragma once
// Finding and running programs: .COM, .EXE and .BAT files in the named folder, else in the
// current directory and then along PATH, in that order of extensions, as COMMAND.COM searches;
// and the exit code of the last program run, which ERRORLEVEL tests.

#include <stddef.h>
#include <stdint.h>

#include "shell/batch_state.h"
#include "shell/environment.h"
#include "shell/output_writer.h"

namespace ku::shell {

enum class ProgramKind : uint8_t { None, Binary, Batch };

class ProgramSearch {
public:
    ProgramSearch(OutputWriter& out, const Environment& environment, BatchState& batch)
        : out_(out), environment_(environment), batch_(batch) {}

    ProgramKind FindProgram(const char* word, char* path, size_t room) const;
    // Runs `word` with `tail`; a batch file takes the place of the running one.
    void RunProgram(const char* word, const char* tail);
    uint8_t ErrorLevel() const { return errorlevel_; }

private:
    OutputWriter& out_;
    const Environment& environment_;
    BatchState& batch_;
    uint8_t errorlevel_ = 0;
};

}  // namespace ku::shell
