// CHKDSK: the status report of a drive and of memory. A drive here is a host folder with no
// allocation table of its own, so there is nothing to check or repair: the report counts what
// the folders hold in allocation units of the drive's size, and /F finds nothing to fix. /V
// names every folder and file on the way; a file named is reported as contiguous.

#include "common/text.h"
#include "utilities/utilities.h"

namespace ku::utilities {

namespace {

const char* const Help[] = {
    "Checks a disk and displays a status report.",
    "",
    "CHKDSK [drive:][[path]filename] [/F] [/V]",
    "",
    "  [drive:][path]  Specifies the drive and directory to check.",
    "  filename        Specifies the file(s) to check for fragmentation.",
    "  /F              Fixes errors on the disk.",
    "  /V              Displays the full path and name of every file on the disk.",
    "",
    "Type CHKDSK without parameters to check the current disk.",
};

constexpr uint8_t EveryEntry = attr::ReadOnly | attr::Hidden | attr::System | attr::Archive | attr::Directory;
constexpr uint32_t DirEntryBytes = 32;

struct DiskCount {
    uint32_t HiddenFiles = 0, HiddenBytes = 0;
    uint32_t Folders = 0, FolderBytes = 0;
    uint32_t UserFiles = 0, UserBytes = 0;
};

class Counter {
public:
    Counter(uint32_t cluster, bool verbose) : cluster_(cluster ? cluster : 512), verbose_(verbose) {}

    // Counts `folder` and all below it; the entries of `folder` itself go to `entries`.
    void Folder(const char* folder, uint32_t& entries);
    const DiskCount& Count() const { return count_; }

private:
    // Whole allocation units, as much as the disk gives up for `bytes`; no more than 4 GB.
    uint32_t Units(uint32_t bytes) const {
        uint32_t units = bytes / cluster_ + (bytes % cluster_ ? 1 : 0);
        return units * cluster_;
    }
    void File(const char* folder, const dos::Found& found);
    static void Add(uint32_t& total, uint32_t bytes) { total = bytes > 0xFFFFFFFFu - total ? 0xFFFFFFFFu : total + bytes; }

