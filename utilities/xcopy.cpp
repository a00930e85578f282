// XCOPY: files, and with /S the folders below them, copied to another place. Hidden and system
// files stay where they are. /A and /M take the files whose archive attribute is set (/M clears it
// on the source once the copy is made), /D:date those changed on or after the date, /P asks
// before each file, /E makes empty folders too, /V has DOS verify the writes, /W waits for a key
// first. A copy that stops leaves no partial file and every source as it was.

#include "common/text.h"
#include "utilities/utilities.h"

namespace ku::utilities {

namespace {

const char* const Help[] = {
    "Copies files (except hidden and system files) and directory trees.",
    "",
    "XCOPY source [destination] [/A | /M] [/D:date] [/P] [/S [/E]] [/V] [/W]",
    "",
    "  source       Specifies the file(s) to copy.",
    "  destination  Specifies the location and/or name of new files.",
    "  /A           Copies files with the archive attribute set,",
    "               doesn't change the attribute.",
    "  /M           Copies files with the archive attribute set,",
    "               turns off the archive attribute.",
    "  /D:date      Copies files changed on or after the specified date.",
    "  /P           Prompts you before creating each destination file.",
    "  /S           Copies directories and subdirectories except empty ones.",
    "  /E           Copies any subdirectories, even if empty.",
    "  /V           Verifies each new file.",
    "  /W           Prompts you to press a key before copying.",
};

// Exit codes, as DOS documents them for XCOPY.
namespace exit_code {
constexpr uint8_t Copied = 0;
constexpr uint8_t NoFiles = 1;
constexpr uint8_t Setup = 4;  // bad command line, no room, a path that cannot be
constexpr uint8_t Write = 5;  // a file that could not be written
}  // namespace exit_code

struct XcopyRequest {
    const char* Source = nullptr;
    const char* Target = nullptr;
    bool Archive = false, Modify = false, Prompt = false, Sub = false, Empty = false, Verify = false,
         Wait = false, Dated = false;
    uint16_t Since = 0;
};

// False when the command line is refused, with the message said.
bool ReadSwitch(const char* word, XcopyRequest& request) {
    char letter = SwitchLetter(word);
    if (letter == 'D' && word[2] == ':') {
        if (!ParseDate(word + 3, request.Since)) {
            SayLine("Invalid date");
            return false;
        }
        request.Dated = true;
        return true;
    }
    bool* flags[] = {&request.Archive, &request.Modify, &request.Prompt, &request.Sub,
                     &request.Empty,   &request.Verify, &request.Wait};
    const char* letters = "AMPSEVW";
    for (size_t i = 0; letters[i]; ++i) {
        if (letter == letters[i] && word[2] == 0) {
            *flags[i] = true;
            return true;
        }
    }
    InvalidSwitch(word);
    return false;
}

bool ReadRequest(const Arguments& args, XcopyRequest& request) {
    for (size_t i = 0; i < args.Count; ++i) {
        const char* word = args.Items[i];
        if (word[0] == '/') {
            if (!ReadSwitch(word, request)) return false;
        } else if (!request.Source) {
            request.Source = word;
        } else if (!request.Target) {
            request.Target = word;
        } else {
            request.Source = nullptr;
            break;
        }
    }
    if (!request.Source || args.Overflow) {
        SayLine("Invalid number of parameters");
        return false;
    }
    return true;
}

// Where the files come from: a full folder, the folder as it was typed (for the names shown) and
// the names wanted there.
struct SourcePlace {
    char Folder[PathRoom] = {};
    char Shown[PathRoom] = {};
    char Mask[16] = {};
};

// Where they go: a folder, and the name every copy is made as there or a template for the names
// ("*.BAK"); no name keeps the source's.
struct TargetPlace {
    char Folder[PathRoom] = {};
    char Name[16] = {};
};

bool EndsAsPlace(const char* path) {
    size_t n = TextLength(path);
    return n == 0 || path[n - 1] == '\\' || (n == 2 && path[1] == ':');
}

// Makes `folder` and any folder above it that is missing; false when one cannot be made.
bool MakeFolders(const char* folder) {
    if (IsDirectory(folder)) return true;
    char parent[PathRoom], name[16];
    SplitPath(folder, parent, sizeof parent, name, sizeof name);
    DropSeparator(parent);
    if (name[0] == 0 || (parent[0] && !MakeFolders(parent))) return false;
    return dos::MakeDir(folder).Ok();
}

class Xcopy {
public:
    explicit Xcopy(const XcopyRequest& request) : request_(request) {}

