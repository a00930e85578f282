#pragma once
// COMMAND.COM: the command interpreter as a DOS program. It reads command lines (the keyboard
// through DOS 0Ah, batch files line by line, the start-up lines kupc hands it), runs internal
// commands and programs, and writes through DOS standard output. Its state is this object's
// members; it sees the PC only through the program interface.
//
// Switches on its command tail: /P primary (runs C:\AUTOEXEC.BAT), /D no AUTOEXEC.BAT,
// /C line (run one line, then exit), /L:ssss start-up lines at segment ssss (NUL-terminated
// lines, an empty one ends them), /X exit after the start-up lines instead of prompting.

#include <stddef.h>
#include <stdint.h>

#include "program_interface/program_api.h"
#include "shell/shell_transfer_area.h"
#include "shell/environment.h"
#include "shell/line_parser.h"
#include "shell/paths.h"

namespace ku::shell {

class CommandInterpreter : public pc::Program {
public:
    uint8_t Main() override;

private:
    struct Command {
        const char* Name;
        void (CommandInterpreter::*Run)(const char* tail);
    };
    static const Command Commands[];
    static const Command* FindCommand(const char* word);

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

    // interpreter.cpp: start-up, the line loop, dispatch, redirection, output.
    void ParseSwitches(const char* tail);
    bool NextLine(char* line, size_t room);
    bool NextStartupLine(char* line, size_t room);
    void Execute(const char* line);
    void RunCommand(const char* line);
    bool ApplyRedirections(const Redirections& r);
    void UndoRedirections();
    void BeginPrompt();
    void WritePrompt();
    void Write(const char* text);
    void Write(const char* text, size_t length);
    void WriteLine(const char* text);
    void NewLine();
    void ErrorMessage(dos::DosError error);

    // critical_error_question.cpp
    static pc::HandlerResult OnCriticalError(void* self, pc::Regs& regs);
    bool CallerIsShell() const;

    // breaks.cpp
    static pc::HandlerResult OnBreak(void* self, pc::Regs& regs);
    // The shell's key reads: after a break they give an empty line and key 0.
    void ReadInputLine(char* out, size_t room);
    uint8_t ReadInputKey();
    void CheckBreak();
    // Between commands: ends the break, and in a batch file asks whether to end it.
    void AfterBreak();
    void CmdBreak(const char* tail);

    // for_command.cpp
    void CmdFor(const char* tail);
    void RunForItem(char variable, const char* command, const char* item);

    // pipes.cpp: `a | b` through temporary files, as DOS runs it.
    static bool HasPipe(const char* line);
    void RunPipe(char* line);
    bool PipeFileName(int which, char* out, size_t room);

    // program_search.cpp: finding and running .COM, .EXE and .BAT files.
    enum class ProgramKind : uint8_t { None, Binary, Batch };
    ProgramKind FindProgram(const char* word, char* path, size_t room);
    void RunProgram(const char* word, const char* tail);

    // batch.cpp
    // CALL nests a batch file; started plainly from a batch file, one takes the other's place.
    enum class BatchStart : uint8_t { Chain, Nested };
    void StartBatch(const char* path, const char* tail, BatchStart how);
    bool ReadBatchLine(char* line, size_t room);
    void EndBatch();
    void BatchParameters(const char* params[10], char* storage, size_t room) const;
    static bool LookupVariable(void* self, const char* name, char* out, size_t room);
    void CmdGoto(const char* tail);
    void CmdIf(const char* tail);
    void CmdCall(const char* tail);
    void CmdShift(const char* tail);
    void CmdPause(const char* tail);
    void CmdRem(const char* tail);

    // commands_dir.cpp
    void CmdDir(const char* tail);
    struct DirTotals {
        uint32_t Files = 0;
        uint32_t Bytes = 0;
    };
    bool DirPattern(const char* target, char* pattern, char* folder);
    bool ListDirEntries(const char* pattern, bool wide, bool pause, DirTotals& totals);
    void CmdCd(const char* tail);
    void CmdMd(const char* tail);
    void CmdRd(const char* tail);
    void CmdVol(const char* tail);
    bool WriteVolumeLines(uint8_t drive);
    bool ChangeDrive(const char* word);

    // commands_files.cpp
    void CmdType(const char* tail);
    void CmdDel(const char* tail);
    void CmdRen(const char* tail);

    // commands_copy.cpp
    void CmdCopy(const char* tail);
    enum class CopyResult : uint8_t { Copied, Failed, Stop };
    enum class CopyMode : uint8_t { Create, Append };
    CopyResult CopyOneFile(const char* from, const char* to, CopyMode mode);

    // commands_misc.cpp
    void CmdEcho(const char* tail);
    void CmdVer(const char* tail);
    void CmdSet(const char* tail);
    void CmdPath(const char* tail);
    void CmdPrompt(const char* tail);
    void CmdDate(const char* tail);
    void CmdTime(const char* tail);
    void CmdCls(const char* tail);
    void CmdExit(const char* tail);
    bool SetDateFrom(const char* text);
    bool SetTimeFrom(const char* text);
    void WriteDateText(char* out, size_t room);
    // TIME shows 12-hour time with a or p; the prompt's $T the 24-hour form.
    enum class TimeStyle : uint8_t { Command, Prompt };
    void WriteTimeText(char* out, size_t room, TimeStyle style);

    uint16_t psp_ = 0;
    Environment environment_;
    bool primary_ = false;
    bool skip_autoexec_ = false;
    bool exit_after_startup_ = false;
    bool exit_ = false;
    bool echo_on_ = true;
    // A command ran since the last prompt: DOS leaves a blank line before the next one.
    bool command_ran_ = false;
    uint8_t errorlevel_ = 0;

    pc::HookRecord critical_hook_;
    // Set by the critical-error handler during the current command: the user failed a call (its
    // question was the message), or aborted, which ends the command.
    bool critical_failed_ = false;
    bool critical_abort_ = false;

    pc::HookRecord break_hook_;
    // A Ctrl+C was acted on and the shell has not dealt with it yet; its output is dropped.
    bool break_ = false;
    bool waiting_for_key_ = false;

    uint16_t startup_segment_ = 0;
    uint16_t startup_offset_ = 0;
    char single_line_[LineRoom] = {};
    bool has_single_line_ = false;

    BatchFrame batch_ = {};  // the running batch file's, when batch_depth_ > 0
    int batch_depth_ = 0;
    uint32_t batch_starts_ = 0;  // batch files started so far
    bool in_for_ = false;

    // Standard handles saved while a redirection is in force (FFFFh = none).
    uint16_t saved_input_ = 0xFFFF;
    uint16_t saved_output_ = 0xFFFF;
};

}  // namespace ku::shell
