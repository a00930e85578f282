#pragma once
// Batch files as DOS runs them: the running file's frame (its path, the position of its next
// line, its parameters and SHIFT), the frames of the files that CALLed it, ECHO, and the FOR
// loop in progress. Reads the environment for %NAME%; writes its messages through the output.

#include <stddef.h>
#include <stdint.h>

#include "shell/environment.h"
#include "shell/line_parser.h"
#include "shell/output_writer.h"
#include "shell/paths.h"

namespace ku::shell {

// CALL nests a batch file; started plainly from a batch file, one takes the other's place.
enum class BatchStart : uint8_t { Chain, Nested };

class BatchState {
public:
    BatchState(OutputWriter& out, const Environment& environment) : out_(out), environment_(environment) {}

    void StartBatch(const char* path, const char* tail, BatchStart how);
    // The next line to run, expanded; false at the end of the file, or when it went away (then
    // every batch file but the running one has ended).
    bool ReadBatchLine(char* line, size_t room);
    void EndBatch();
    void EndAllBatches() {
        while (depth_ > 0) EndBatch();
    }
    bool Running() const { return depth_ > 0; }
    // Batch files started so far.
    uint32_t Starts() const { return starts_; }

    // GOTO and SHIFT of the running file.
    void Goto(const char* tail);
    void Shift();

    bool EchoOn() const { return echo_on_; }
    void SetEcho(bool on) { echo_on_ = on; }

    // FOR does not nest: false when a loop is already running.
    bool EnterFor() {
        if (in_for_) return false;
        in_for_ = true;
        return true;
    }
    void LeaveFor() { in_for_ = false; }

private:
    // A batch file being run: DOS reopens it for every line at the saved position, so a batch
    // file may be changed while it runs. The frames of the batch files that CALLed the running
    // one wait in DOS memory blocks, one each, so CALL nests as deep as memory allows.
    struct BatchFrame {
        char Path[PathRoom];
        uint32_t Offset;
        char Parameters[LineRoom];  // the tail it was started with
        uint8_t Shift;
        bool EchoBefore;
        uint16_t Outer;  // the block holding the frame of the caller, 0 for none
    };

    void BatchParameters(const char* params[10], char* storage, size_t room) const;
    static bool LookupVariable(void* self, const char* name, char* out, size_t room);

    OutputWriter& out_;
    const Environment& environment_;

    BatchFrame frame_ = {};  // the running batch file's, when depth_ > 0
    int depth_ = 0;
    uint32_t starts_ = 0;
    bool echo_on_ = true;
    bool in_for_ = false;
};

}  // namespace ku::shell
