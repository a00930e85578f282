#pragma once
// COMMAND.COM: the command interpreter as a DOS program. It reads command lines (the keyboard
// through DOS 0Ah, batch files line by line, the start-up lines kupc hands it), runs internal
// commands and programs, and writes through DOS standard output. Its state belongs to the pieces
// that are its members: the environment, the line sources, the break and critical-error state,
// the output, the redirection, the batch files and the program search; the interpreter itself
// holds nothing else and wires them: the line loop, the dispatch and the internal commands. It
// sees the PC only through the program interface.

#include <stddef.h>
#include <stdint.h>

#include "program_interface/program_api.h"
#include "shell/batch_state.h"
#include "shell/break_state.h"
#include "shell/critical_state.h"
#include "shell/environment.h"
#include "shell/line_parser.h"
#include "shell/line_source.h"
#include "shell/macros.h"
#include "shell/output_writer.h"
#include "shell/paths.h"
#include "shell/program_search.h"
#include "shell/redirection.h"
#include "shell/shell_transfer_area.h"

namespace ku::shell {

// DIR's switches (DIRCMD's, then the typed ones) and its one folder or pattern.
struct DirRequest {
    bool Wide = false;
    bool Pause = false;
    bool Bare = false;
    bool Lower = false;
    bool Sub = false;
    // Attributes an entry must have and must not have; hidden and system files stay out
    // unless /A asks for them.
    uint8_t AttrMust = 0;
    uint8_t AttrMustNot = 0x06;
    // The sort keys as given to /O ("GN", "-S"); empty: the order DOS finds them in.
    char Order[12] = {};
    const char* Target = nullptr;
};

class CommandInterpreter : public pc::Program {
public:
    uint8_t Main() override;

private:
    struct Command {
        const char* Name;
        void (CommandInterpreter::*Run)(const char* tail);
        // What `command /?` shows (command_help.cpp).
        const char* Help;
        // Runs no program, writes no file and waits for no key: the lines of a batch file read
        // ahead stay good across it.
        bool ChangesNothing;
    };
    static const Command Commands[];
    static const Command* FindCommand(const char* word);

    // interpreter.cpp: start-up, the line loop, dispatch, the prompt.
    bool NextLine(char* line, size_t room);
    // Between commands: ends the break, and in a batch file asks whether to end it.
    void AfterBreak();
    void Execute(const char* line);
    void RunCommand(const char* line);
    void BeginPrompt();
    void WritePrompt();
    // `command /?`: the command's help instead of running it.
    bool AnswerHelp(const Command& command, const char* tail);

    // commands_doskey.cpp
    void CmdDoskey(const char* tail);
    void DefineMacro(const char* definition);
    void ListMacros();
    void ListHistory();
    // A start-up line joins the typed ones in the history.
    static void RememberLine(const char* line);
    // A typed line that names a macro becomes the macro's first command; the rest wait.
    void ExpandMacro(char* line, size_t room);
    bool TakeMacroCommand(char* line, size_t room);

    // for_command.cpp
    void CmdFor(const char* tail);
    void RunForItem(char variable, const char* command, const char* item);

    // pipes.cpp: `a | b` through temporary files, as DOS runs it.
    static bool HasPipe(const char* line);
    void RunPipe(char* line);
    bool PipeFileName(int which, char* out, size_t room);

    // batch_commands.cpp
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
    // The state of one listing's output: the folder listed, the wide line being built and the
    // lines of the page.
    struct DirPage {
        const char* Folder = "";
        char Wide[96] = {};
        size_t Column = 0;
        int Lines = 4;
    };
    bool DirPattern(const char* target, char* pattern, char* folder);
    // The entries that match `pattern`, in `page.Folder`; false when a break or a lack of memory
    // stopped the listing.
    bool ListDirEntries(const char* pattern, const DirRequest& request, DirPage& page, DirTotals& totals);
    // /S: the entries that match `mask` in `folder` and all its subfolders, each folder with
    // its heading and totals; `all` adds them up.
    bool ListDirTree(const char* folder, const char* mask, const DirRequest& request, DirPage& page, DirTotals& all);
    void WriteDirTotals(const DirTotals& totals);
    bool ListSortedEntries(const char* pattern, const DirRequest& request, DirPage& page, DirTotals& totals);
    void WriteDirEntry(const dos::Found& found, const DirRequest& request, DirPage& page, DirTotals& totals);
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
    void CmdTrueName(const char* tail);

    // commands_copy.cpp
    void CmdCopy(const char* tail);

    // commands_misc.cpp
    void CmdEcho(const char* tail);
    void CmdVer(const char* tail);
    void CmdSet(const char* tail);
    void CmdPath(const char* tail);
    void CmdPrompt(const char* tail);
    void CmdDate(const char* tail);
    void CmdTime(const char* tail);
    void CmdCls(const char* tail);
    void CmdBreak(const char* tail);
    void CmdVerify(const char* tail);
    void CmdLoadHigh(const char* tail);
    void CmdExit(const char* tail);
    bool SetDateFrom(const char* text);
    bool SetTimeFrom(const char* text);
    void WriteDateText(char* out, size_t room);
    // TIME shows 12-hour time with a or p; the prompt's $T the 24-hour form.
    enum class TimeStyle : uint8_t { Command, Prompt };
    void WriteTimeText(char* out, size_t room, TimeStyle style);

    Environment environment_;
    LineSource lines_;
    MacroTable macros_;
    BreakState breaks_;
    CriticalErrors critical_;
    OutputWriter out_{breaks_, critical_};
    Redirection redirection_{out_};
    BatchState batch_{out_, environment_};
    ProgramSearch programs_{out_, environment_, batch_};
};

}  // namespace ku::shell
