// MOVE: files to another folder or drive (one file may take a new name on the way), and a folder
// renamed where it is. Within a drive a file is renamed into its new place; across drives it is
// copied, and the source deleted only once the copy is whole, so that nothing is lost when the
// target disk fills or a file cannot go: then the copy is taken back and the source stays. Each
// file gets a line "from => to [ok]" or the reason in brackets.

#include "common/text.h"
#include "utilities/utilities.h"

namespace ku::utilities {

namespace {

const char* const Help[] = {
    "Moves files and renames files and directories.",
    "",
    "To move one or more files:",
    "MOVE [/Y | /-Y] [drive:][path]filename1[,...] destination",
    "",
    "To rename a directory:",
    "MOVE [/Y | /-Y] [drive:][path]dirname1 dirname2",
    "",
    "  [drive:][path]filename1 Specifies the location and name of the file",
    "                          or files you want to move.",
    "  destination             Specifies the new location of the file. Destination",
    "                          can consist of a drive letter and colon, a directory",
    "                          name, or a combination. If you are moving only one",
    "                          file, you can also include a filename if you want",
    "                          to rename the file when you move it.",
    "  [drive:][path]dirname1  Specifies the directory you want to rename.",
    "  dirname2                Specifies the new name of the directory.",
    "",
    "  /Y                      Suppresses prompting to confirm creation of a directory",
    "                          or overwriting of the destination.",
    "  /-Y                     Causes prompting to confirm creation of a directory or",
    "                          overwriting of the destination.",
};

constexpr size_t MostSources = 24;

struct MoveRequest {
    char Text[256] = {};
    const char* Sources[MostSources] = {};
    size_t SourceCount = 0;
    const char* Target = nullptr;
    bool Ask = true;
};

// The names before the last word, split at commas as well as blanks; the last word is the target.
bool ReadRequest(const Arguments& args, MoveRequest& request) {
    const char* names[Arguments::Most];
    size_t count = 0;
    for (size_t i = 0; i < args.Count; ++i) {
        const char* word = args.Items[i];
        if (word[0] != '/') names[count++] = word;
        else if (SwitchLetter(word) == 'Y' && word[2] == 0) request.Ask = false;
        else if (SwitchLetter(word) == '-' && Upper(word[2]) == 'Y' && word[3] == 0) request.Ask = true;
        else {
            InvalidSwitch(word);
            return false;
        }
    }
    if (args.Overflow) {
        SayLine("Too many parameters");
        return false;
    }
    if (count < 2) {
        SayLine("Required parameter missing");
        return false;
    }
    request.Target = names[count - 1];
    size_t n = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        for (const char* p = names[i]; *p;) {
            while (*p == ',') ++p;
            if (!*p || request.SourceCount == MostSources || n + 1 >= sizeof request.Text) break;
            request.Sources[request.SourceCount++] = request.Text + n;
            while (*p && *p != ',' && n + 1 < sizeof request.Text) request.Text[n++] = *p++;
            request.Text[n++] = 0;
        }
    }
    if (request.SourceCount == 0) {
        SayLine("Required parameter missing");
        return false;
    }
    return true;
}

// Full names in lower case, as MOVE shows them.
void LowerName(const char* path, char (&out)[PathRoom]) {
    CopyText(out, sizeof out, path);
    LowerCase(out);
}

bool EndsAsPlace(const char* path) {
    size_t n = TextLength(path);
    return n == 0 || path[n - 1] == '\\' || (n == 2 && path[1] == ':');
}

class Mover {
public:
    explicit Mover(const MoveRequest& request) : request_(request) {}

    uint8_t Run();

private:
    bool PrepareTarget(bool several);
    void MoveMatches(const char* source);
    bool MoveFile(const char* from, uint8_t attributes);
    bool MoveAcross(const char* from, const char* to, uint8_t attributes, const char*& failure);
    bool MayReplace(const char* to);
    void RenameFolder(const char* from);
    void Line(const char* from, const char* to, const char* result);

