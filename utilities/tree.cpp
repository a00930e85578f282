// TREE: the folders of a drive or path drawn as a tree, in directory order, with the line
// characters of code page 437 (or, with /A, plain ASCII); /F lists each folder's files too.

#include "common/text.h"
#include "utilities/utilities.h"

namespace ku::utilities {

namespace {

const char* const Help[] = {
    "Graphically displays the directory structure of a drive or path.",
    "",
    "TREE [drive:][path] [/F] [/A]",
    "",
    "   /F   Display the names of the files in each directory.",
    "   /A   Use ASCII instead of extended characters.",
};

// The four pieces a line of the tree is made of, each four columns wide.
struct TreeLines {
    const char* Branch;  // a folder with more after it
    const char* Last;    // the last folder of its parent
    const char* Bar;     // below a folder that has more after it
    const char* Blank;   // below a last folder
};
constexpr TreeLines Graphic{"\xC3\xC4\xC4\xC4", "\xC0\xC4\xC4\xC4", "\xB3   ", "    "};
constexpr TreeLines Ascii{"+---", "\\---", "|   ", "    "};

constexpr size_t PrefixRoom = PathRoom + 48;

class Tree {
public:
    Tree(const TreeLines& lines, bool files) : lines_(lines), files_(files) {}

    // The files and subfolders of `folder`, each line after `prefix`.
    void Draw(const char* folder, const char* prefix);
    bool AnyFolder() const { return any_folder_; }

private:
    bool FirstSub(Search& search, const char* folder, dos::Found& found);
    bool NextSub(Search& search, dos::Found& found);
    void Files(const char* folder, const char* prefix, bool has_subfolders);

    const TreeLines& lines_;
    bool files_;
    bool any_folder_ = false;
};

bool Tree::FirstSub(Search& search, const char* folder, dos::Found& found) {
    char pattern[PathRoom];
    JoinPath(folder, "*.*", pattern, sizeof pattern);
    if (!search.First(pattern, attr::Directory, found)) return false;
    return IsSubFolder(found) || NextSub(search, found);
}

bool Tree::NextSub(Search& search, dos::Found& found) {
    while (search.Next(found))
        if (IsSubFolder(found)) return true;
    return false;
}

void Tree::Files(const char* folder, const char* prefix, bool has_subfolders) {
    char pattern[PathRoom];
    JoinPath(folder, "*.*", pattern, sizeof pattern);
    char line[PrefixRoom + 16];
    const char* under = has_subfolders ? lines_.Bar : lines_.Blank;
    bool any = false;
    Search search;
    dos::Found found;
    for (bool more = search.First(pattern, 0, found); more; more = search.Next(found)) {
        if (found.Attribute & (attr::Directory | attr::Volume)) continue;
        any = true;
        SayLine(TextBuilder(line, sizeof line).Add(prefix).Add(under).Add(found.Name).Text());
    }
    // A blank line (with the bar going on down) between the files and what follows.
    if (!any) return;
    TextBuilder b(line, sizeof line);
    b.Add(prefix).Add(under);
    TrimRight(line);
    SayLine(line);
}

void Tree::Draw(const char* folder, const char* prefix) {
    Search search;
    dos::Found found;
    bool have = FirstSub(search, folder, found);
    if (files_) Files(folder, prefix, have);
    while (have) {
        any_folder_ = true;
        dos::Found next;
        bool more = NextSub(search, next);
        char line[PrefixRoom + 16];
        SayLine(TextBuilder(line, sizeof line).Add(prefix).Add(more ? lines_.Branch : lines_.Last).Add(found.Name).Text());
        char sub[PathRoom], inner[PrefixRoom];
        JoinPath(folder, found.Name, sub, sizeof sub);
        TextBuilder(inner, sizeof inner).Add(prefix).Add(more ? lines_.Bar : lines_.Blank);
        Draw(sub, inner);
        found = next;
        have = more;
    }
}

void Heading(uint8_t drive) {
    char label[16];
    uint16_t date = 0, time = 0;
    if (VolumeLabel(drive, label, sizeof label, date, time)) {
        Say("Directory PATH listing for Volume ");
        SayLine(label);
    } else {
        SayLine("Directory PATH listing");
    }
    SaySerialNumber(drive);
}

}  // namespace

uint8_t TreeProgram::Main() {
    Arguments args;
    ReadArguments(args);
    if (AskedForHelp(args)) {
        ShowHelp(Help);
        return 0;
    }
    bool files = false, ascii = false;
    const char* path = nullptr;
    for (size_t i = 0; i < args.Count; ++i) {
        const char* word = args.Items[i];
        char letter = SwitchLetter(word);
        if (letter && word[2] == 0 && (letter == 'F' || letter == 'A')) {
            (letter == 'F' ? files : ascii) = true;
        } else if (letter) {
            InvalidSwitch(word);
            return 1;
        } else if (path) {
            Say("Too many parameters - ");
            SayLine(word);
            return 1;
        } else {
            path = word;
        }
    }
    uint8_t drive = DriveOf(path ? path : "");
    DiskFigures figures;
    if (!ReadDiskFigures(drive, figures)) {
        SayLine("Invalid drive specification");
        return 1;
    }
    char folder[PathRoom];
    bool only_drive = !path || (path[1] == ':' && path[2] == 0);
    if (!FullName(path ? path : ".", folder, sizeof folder) || !IsDirectory(folder)) {
        Say("Invalid path - ");
        SayLine(path);
        return 1;
    }
    Heading(drive);
    // The folder as it was named: "C:." for the current folder of a drive, else its full name.
    char shown[PathRoom];
    if (only_drive) TextBuilder(shown, sizeof shown).Add(char('A' + drive)).Add(":.");
    else CopyText(shown, sizeof shown, folder);
    SayLine(shown);
    Tree tree(ascii ? Ascii : Graphic, files);
    tree.Draw(folder, "");
    if (!tree.AnyFolder()) SayLine("No subdirectories exist");
    return 0;
}

}  // namespace ku::utilities
