// Pipes as DOS runs them: the commands of `a | b | c` one after the other, each one's standard
// output going to a temporary file that is the next one's standard input. The files lie in the
// folder TEMP names, else in the root of the current drive, and are deleted afterwards. A
// command's own < or > wins over the pipe's.

#include "common/text.h"
#include "shell/interpreter.h"

namespace ku::shell {

namespace {
constexpr size_t MaxPipeCommands = 8;
}  // namespace

bool CommandInterpreter::HasPipe(const char* line) {
    bool quoted = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') quoted = !quoted;
        if (*p == '|' && !quoted) return true;
    }
    return false;
}

bool CommandInterpreter::PipeFileName(int which, char* out, size_t room) {
    char folder[PathRoom];
    if (!environment_.Get("TEMP", folder, sizeof folder) || folder[0] == 0) {
        folder[0] = char('A' + dos::CurrentDrive());
        folder[1] = ':';
        folder[2] = '\\';
        folder[3] = 0;
    }
    char name[16];
    TextBuilder(name, sizeof name).Add("%PIPE").Number(uint32_t(which + 1)).Add(".$$$");
    JoinPath(folder, name, out, room);
    return TextLength(out) + 1 < room;
}

void CommandInterpreter::RunPipe(char* line) {
    char* commands[MaxPipeCommands];
    size_t count = 0;
    if (!SplitPipe(line, commands, MaxPipeCommands, count)) {
        out_.WriteLine("Syntax error");
        return;
    }
    char files[2][PathRoom];
    if (!PipeFileName(0, files[0], sizeof files[0]) || !PipeFileName(1, files[1], sizeof files[1])) {
        out_.WriteLine("Intermediate file error during pipe");
        return;
    }
    bool made[2] = {false, false};
    for (size_t i = 0; i < count && !breaks_.Pending() && !lines_.ExitRequested(); ++i) {
        Redirections r;
        if (ExtractRedirections(commands[i], r) == ParseStatus::SyntaxError) {
            out_.WriteLine("Syntax error");
            break;
        }
        const char* from = i > 0 ? files[(i - 1) % 2] : nullptr;
        const char* to = i + 1 < count ? files[i % 2] : nullptr;
        if (from && r.Input[0] == 0) CopyText(r.Input, sizeof r.Input, from);
        if (to && r.Output[0] == 0) {
            CopyText(r.Output, sizeof r.Output, to);
            r.Append = false;
        }
        if (to) {
            // The next command reads this file even when this one writes nothing to it.
            Status created = dos::Create(to, 0);
            if (!created.Ok()) {
                out_.WriteLine("Intermediate file error during pipe");
                break;
            }
            dos::Close(created.Value());
            made[i % 2] = true;
        }
        if (!redirection_.Apply(r)) break;
        RunCommand(commands[i]);
        redirection_.Undo();
    }
    for (int k = 0; k < 2; ++k)
        if (made[k]) dos::Delete(files[k]);
}

}  // namespace ku::shell