    uint32_t cluster_;
    bool verbose_;
    DiskCount count_;
};

void Counter::File(const char* folder, const dos::Found& found) {
    if (verbose_) {
        char path[PathRoom];
        JoinPath(folder, found.Name, path, sizeof path);
        SayLine(path);
    }
    if (found.Attribute & (attr::Hidden | attr::System)) {
        ++count_.HiddenFiles;
        Add(count_.HiddenBytes, Units(found.Size));
    } else {
        ++count_.UserFiles;
        Add(count_.UserBytes, Units(found.Size));
    }
}

void Counter::Folder(const char* folder, uint32_t& entries) {
    char pattern[PathRoom];
    JoinPath(folder, "*.*", pattern, sizeof pattern);
    Search search;
    dos::Found found;
    for (bool more = search.First(pattern, EveryEntry, found); more; more = search.Next(found)) {
        ++entries;
        if (!(found.Attribute & attr::Directory)) {
            File(folder, found);
            continue;
        }
        if (!IsSubFolder(found)) continue;
        char sub[PathRoom];
        JoinPath(folder, found.Name, sub, sizeof sub);
        if (verbose_) {
            Say("Directory ");
            SayLine(sub);
        }
        // A subfolder is a file of directory entries: "." and ".." and one for each it holds.
        uint32_t held = 2;
        Folder(sub, held);
        ++count_.Folders;
        Add(count_.FolderBytes, Units(held * DirEntryBytes));
    }
}

void Figure(uint32_t value, const char* text) {
    char line[80];
    SayLine(TextBuilder(line, sizeof line).Number(value, 10).Add(text).Text());
}

void CountedFigure(uint32_t bytes, uint32_t count, const char* what) {
    char line[80];
    SayLine(TextBuilder(line, sizeof line).Number(bytes, 10).Add(" bytes in ").Number(count).Add(what).Text());
}

// "Volume TESTDISK    created 03-15-1994 10:30a", when the drive has a label.
void VolumeLine(uint8_t drive) {
    char label[16];
    uint16_t date = 0, time = 0;
    if (!VolumeLabel(drive, label, sizeof label, date, time)) return;
    char line[80];
    TextBuilder b(line, sizeof line);
    b.Add("Volume ").Add(label).PadTo(19).Add("created ");
    b.Number((date >> 5) & 0x0F, 2, '0').Add('-').Number(date & 0x1F, 2, '0').Add('-').Number(1980 + (date >> 9));
    uint32_t hour = time >> 11, minute = (time >> 5) & 0x3F;
    b.Add(' ').Number(hour % 12 == 0 ? 12 : hour % 12).Add(':').Number(minute, 2, '0').Add(hour < 12 ? 'a' : 'p');
    SayLine(line);
}

void DiskReport(const DiskFigures& figures, const DiskCount& count) {
    uint32_t cluster = figures.ClusterBytes;
    Figure(figures.TotalClusters * cluster, " bytes total disk space");
    if (count.HiddenFiles) CountedFigure(count.HiddenBytes, count.HiddenFiles, " hidden files");
    if (count.Folders) CountedFigure(count.FolderBytes, count.Folders, " directories");
    CountedFigure(count.UserBytes, count.UserFiles, " user files");
    Figure(figures.FreeClusters * cluster, " bytes available on disk");
    SayLine("");
    Figure(cluster, " bytes in each allocation unit");
    Figure(figures.TotalClusters, " total allocation units on disk");
    Figure(figures.FreeClusters, " available allocation units on disk");
    SayLine("");
}

// Conventional memory from the chain of DOS's memory blocks: all of it up to the end of the last
// block, and what DOS could give a program now (the largest run of free blocks, CHKDSK's own
// counted as free since they are once it ends, less the header of a block).
struct MemoryFigures {
    uint32_t Total = 0;
    uint32_t Free = 0;
};

MemoryFigures ReadMemoryFigures() {
    pc::Regs r;
    r.AX = 0x5200;
    pc::Interrupt(0x21, r);
    uint16_t first = pc::Read16(pc::FarPtr(r.ES, uint16_t(r.BX - 2)));
    uint16_t own = dos::CurrentPsp();
    uint32_t largest = 0, run = 0;
    MemoryFigures figures;
    pc::MemoryBlockView block(first);
    while (block.IsValid()) {
        uint32_t bytes = (uint32_t(block.Size()) + 1) * 16;
        run = (block.Owner() == pc::block::FreeOwner || block.Owner() == own) ? run + bytes : 0;
        if (run > largest) largest = run;
        figures.Total = block.NextHeader() * 16;
        if (block.IsLast() || block.NextHeader() > 0xFFFF) break;
        block = pc::MemoryBlockView(uint16_t(block.NextHeader()));
    }
    figures.Free = largest >= 16 ? largest - 16 : 0;
    return figures;
}

void MemoryReport() {
    MemoryFigures figures = ReadMemoryFigures();
    Figure(figures.Total, " total bytes memory");
    Figure(figures.Free, " bytes free");
}

struct ChkdskRequest {
    const char* Target = nullptr;
    bool Verbose = false;
};

bool ReadRequest(const Arguments& args, ChkdskRequest& request) {
    for (size_t i = 0; i < args.Count; ++i) {
        const char* word = args.Items[i];
        char letter = SwitchLetter(word);
        if (letter && word[2] == 0 && (letter == 'F' || letter == 'V')) {
            if (letter == 'V') request.Verbose = true;
        } else if (letter) {
            InvalidSwitch(word);
            return false;
        } else if (request.Target) {
            Say("Too many parameters - ");
            SayLine(word);
            return false;
        } else {
            request.Target = word;
        }
    }
    return true;
}

// A file named on the command line: found, it is contiguous, as every file of a host folder is
// to DOS. False when nothing matches.
bool CheckNamedFiles(const char* target) {
    Search search;
    dos::Found found;
    for (bool more = search.First(target, 0, found); more; more = search.Next(found))
        if (!(found.Attribute & (attr::Directory | attr::Volume))) return true;
    return false;
}

}  // namespace

uint8_t ChkdskProgram::Main() {
    Arguments args;
    ReadArguments(args);
    if (AskedForHelp(args)) {
        ShowHelp(Help);
        return 0;
    }
    ChkdskRequest request;
    if (!ReadRequest(args, request)) return 1;
    uint8_t drive = DriveOf(request.Target ? request.Target : "");
    DiskFigures figures;
    if (!ReadDiskFigures(drive, figures)) {
        SayLine("Invalid drive specification");
        return 1;
    }
    const char* target = request.Target;
    bool named_file = target && !(target[1] == ':' && target[2] == 0) && !IsDirectory(target);
    if (named_file && !CheckNamedFiles(target)) {
        Say("File not found - ");
        SayLine(target);
        return 1;
    }
    SayLine("");
    VolumeLine(drive);
    SaySerialNumber(drive);
    SayLine("");
    char root[4] = {char('A' + drive), ':', '\\', 0};
    if (request.Verbose) {
        Say("Directory ");
        SayLine(root);
    }
    Counter counter(figures.ClusterBytes, request.Verbose);
    uint32_t root_entries = 0;
    counter.Folder(root, root_entries);
    if (request.Verbose) SayLine("");
    DiskReport(figures, counter.Count());
    MemoryReport();
    if (named_file) {
        SayLine("");
        SayLine("All specified file(s) are contiguous");
    }
    return 0;
}

}  // namespace ku::utilities
