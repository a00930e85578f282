// The three BAT files that copy the used files, or copy or delete the unused files, later from
// the DOS prompt: written into the start directory, one line per file.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/text.h"
#include "viewer/progress_texts.h"
#include "viewer/copy_job.h"

namespace ku::viewer {

namespace {
constexpr uint16_t LineRoom = 200;

pc::FarPtr LineBuffer() { return pc::DataArea() + data_area::CopyBuffer; }

// DOS reads "%" in a batch line as the start of a variable, so a name holding one would make
// the line act on another file; doubled, it stands for itself.
void AddBatchText(TextBuilder& b, const char* text) {
    for (; *text; ++text) {
        if (*text == '%') b.Add('%');
        b.Add(*text);
    }
}
// The last component of a path.
const char* NamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    return name;
}

// The BAT file being written, as a search of the directory it lists may find it: while it is
// written it stands there under its temporary name, which is listed under the name it is about to
// take, as the file itself would be; the old file it replaces is left out, since the temporary one
// stands in its place. Both canonical names are made once; the listed directory's prefix is
// canonical already, so a found file is compared as it is.
class OwnBatFile {
public:
    OwnBatFile(const WholeFileSave& save, const char* bat_name) {
        if (!dos::Canonical(save.TemporaryName(), temporary_, sizeof temporary_).Ok()) temporary_[0] = 0;
        if (!dos::Canonical(bat_name, final_, sizeof final_).Ok()) final_[0] = 0;
    }
    // The old file that the new one replaces.
    bool IsReplaced(const char* path) const { return final_[0] != 0 && EqualNoCase(path, final_); }
    // The temporary file: its name becomes the final one.
    bool ListAsFinal(char* found_name, const char* path) const {
        if (temporary_[0] == 0 || final_[0] == 0 || !EqualNoCase(path, temporary_)) return false;
        CopyText(found_name, 13, NamePart(final_));
        return true;
    }

private:
    char temporary_[WholeFileSave::PathRoom];
    char final_[WholeFileSave::PathRoom];
};
}  // namespace

void CopyJob::ShowBatFileMessage() {
    char message[160];
    TextBuilder(message, sizeof message).Add("Cannot open file").Add(" - ").Add(bat_name_);
    ShortenMiddle(message, 78, 45, 28);
    ui_.ShowMessage(message);
    menus_.HoldMessage();
}

// The common start: the name, the overwrite question and the create. False when the command
// ends here (its message, if any, is shown).
bool CopyJob::StartBatFile(uint8_t which, WholeFileSave& save) {
    ui_.ShowMessage(texts::WorkingShort);
    TextBuilder(bat_name_, sizeof bat_name_)
        .Add(settings_.StartDirectory)
        .Add('\\')
        .Add(settings_.Options.BatNames[which]);
    bool refused = false;
    dos::Status existing = ui_.DiskOpGuard([&] { return dos::Open(bat_name_, dos::OpenMode::Read); }, texts::WorkingShort, &refused);
    if (refused) {
        ShowBatFileMessage();
        return false;
    }
    if (existing.Ok()) {
        dos::Close(existing.Value());
        char question[140];
        TextBuilder(question, sizeof question).Add(bat_name_).Add(" already exists.  Overwrite? Y/N");
        Answer overwrite = ui_.AskYesNo(question);
        ui_.ShowMessage(texts::WorkingShort);
        if (overwrite == Answer::No) return false;
    }
    if (!save.Create(bat_name_)) {
        ShowBatFileMessage();
        return false;
    }
    return true;
}

// One line in one DOS write; false when it was not written whole.
bool CopyJob::WriteBatLine(uint16_t handle, const char* command, const char* path, bool with_retry, bool& asked_no) {
    char line[LineRoom];
    TextBuilder b(line, sizeof line);
    b.Add(command);
    AddBatchText(b, path);
    if (command[0] == 'c') {
        char drive[2] = {settings_.Options.TargetDrive[0], 0};
        b.Add(' ');
        AddBatchText(b, drive);
        b.Add(':');
    }
    b.Add("\r\n");
    uint16_t size = uint16_t(b.Size());
    pc::WriteBlock(LineBuffer(), line, size);
    asked_no = false;
    auto write = [&] { return dos::Write(handle, LineBuffer(), size); };
    auto unguarded = [&] {
        ui_.BeginDiskOp();
        dos::Status s = write();
        ui_.EndDiskOp();
        return s;
    };
    dos::Status written = with_retry ? ui_.DiskOpGuard(write, texts::WorkingShort, &asked_no) : unguarded();
    return written.Ok() && written.Value() == size;
}

void CopyJob::CreateUsedBat() {
    WholeFileSave save(ui_, texts::WorkingShort, monitor_.MonitorPointer());
    if (!StartBatFile(0, save)) return;
    bool failed = false;
    for (int16_t i = 0; i <= list_.State().LastIndex && !failed; ++i) {
        DirEntry e;
        list_.ReadEntry(i, e);
        char path[EntryPathRoom];
        FormatEntryPath(e, path);
        bool asked_no;
        failed = !WriteBatLine(save.Handle(), "copy ", path, false, asked_no);
    }
    if (failed) save.Abandon();
    else failed = !save.Commit();
    if (failed) ShowBatFileMessage();
}

void CopyJob::CreateUnusedBat(UnusedMode mode) {
    if (mode == UnusedMode::Delete && DeletionRefused(true)) return;
    WholeFileSave save(ui_, texts::WorkingShort, monitor_.MonitorPointer());
    if (!StartBatFile(mode == UnusedMode::Copy ? 1 : 2, save)) return;
    char prefix[130], pattern[134];
    bool usable = MakeComparisonPrefix(prefix, sizeof prefix, texts::WorkingShort);
    TextBuilder(pattern, sizeof pattern).Add(prefix).Add("*.*");
    dos::Found found{};
    dos::Status search{dos::DosError::FileNotFound};
    if (usable) search = ui_.DiskOpGuard([&] { return dos::FindFirst(pattern, 0, found); }, texts::WorkingShort);
    if (!search.Ok()) {
        if (!save.Commit()) return ShowBatFileMessage();
        ui_.ShowMessage(texts::NothingFound);
        menus_.HoldMessage();
        return;
    }
    OwnBatFile own(save, bat_name_);
    bool error = false;
    for (;;) {
        char path[128];
        TextBuilder(path, sizeof path).Add(prefix).Add(found.Name);
        bool replaced = own.IsReplaced(path);
        if (own.ListAsFinal(found.Name, path)) TextBuilder(path, sizeof path).Add(prefix).Add(found.Name);
        SplitFoundName(found.Name);
        if (!replaced && !IsUsed(PathKey)) {
            bool asked_no = false;
            if (!WriteBatLine(save.Handle(), mode == UnusedMode::Copy ? "copy " : "del ", path, true, asked_no)) {
                error = true;
                break;
            }
        }
        bool refused = false;
        dos::Status next = ui_.DiskOpGuard([&] { return dos::FindNext(found); }, texts::WorkingShort, &refused);
        if (refused) {
            error = true;
            break;
        }
        if (!next.Ok()) break;
    }
    if (error) save.Abandon();
    else error = !save.Commit();
    if (error) ShowBatFileMessage();
}

}  // namespace ku::viewer
