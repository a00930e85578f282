// ATTRIB: shows the read-only, archive, system and hidden attributes of files, or sets and clears
// them; /S takes the files of every folder below as well. A directory named on its own (without
// wildcards) is shown or changed itself.

#include "common/text.h"
#include "utilities/utilities.h"

namespace ku::utilities {

namespace {

const char* const Help[] = {
    "Displays or changes file attributes.",
    "",
    "ATTRIB [+R | -R] [+A | -A] [+S | -S] [+H | -H] [[drive:][path]filename] [/S]",
    "",
    "  +   Sets an attribute.",
    "  -   Clears an attribute.",
    "  R   Read-only file attribute.",
    "  A   Archive file attribute.",
    "  S   System file attribute.",
    "  H   Hidden file attribute.",
    "  /S  Processes files in all directories in the specified path.",
};

// The attributes ATTRIB shows and changes.
constexpr uint8_t Changeable = attr::ReadOnly | attr::Archive | attr::System | attr::Hidden;

struct AttribRequest {
    uint8_t Set = 0;
    uint8_t Clear = 0;
    const char* Name = nullptr;
    bool Sub = false;
};

uint8_t AttributeOfLetter(char letter) {
    switch (Upper(letter)) {
    case 'R': return attr::ReadOnly;
    case 'A': return attr::Archive;
    case 'S': return attr::System;
    case 'H': return attr::Hidden;
    default: return 0;
    }
}

void SayWithWord(const char* message, const char* word) {
    Say(message);
    SayLine(word);
}

// The request the command line makes; false when it is refused, with the message said.
bool ReadRequest(const Arguments& args, AttribRequest& request) {
    for (size_t i = 0; i < args.Count; ++i) {
        const char* word = args.Items[i];
        if (word[0] == '/') {
            if (SwitchLetter(word) != 'S' || word[2] != 0) {
                InvalidSwitch(word);
                return false;
            }
            request.Sub = true;
        } else if (word[0] == '+' || word[0] == '-') {
            uint8_t bit = AttributeOfLetter(word[1]);
            if (bit == 0 || word[2] != 0) {
                SayWithWord("Parameter format not correct - ", word);
                return false;
            }
            if (word[0] == '+') request.Set |= bit;
            else request.Clear |= bit;
        } else if (request.Name) {
            SayWithWord("Too many parameters - ", word);
            return false;
        } else {
            request.Name = word;
        }
    }
    if (request.Set & request.Clear) {
        SayLine("Parameter format not correct");
        return false;
    }
    return true;
}

class Attrib {
public:
    explicit Attrib(const AttribRequest& request) : request_(request) {}

    // Every file of `folder` (a full name) that matches `mask`, and of its subfolders with /S.
    void Folder(const char* folder, const char* mask);
    // One file or directory, shown or changed.
    void One(const char* path, uint8_t attributes);
    bool FoundAny() const { return found_any_; }
    bool Failed() const { return failed_; }

private:
    bool Changes() const { return (request_.Set | request_.Clear) != 0; }
    void Show(const char* path, uint8_t attributes);
    void Change(const char* path, uint8_t attributes);

    const AttribRequest& request_;
    bool found_any_ = false;
    bool failed_ = false;
};

void Attrib::Folder(const char* folder, const char* mask) {
    char path[PathRoom];
    JoinPath(folder, mask, path, sizeof path);
    Search search;
    dos::Found found;
    for (bool more = search.First(path, Changeable, found); more; more = search.Next(found)) {
        if (found.Attribute & (attr::Directory | attr::Volume)) continue;
        JoinPath(folder, found.Name, path, sizeof path);
        One(path, found.Attribute);
    }
    if (!request_.Sub) return;
    JoinPath(folder, "*.*", path, sizeof path);
    for (bool more = search.First(path, Changeable | attr::Directory, found); more; more = search.Next(found)) {
        if (!IsSubFolder(found)) continue;
        char sub[PathRoom];
        JoinPath(folder, found.Name, sub, sizeof sub);
        Folder(sub, mask);
    }
}

void Attrib::One(const char* path, uint8_t attributes) {
    found_any_ = true;
    if (Changes()) Change(path, attributes);
    else Show(path, attributes);
}

// "A    SHR     C:\PATH\NAME": a letter in its column for each attribute that is set.
void Attrib::Show(const char* path, uint8_t attributes) {
    char line[PathRoom + 16];
    TextBuilder b(line, sizeof line);
    b.Add((attributes & attr::Archive) ? 'A' : ' ').Add("    ");
    b.Add((attributes & attr::System) ? 'S' : ' ');
    b.Add((attributes & attr::Hidden) ? 'H' : ' ');
    b.Add((attributes & attr::ReadOnly) ? 'R' : ' ').Add("     ").Add(path);
    SayLine(line);
}

void Attrib::Change(const char* path, uint8_t attributes) {
    // A hidden or system file keeps its other attributes unless the change names H or S too, so
    // that a +R meant for ordinary files leaves DOS's own files alone.
    uint8_t named = uint8_t(request_.Set | request_.Clear);
    if (!(named & (attr::Hidden | attr::System))) {
        if (attributes & (attr::System | attr::Hidden)) {
            SayWithWord((attributes & attr::System) ? "Not resetting system file " : "Not resetting hidden file ", path);
            return;
        }
    }
    uint8_t wanted = uint8_t(((attributes & Changeable) & ~request_.Clear) | request_.Set);
    if (attributes & attr::Directory) wanted = uint8_t(wanted & (attr::Hidden | attr::System));
    Status s = SetAttributes(path, wanted);
    if (s.Ok()) return;
    failed_ = true;
    const char* text = ErrorText(s.Error());
    if (!text[0]) return;
    Say(text);
    SayWithWord(" - ", path);
}

}  // namespace

uint8_t AttribProgram::Main() {
    Arguments args;
    ReadArguments(args);
    if (AskedForHelp(args)) {
        ShowHelp(Help);
        return 0;
    }
    AttribRequest request;
    if (!ReadRequest(args, request)) return 1;
    const char* name = request.Name ? request.Name : "*.*";
    Attrib attrib(request);
    char full[PathRoom];
    uint16_t attributes = 0;
    if (!HasWildcards(name) && IsDirectory(name) && FullName(name, full, sizeof full) &&
        dos::GetAttributes(full, attributes).Ok()) {
        attrib.One(full, uint8_t(attributes));
        return attrib.Failed() ? 1 : 0;
    }
    char folder[PathRoom], mask[16];
    SplitPath(name, folder, sizeof folder, mask, sizeof mask);
    if (!mask[0]) CopyText(mask, sizeof mask, "*.*");
    if (!FullName(folder[0] ? folder : ".", full, sizeof full) || (folder[0] && !IsDirectory(folder))) {
        SayWithWord("Path not found - ", name);
        return 1;
    }
    attrib.Folder(full, mask);
    if (!attrib.FoundAny()) {
        SayWithWord("File not found - ", name);
        return 1;
    }
    return attrib.Failed() ? 1 : 0;
}

}  // namespace ku::utilities
