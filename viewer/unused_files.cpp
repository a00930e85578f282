// Unused files: the ordinary files of the comparison directory that have no entry in the local
// copy, copied to the diskette or deleted; and the lookup that decides it, shared with the BAT
// files.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/text.h"
#include "viewer/progress_texts.h"
#include "viewer/copy_job.h"

namespace ku::viewer {

namespace {
constexpr const char* FullNothingDeleted = "In-memory directory full; files used since may look unused. Nothing deleted";
constexpr const char* FullNoBatFile = "In-memory directory full; files used since may look unused. No BAT written";
}  // namespace

bool CopyJob::FindEntryByPath(int16_t k, const EntryKey& key) const {
    EntryKey entry;
    pc::ReadBlock(monitor_.LocalEntry(k) + EntryKeyOffset, &entry, sizeof entry);
    return entry.Drive == key.Drive && EqualBytes(entry.Extension, key.Extension, sizeof key.Extension) &&
           EqualBytes(entry.FileName, key.FileName, sizeof key.FileName) &&
           EqualBytes(entry.Directory, key.Directory, sizeof key.Directory);
}

bool CopyJob::IsUsed(const EntryKey& key) const {
    for (int16_t k = 0; k <= list_.State().LastIndex; ++k)
        if (FindEntryByPath(k, key)) return true;
    return false;
}

void CopyJob::MakeDirectoryPrefix(char* out, uint16_t room) const {
    TextBuilder b(out, room);
    b.Add(settings_.Options.ComparisonDir);
    uint16_t n = uint16_t(b.Size());
    if (n == 0 || (out[n - 1] != '\\' && out[n - 1] != ':')) b.Add('\\');
}

// The comparison directory as DOS itself names it, with "\" at its end: the drive, the whole path
// from the root, "." and ".." resolved, in DOS's upper case. The monitor records the names DOS
// gives in the same way, so the key built from it matches byte for byte however the directory
// was typed, and the search, the paths acted on and the lookup all mean the same directory. Also
// fills the Drive and Directory of the key. False when DOS knows no such directory or the key
// cannot hold it; then the command acts as if the directory held no file.
bool CopyJob::MakeComparisonPrefix(char* prefix, uint16_t room, const char* working) {
    char typed[sizeof ViewerOptions::ComparisonDir + 1];
    MakeDirectoryPrefix(typed, sizeof typed);
    dos::Status canonical = ui_.DiskOpGuard([&] { return dos::Canonical(typed, prefix, room - 1); }, working);
    if (!canonical.Ok()) return false;
    uint16_t n = uint16_t(TextLength(prefix, room));
    if (n == 0) return false;
    if (prefix[n - 1] != '\\') TextBuilder(prefix + n, uint16_t(room - n)).Add('\\');
    return MakeKeyBase(prefix);
}

// The drive and directory of the key, from the directory `dir`. False when the directory is deeper
// than a recorded directory can be: then no lookup could be trusted, and the commands treat the
// directory as holding no file rather than call every file in it unused.
bool CopyJob::MakeKeyBase(const char* dir) {
    FillBytes(&PathKey, 0, sizeof PathKey);
    char drive;
    if (dir[0] != 0 && dir[1] == ':') {
        drive = dir[0];
        dir += 2;
    } else {
        drive = char('A' + settings_.StartDrive);
    }
    PathKey.Drive = Upper(drive);
    uint16_t n = uint16_t(TextLength(dir));
    bool slash = n > 0 && dir[n - 1] == '\\';
    uint16_t length = uint16_t(n + (slash ? 0 : 1));
    if (length > sizeof PathKey.Directory) return false;
    for (uint16_t i = 0; i < n; ++i) PathKey.Directory[i] = Upper(dir[i]);
    if (!slash) PathKey.Directory[n] = '\\';
    return true;
}

// Once the monitor's table is full it records no new file, so a file used since then has no
// entry and would look unused. The local header keeps the count and the capacity the attach
// copied: the table was full then (entries eliminated or loaded since do not bring the lost
// accesses back), or a load has filled the copy since.
bool CopyJob::DirectoryFull() const {
    const ResidentHeader& local = monitor_.State().LocalHeader;
    uint16_t capacity = local.Capacity;
    if (capacity == 0) return false;  // no monitor: nothing was recorded to be lost
    return local.EntryCount >= capacity || list_.State().LastIndex + 1 >= int16_t(capacity);
}

// Deleting unused files, now or by a BAT file, waits for a directory that is not full; the
// message says why.
bool CopyJob::DeletionRefused(bool bat_file) {
    if (!DirectoryFull()) return false;
    ui_.ShowMessage(bat_file ? FullNoBatFile : FullNothingDeleted);
    menus_.HoldMessage();
    return true;
}

void CopyJob::SplitFoundName(const char* name) {
    FillBytes(PathKey.FileName, 0, sizeof PathKey.FileName);
    FillBytes(PathKey.Extension, 0, sizeof PathKey.Extension);
    uint16_t i = 0;
    for (uint16_t k = 0; name[i] != 0 && name[i] != '.'; ++i)
        if (k < sizeof PathKey.FileName) PathKey.FileName[k++] = name[i];
    if (name[i] == '.') {
        ++i;
        for (uint16_t k = 0; name[i] != 0 && k < sizeof PathKey.Extension; ++i) PathKey.Extension[k++] = name[i];
    }
}

void CopyJob::ProcessUnusedFiles(UnusedMode mode) {
    if (list_.State().LastIndex < 0) return;
    if (mode == UnusedMode::Delete && DeletionRefused(false)) return;
    char question[160];
    TextBuilder q(question, sizeof question);
    if (mode == UnusedMode::Copy) {
        q.Add("Insert formatted diskette in drive \"")
            .Add(settings_.Options.TargetDrive[0] ? settings_.Options.TargetDrive[0] : ' ')
            .Add("\" to copy ")
            .Add(settings_.Options.ComparisonDir)
            .Add("  Continue? Y/N");
        ShortenMiddle(question, 78, 53, 20);
    } else {
        q.Add("Deleting unused files in ").Add(settings_.Options.ComparisonDir).Add("  Continue? Y/N");
        ShortenMiddle(question, 78, 36, 37);
    }
    if (ui_.AskYesNo(question) == Answer::No) return;
    int16_t top = list_.State().ListTop;
    ClearListForProgress();

    char prefix[130], pattern[134];
    bool usable = MakeComparisonPrefix(prefix, sizeof prefix, texts::Working);
    TextBuilder(pattern, sizeof pattern).Add(prefix).Add("*.*");
    dos::Found found{};
    dos::Status search{dos::DosError::FileNotFound};
    if (usable) search = ui_.DiskOpGuard([&] { return dos::FindFirst(pattern, 0, found); }, texts::Working);
    if (!search.Ok()) {
        list_.DrawListPage(top);
        ui_.ShowMessage(texts::NothingFound);
        menus_.HoldMessage();
        return;
    }

    uint16_t n = 0;
    bool error = false;
    for (;;) {
        if (ui_.PollEscape()) {
            EndWithKey(texts::Terminated, top);
            return;
        }
        SplitFoundName(found.Name);
        TextBuilder(SourcePath, sizeof SourcePath).Add(prefix).Add(found.Name);
        if (!IsUsed(PathKey)) {
            if (mode == UnusedMode::Copy) {
                MakeTargetPath(PathKey.FileName, sizeof PathKey.FileName, PathKey.Extension, sizeof PathKey.Extension);
                ProgressLine(n, ProgressKind::CopyStart);
                CopyResult result;
                while ((result = CopyOneFile(n)) == CopyResult::CopyRetry) {}
                if (result == CopyResult::CopyDone) ProgressLine(n, ProgressKind::Copied);
                else error = true;
                if (result == CopyResult::CopyStopped) break;
            } else {
                ProgressLine(n, ProgressKind::DeleteStart);
                bool refused = false;
                dos::Status deleted = ui_.DiskOpGuard([&] { return dos::Delete(SourcePath); }, texts::Working, &refused);
                ProgressLine(n, deleted.Ok() ? ProgressKind::Deleted : ProgressKind::NotDeleted);
                if (!deleted.Ok()) error = true;
                if (refused) break;
            }
            ++n;
        }
        bool refused = false;
        dos::Status next = ui_.DiskOpGuard([&] { return dos::FindNext(found); }, texts::Working, &refused);
        if (refused) error = true;
        if (!next.Ok()) break;
    }
    EndWithKey(error ? texts::DoneWithError : texts::Done, top);
}

}  // namespace ku::viewer
