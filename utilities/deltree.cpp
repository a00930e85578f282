// DELTREE: folders with every file and folder in them, and files, deleted whatever their
// attributes, each after a question unless /Y. A name with wildcards takes every file and folder
// it matches. What cannot be deleted is named and stays, with the folders that hold it.

#include "common/text.h"
#include "utilities/utilities.h"

namespace ku::utilities {

namespace {

const char* const Help[] = {
    "Deletes a directory and all the subdirectories and files in it.",
    "",
    "To delete one or more files and directories:",
    "DELTREE [/Y] [drive:]path [[drive:]path[...]]",
    "",
    "  /Y              Suppresses prompting to confirm you want to delete",
    "                  the subdirectory.",
    "  [drive:]path    Specifies the name of the directory you want to delete.",
    "",
    "Note: Use DELTREE cautiously. Every file and subdirectory within the",
    "specified directory will be deleted.",
};

constexpr uint8_t EveryEntry = attr::ReadOnly | attr::Hidden | attr::System | attr::Archive | attr::Directory;

void SayFailure(DosError error, const char* path) {
    const char* text = ErrorText(error);
    if (!text[0]) return;  // the critical-error question said it
    Say(text);
    Say(" - ");
    SayLine(path);
}

// A file goes whatever its attributes: they are cleared first.
bool DeleteOneFile(const char* path, uint8_t attributes) {
    if (attributes & (attr::ReadOnly | attr::Hidden | attr::System)) SetAttributes(path, 0);
    Status s = dos::Delete(path);
    if (!s.Ok()) SayFailure(s.Error(), path);
    return s.Ok();
}

// The `skip`-th entry of `folder` other than "." and ".." that matches `mask`.
bool EntryAt(const char* folder, const char* mask, uint32_t skip, dos::Found& found) {
    char pattern[PathRoom];
    JoinPath(folder, mask, pattern, sizeof pattern);
    Search search;
    for (bool more = search.First(pattern, EveryEntry, found); more; more = search.Next(found)) {
        if (found.Attribute & attr::Volume) continue;
        if ((found.Attribute & attr::Directory) && !IsSubFolder(found)) continue;
        if (skip-- == 0) return true;
    }
    return false;
}

bool DeleteEntry(const char* path, const dos::Found& found);

// Everything in `folder`; true when it is empty now. Entries leave as they go, so each turn
// searches afresh and passes over those that stayed.
bool EmptyFolder(const char* folder) {
    uint32_t stayed = 0;
    dos::Found found;
    while (EntryAt(folder, "*.*", stayed, found)) {
        char path[PathRoom];
        JoinPath(folder, found.Name, path, sizeof path);
        if (!DeleteEntry(path, found)) ++stayed;
    }
    return stayed == 0;
}

bool DeleteEntry(const char* path, const dos::Found& found) {
    if (!(found.Attribute & attr::Directory)) return DeleteOneFile(path, found.Attribute);
    if (!EmptyFolder(path)) return false;
    if (found.Attribute & (attr::ReadOnly | attr::Hidden | attr::System)) SetAttributes(path, 0);
    Status s = dos::RemoveDir(path);
    if (!s.Ok()) SayFailure(s.Error(), path);
    return s.Ok();
}

class Deltree {
public:
    explicit Deltree(bool ask) : ask_(ask) {}

    // One name of the command line, with or without wildcards.
    void Name(const char* name);
    bool Failed() const { return failed_; }

private:
    bool Confirmed(const char* shown, bool folder);
    bool One(const char* path, const char* shown, const dos::Found& found);

    bool ask_;
    bool failed_ = false;
};

bool Deltree::Confirmed(const char* shown, bool folder) {
    if (!ask_) return true;
    char line[PathRoom + 64];
    TextBuilder b(line, sizeof line);
    if (folder) b.Add("Delete directory \"").Add(shown).Add("\" and all its subdirectories? [yn] ");
    else b.Add("Delete file \"").Add(shown).Add("\"? [yn] ");
    Say(line);
    return AskKey("YN") == 'Y';
}

// True when the entry is gone.
bool Deltree::One(const char* path, const char* shown, const dos::Found& found) {
    if (!Confirmed(shown, (found.Attribute & attr::Directory) != 0)) return false;
    Say("Deleting ");
    Say(shown);
    SayLine("...");
    bool gone = DeleteEntry(path, found);
    if (!gone) failed_ = true;
    return gone;
}

void Deltree::Name(const char* name) {
    char folder[PathRoom], mask[16], full_folder[PathRoom];
    SplitPath(name, folder, sizeof folder, mask, sizeof mask);
    // A root, or a name that ends in '\', names no entry that could be deleted.
    if (!mask[0] || EqualNoCase(mask, ".") || EqualNoCase(mask, "..") ||
        !FullName(folder[0] ? folder : ".", full_folder, sizeof full_folder) || !IsDirectory(full_folder)) {
        Say("Invalid path - ");
        SayLine(name);
        failed_ = true;
        return;
    }
    bool wild = HasWildcards(mask);
    uint32_t stayed = 0;
    bool any = false;
    dos::Found found;
    while (EntryAt(full_folder, mask, stayed, found)) {
        any = true;
        char path[PathRoom], shown[PathRoom];
        JoinPath(full_folder, found.Name, path, sizeof path);
        if (wild) JoinPath(folder, found.Name, shown, sizeof shown);
        else CopyText(shown, sizeof shown, name);
        if (!One(path, shown, found)) ++stayed;
        if (!wild) break;
    }
    if (!any) {
        Say("File not found - ");
        SayLine(name);
        failed_ = true;
    }
}

}  // namespace

uint8_t DeltreeProgram::Main() {
    Arguments args;
    ReadArguments(args);
    if (AskedForHelp(args)) {
        ShowHelp(Help);
        return 0;
    }
    bool ask = true;
    size_t names = 0;
    for (size_t i = 0; i < args.Count; ++i) {
        const char* word = args.Items[i];
        if (word[0] != '/') ++names;
        else if (SwitchLetter(word) == 'Y' && word[2] == 0) ask = false;
        else {
            InvalidSwitch(word);
            return 1;
        }
    }
    // A name the command line has no room for is refused before anything is deleted.
    if (args.Overflow) {
        SayLine("Too many parameters");
        return 1;
    }
    if (names == 0) {
        SayLine("Required parameter missing");
        return 1;
    }
    Deltree deltree(ask);
    for (size_t i = 0; i < args.Count; ++i)
        if (args.Items[i][0] != '/') deltree.Name(args.Items[i]);
    return deltree.Failed() ? 1 : 0;
}

}  // namespace ku::utilities
