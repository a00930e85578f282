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
    // Something ran that may have written a file, changed a disk or let the user do so (a
    // program, a redirection, a command that writes or waits for a key): the next line is read
    // from the file again.
    void ForgetReadAhead() { ahead_.Valid = false; }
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
    // A batch file being run: DOS reads each line from the file at the saved position, so a
    // batch file may be changed while it runs. The frames of the batch files that CALLed the
    // running one wait in DOS memory blocks, one each, so CALL nests as deep as memory allows.
    struct BatchFrame {
        char Path[PathRoom];
        uint32_t Offset;
        char Parameters[LineRoom];  // the tail it was started with
        uint8_t Shift;
        bool EchoBefore;
        uint16_t Outer;  // the block holding the frame of the caller, 0 for none
    };

    // The block of the running file read last, so that a run of lines costs one open and read
    // of DOS per block instead of one per line. The block stands for the file while nothing can
    // have changed it: the shell forgets it when it runs anything that may write or wait
    // (ForgetReadAhead), when a batch file starts or ends, when the timer has ticked since it was
    // read (so a change made outside the PC shows within a tick), and after every line of a file
    // on a removable disk, whose medium may change at any moment. No handle stays open between
    // lines, so the programs a batch file runs inherit none and find all their handles free.
    static constexpr uint16_t ReadAheadBytes = 2048;
    struct ReadAhead {
        char Bytes[ReadAheadBytes];
        uint32_t Start;   // the file's offset of Bytes[0]
        uint16_t Length;  // bytes held
        bool AtEnd;       // the file ended at Start + Length when it was read
        bool Removable;   // the file is on a removable disk
        uint32_t Tick;    // the BIOS tick count when it was read
        bool Valid;
    };
    enum class LineRead : uint8_t { Line, End, Missing };
    // Reads the line at `offset` into `line` (without CR LF); `next` is where the next line
    // starts. End at the end of the file (or a Ctrl+Z); Missing when the file cannot be opened.
    LineRead LineAt(uint32_t offset, char* line, size_t room, uint32_t& next);
    // Reads the block at `offset` from the file; false when it cannot be opened (`missing`) or read.
    bool FillReadAhead(uint32_t offset, bool& missing);
    // Forgets the block when the timer ticked since it was read or its disk is removable.
    void CheckReadAhead();

    void BatchParameters(const char* params[10], char* storage, size_t room) const;
    static bool LookupVariable(void* self, const char* name, char* out, size_t room);

    OutputWriter& out_;
    const Environment& environment_;

    BatchFrame frame_ = {};  // the running batch file's, when depth_ > 0
    ReadAhead ahead_ = {};
    int depth_ = 0;
    uint32_t starts_ = 0;
    bool echo_on_ = true;
    bool in_for_ = false;
};

}  // namespace ku::shell
