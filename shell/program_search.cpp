// Finding and running programs: .COM, .EXE and .BAT files in the named folder, else in the
// current directory and then along PATH, in that order of extensions, as COMMAND.COM searches.

#include "shell/program_search.h"

#include "common/text.h"
#include "shell/shell_transfer_area.h"

namespace ku::shell {

namespace {
constexpr const char* Extensions[] = {"COM", "EXE", "BAT"};

// Is there a file `folder` + `name`.`ext`? Then its full path goes to `path`.
bool Exists(const char* folder, const char* name, const char* ext, char* path, size_t room) {
    char file[PathRoom];
    TextBuilder f(file, sizeof file);
    f.Add(name).Add('.').Add(ext);
    char candidate[PathRoom];
    JoinPath(folder, file, candidate, sizeof candidate);
    dos::Found found;
    if (!dos::FindFirst(candidate, dos::attr::ReadOnly | dos::attr::Hidden | dos::attr::System, found).Ok())
        return false;
    if (found.Attribute & dos::attr::Directory) return false;
    return FullPath(candidate, path, room);
}
}  // namespace

ProgramKind ProgramSearch::FindProgram(const char* word, char* path, size_t room) const {
    if (HasWildcards(word)) return ProgramKind::None;
    char folder[PathRoom], file[PathRoom];
    SplitPath(word, folder, sizeof folder, file, sizeof file);
    // The name and its extension, if it has one: it must be one that runs.
    char name[16];
    const char* given_ext = nullptr;
    size_t dot = 0;
    while (file[dot] && file[dot] != '.') ++dot;
    if (dot == 0 || dot > 8) return ProgramKind::None;
    CopyText(name, sizeof name, file, dot);
    if (file[dot] == '.') {
        given_ext = file + dot + 1;
        bool runs = false;
        for (const char* ext : Extensions) runs = runs || EqualNoCase(ext, given_ext);
        if (!runs) return ProgramKind::None;
    }
    auto try_folder = [&](const char* dir) -> ProgramKind {
        for (const char* ext : Extensions) {
            if (given_ext && !EqualNoCase(ext, given_ext)) continue;
            if (Exists(dir, name, ext, path, room)) return EqualNoCase(ext, "BAT") ? ProgramKind::Batch : ProgramKind::Binary;
        }
        return ProgramKind::None;
    };
    ProgramKind kind = try_folder(folder);
    if (kind != ProgramKind::None || folder[0] != 0) return kind;

    char search[LineRoom];
    if (!environment_.Get("PATH", search, sizeof search)) return ProgramKind::None;
    const char* p = search;
    while (*p) {
        char dir[PathRoom];
        size_t n = 0;
        while (*p && *p != ';') {
            if (n + 1 < sizeof dir) dir[n++] = *p;
            ++p;
        }
        dir[n] = 0;
        if (*p == ';') ++p;
        TrimRight(dir);
        if (dir[0] == 0) continue;
        kind = try_folder(dir);
        if (kind != ProgramKind::None) return kind;
    }
    return ProgramKind::None;
}

void ProgramSearch::RunProgram(const char* word, const char* tail) {
    char path[PathRoom];
    ProgramKind kind = FindProgram(word, path, sizeof path);
    if (kind == ProgramKind::None) {
        out_.WriteLine("Bad command or file name");
        return;
    }
    if (kind == ProgramKind::Batch) {
        batch_.StartBatch(path, tail, BatchStart::Chain);
        return;
    }
    Status s = dos::Execute(path, tail);
    dos::UseOwnDta();
    if (!s.Ok()) {
        switch (s.Error()) {
        case dos::DosError::FileNotFound:
        case dos::DosError::PathNotFound: out_.WriteLine("Bad command or file name"); break;
        case dos::DosError::AccessDenied: out_.WriteLine("Access denied"); break;
        case dos::DosError::InsufficientMemory: out_.WriteLine("Program too big to fit in memory"); break;
        default: out_.WriteLine("EXEC failure"); break;
        }
        return;
    }
    errorlevel_ = dos::ChildExitCode();
}

}  // namespace ku::shell