    const MoveRequest& request_;
    char target_[PathRoom] = {};
    bool into_folder_ = false;  // else target_ is the one file's new name
    bool ask_ = true;
    bool stopped_ = false;
    bool failed_ = false;
};

// "c:\old\a.txt => c:\new\a.txt [ok]".
void Mover::Line(const char* from, const char* to, const char* result) {
    char line[2 * PathRoom + 48], from_shown[PathRoom], to_shown[PathRoom];
    LowerName(from, from_shown);
    LowerName(to, to_shown);
    SayLine(TextBuilder(line, sizeof line).Add(from_shown).Add(" => ").Add(to_shown).Add(" [").Add(result).Add(']').Text());
}

bool Mover::PrepareTarget(bool several) {
    const char* target = request_.Target;
    if (!FullName(target, target_, sizeof target_)) {
        SayLine("Invalid path");
        return false;
    }
    DropSeparator(target_);
    into_folder_ = EndsAsPlace(target) || IsDirectory(target_);
    if (into_folder_ || !several) return true;
    if (Exists(target_)) {
        SayLine("Cannot move multiple files to a single file");
        return false;
    }
    // Several files for a folder that is not there yet: made when the user agrees.
    if (ask_) {
        char line[PathRoom + 32], shown[PathRoom];
        LowerName(target_, shown);
        Say(TextBuilder(line, sizeof line).Add("Make directory \"").Add(shown).Add("\"? [yn] ").Text());
        if (AskKey("YN") == 'N') return false;
    }
    if (!dos::MakeDir(target_).Ok()) {
        SayLine("Unable to create directory");
        return false;
    }
    into_folder_ = true;
    return true;
}

bool Mover::MayReplace(const char* to) {
    if (!ask_ || !Exists(to)) return true;
    char line[PathRoom + 32], shown[PathRoom];
    LowerName(to, shown);
    Say(TextBuilder(line, sizeof line).Add("Overwrite ").Add(shown).Add(" (Yes/No/All)?").Text());
    char answer = AskKey("YNA");
    if (answer == 'A') ask_ = false;
    return answer != 'N';
}

// The copy, then the source deleted; when the source cannot go, the copy goes instead.
bool Mover::MoveAcross(const char* from, const char* to, uint8_t attributes, const char*& failure) {
    CopyReport report = CopyFile(from, to);
    if (report.Outcome != CopyOutcome::Copied) {
        failure = CopyFailureText(report);
        if (report.Outcome == CopyOutcome::DiskFull || report.Outcome == CopyOutcome::TargetFailed ||
            report.Outcome == CopyOutcome::Interrupted)
            stopped_ = true;
        return false;
    }
    Status gone = dos::Delete(from);
    if (!gone.Ok()) {
        dos::Delete(to);
        failure = ErrorText(gone.Error());
        return false;
    }
    SetAttributes(to, uint8_t(attributes & (attr::ReadOnly | attr::Archive)));
    return true;
}

// One file to the target; true when it has left its folder.
bool Mover::MoveFile(const char* from, uint8_t attributes) {
    char to[PathRoom], folder[PathRoom], name[16];
    SplitPath(from, folder, sizeof folder, name, sizeof name);
    if (into_folder_) JoinPath(target_, name, to, sizeof to);
    else CopyText(to, sizeof to, target_);
    const char* failure = nullptr;
    bool moved = false;
    if (EqualNoCase(from, to)) {
        failure = "File cannot be copied onto itself";
    } else if (!MayReplace(to)) {
        return false;
    } else if (DriveOf(from) == DriveOf(to)) {
        // A file it replaces goes first, as DOS renames onto no existing name.
        Status s = Exists(to) ? dos::Delete(to) : Status(uint16_t(0));
        if (s.Ok()) s = dos::Rename(from, to);
        moved = s.Ok();
        if (!moved) failure = ErrorText(s.Error());
    } else {
        moved = MoveAcross(from, to, attributes, failure);
    }
    if (!moved) failed_ = true;
    if (!moved && failure && !failure[0]) return false;  // the critical-error question said it
    Line(from, to, moved ? "ok" : failure);
    return moved;
}

void Mover::RenameFolder(const char* from) {
    Status s = dos::Rename(from, target_);
    if (!s.Ok()) failed_ = true;
    Line(from, target_, s.Ok() ? "ok" : ErrorText(s.Error()));
}

// Every ordinary file that matches `source`. Files leave the folder as they go, so each turn
// searches afresh and passes over the ones that stayed.
void Mover::MoveMatches(const char* source) {
    char folder[PathRoom], mask[16], full_folder[PathRoom];
    SplitPath(source, folder, sizeof folder, mask, sizeof mask);
    if (!FullName(folder[0] ? folder : ".", full_folder, sizeof full_folder) || !IsDirectory(full_folder)) {
        Say("Path not found - ");
        SayLine(source);
        failed_ = true;
        return;
    }
    char pattern[PathRoom];
    JoinPath(full_folder, mask, pattern, sizeof pattern);
    uint32_t stayed = 0;
    bool any = false;
    while (!stopped_) {
        Search search;
        dos::Found found;
        bool more = search.First(pattern, 0, found);
        for (uint32_t i = 0; more && i < stayed; ++i) more = search.Next(found);
        if (!more) break;
        any = true;
        char from[PathRoom];
        JoinPath(full_folder, found.Name, from, sizeof from);
        if (!MoveFile(from, found.Attribute)) ++stayed;
    }
    if (!any) {
        Say("File not found - ");
        SayLine(source);
        failed_ = true;
    }
}

uint8_t Mover::Run() {
    ask_ = request_.Ask;
    const char* first = request_.Sources[0];
    bool several = request_.SourceCount > 1 || HasWildcards(first);
    char full[PathRoom];
    // One folder named on its own is renamed.
    if (!several && !EndsAsPlace(first) && IsDirectory(first) && FullName(first, full, sizeof full)) {
        if (!FullName(request_.Target, target_, sizeof target_)) {
            SayLine("Invalid path");
            return 1;
        }
        DropSeparator(target_);
        RenameFolder(full);
        return failed_ ? 1 : 0;
    }
    if (!PrepareTarget(several)) return 1;
    for (size_t i = 0; i < request_.SourceCount && !stopped_; ++i) MoveMatches(request_.Sources[i]);
    return failed_ ? 1 : 0;
}

}  // namespace

uint8_t MoveProgram::Main() {
    Arguments args;
    ReadArguments(args);
    if (AskedForHelp(args)) {
        ShowHelp(Help);
        return 0;
    }
    MoveRequest request;
    if (!ReadRequest(args, request)) return 1;
    Mover mover(request);
    return mover.Run();
}

}  // namespace ku::utilities