    uint8_t Run();

private:
    bool FindSource();
    bool FindTarget();
    bool AskFileOrFolder(const char* target);
    void Folder(const char* from, const char* shown, const char* to, bool made);
    bool Wanted(const dos::Found& found) const;
    void CopyOne(const char* from, const char* shown, const char* to, const dos::Found& found);
    void Stop(const char* message, uint8_t code);

    const XcopyRequest& request_;
    SourcePlace source_;
    TargetPlace target_;
    uint32_t copied_ = 0;
    bool matched_ = false;
    bool stopped_ = false;
    uint8_t code_ = exit_code::Copied;
};

bool Xcopy::FindSource() {
    const char* source = request_.Source;
    if (!HasWildcards(source) && (EndsAsPlace(source) || IsDirectory(source))) {
        CopyText(source_.Shown, sizeof source_.Shown, source);
        CopyText(source_.Mask, sizeof source_.Mask, "*.*");
    } else {
        SplitPath(source, source_.Shown, sizeof source_.Shown, source_.Mask, sizeof source_.Mask);
    }
    if (!FullName(source_.Shown[0] ? source_.Shown : ".", source_.Folder, sizeof source_.Folder) ||
        !IsDirectory(source_.Folder)) {
        SayLine("Invalid path");
        return false;
    }
    return true;
}

// Asks, as DOS does for a target that does not exist yet, whether it is a file or a folder.
bool Xcopy::AskFileOrFolder(const char* target) {
    char line[PathRoom + 32];
    TextBuilder(line, sizeof line).Add("Does ").Add(target).Add(" specify a file name");
    SayLine(line);
    SayLine("or directory name on the target");
    Say("(F = file, D = directory)?");
    return AskKey("FD") == 'F';
}

bool Xcopy::FindTarget() {
    const char* target = request_.Target ? request_.Target : ".";
    char folder[PathRoom], name[16];
    SplitPath(target, folder, sizeof folder, name, sizeof name);
    bool templated = HasWildcards(name);
    const char* place = templated ? folder : target;
    if (!FullName(place[0] ? place : ".", target_.Folder, sizeof target_.Folder)) {
        SayLine("Invalid path");
        return false;
    }
    if (templated) {
        if (!(name[0] == '*' && (name[1] == 0 || (name[1] == '.' && name[2] == '*' && name[3] == 0))))
            CopyText(target_.Name, sizeof target_.Name, name);
    } else if (!EndsAsPlace(target) && !IsDirectory(target_.Folder) &&
               (Exists(target_.Folder) || AskFileOrFolder(target))) {
        // A file: every copy is made under its name, in its folder.
        char full[PathRoom];
        CopyText(full, sizeof full, target_.Folder);
        SplitPath(full, target_.Folder, sizeof target_.Folder, target_.Name, sizeof target_.Name);
        DropSeparator(target_.Folder);
    }
    // A tree copied into itself would never end.
    if (request_.Sub && IsWithin(target_.Folder, source_.Folder)) {
        SayLine("Cannot perform a cyclic copy");
        return false;
    }
    if (!MakeFolders(target_.Folder)) {
        SayLine("Unable to create directory");
        return false;
    }
    return true;
}

bool Xcopy::Wanted(const dos::Found& found) const {
    if (found.Attribute & (attr::Directory | attr::Volume | attr::Hidden | attr::System)) return false;
    if ((request_.Archive || request_.Modify) && !(found.Attribute & attr::Archive)) return false;
    if (request_.Dated && found.Date < request_.Since) return false;
    return true;
}

void Xcopy::Stop(const char* message, uint8_t code) {
    if (message[0]) SayLine(message);
    stopped_ = true;
    code_ = code;
}

void Xcopy::CopyOne(const char* from, const char* shown, const char* to, const dos::Found& found) {
    if (request_.Prompt) {
        Say(shown);
        Say(" (Y/N)?");
        if (AskKey("YN") == 'N') return;
    } else {
        SayLine(shown);
    }
    CopyReport report = CopyFile(from, to);
    if (report.Outcome == CopyOutcome::Interrupted) {
        Stop("", BreakExitCode);
        return;
    }
    if (report.Outcome != CopyOutcome::Copied) {
        bool room = report.Outcome == CopyOutcome::DiskFull || report.Outcome == CopyOutcome::OntoItself;
        Stop(CopyFailureText(report), room ? exit_code::Setup : exit_code::Write);
        return;
    }
    ++copied_;
    if (request_.Modify) SetAttributes(from, uint8_t(found.Attribute & ~attr::Archive));
}

// The wanted files of `from` into `to`, then its subfolders with /S; `to` is made before its
// first file unless `made`.
void Xcopy::Folder(const char* from, const char* shown, const char* to, bool made) {
    char pattern[PathRoom];
    JoinPath(from, source_.Mask, pattern, sizeof pattern);
    Search search;
    dos::Found found;
    for (bool more = search.First(pattern, attr::ReadOnly | attr::Archive, found); more && !stopped_;
         more = search.Next(found)) {
        if (!Wanted(found)) continue;
        matched_ = true;
        if (!made && !(made = MakeFolders(to))) {
            Stop("Unable to create directory", exit_code::Setup);
            return;
        }
        char file[PathRoom], name_shown[PathRoom], target[PathRoom], name[16];
        JoinPath(from, found.Name, file, sizeof file);
        JoinPath(shown, found.Name, name_shown, sizeof name_shown);
        if (target_.Name[0]) ApplyTemplate(target_.Name, found.Name, name, sizeof name);
        else CopyText(name, sizeof name, found.Name);
        JoinPath(to, name, target, sizeof target);
        CopyOne(file, name_shown, target, found);
    }
    if (!request_.Sub || stopped_) return;
    JoinPath(from, "*.*", pattern, sizeof pattern);
    for (bool more = search.First(pattern, attr::Directory, found); more && !stopped_; more = search.Next(found)) {
        if (!IsSubFolder(found)) continue;
        char sub[PathRoom], sub_shown[PathRoom], sub_to[PathRoom];
        JoinPath(from, found.Name, sub, sizeof sub);
        JoinPath(shown, found.Name, sub_shown, sizeof sub_shown);
        JoinPath(to, found.Name, sub_to, sizeof sub_to);
        bool sub_made = false;
        if (request_.Empty && !(sub_made = MakeFolders(sub_to))) {
            Stop("Unable to create directory", exit_code::Setup);
            return;
        }
        Folder(sub, sub_shown, sub_to, sub_made);
    }
}

uint8_t Xcopy::Run() {
    if (!FindSource() || !FindTarget()) return exit_code::Setup;
    if (request_.Wait) {
        Say("Press any key to begin copying file(s)");
        if (dos::ReadKey() == 0) dos::ReadKey();
        SayLine("");
    }
    SayLine("Reading source file(s)...");
    bool verify = dos::Verify();
    if (request_.Verify) dos::SetVerify(true);
    Folder(source_.Folder, source_.Shown, target_.Folder, true);
    dos::SetVerify(verify);
    if (!matched_ && !stopped_) {
        Say("File not found - ");
        SayLine(source_.Mask);
        code_ = exit_code::NoFiles;
    }
    // Ctrl+C ends XCOPY there, as DOS ends a program.
    if (code_ == BreakExitCode) return code_;
    char line[40];
    SayLine(TextBuilder(line, sizeof line).Number(copied_, 9).Add(" File(s) copied").Text());
    return code_;
}

}  // namespace

uint8_t XcopyProgram::Main() {
    Arguments args;
    ReadArguments(args);
    if (AskedForHelp(args)) {
        ShowHelp(Help);
        return 0;
    }
    XcopyRequest request;
    if (!ReadRequest(args, request)) return exit_code::Setup;
    if (request.Archive && request.Modify) {
        SayLine("Invalid number of parameters");
        return exit_code::Setup;
    }
    Xcopy xcopy(request);
    return xcopy.Run();
}

}  // namespace ku::utilities
