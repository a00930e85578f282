// The saved directory KuDir.SAV in the start directory: the local copy written as one text record
// per entry, and read back into both the local copy and the monitor's table.
#include "common/bytes.h"
#include "common/text.h"
#include "common/dos_api.h"
#include "common/whole_file_save.h"
#include "viewer/saved_record.h"
#include "viewer/saved_directory.h"
#include "viewer/viewer_transfer_area.h"

namespace ku::viewer {

namespace {

constexpr const char* SavedName = "KuDir.SAV";
constexpr const char* Working = "Working....";
constexpr uint16_t MessageWidth = 78;
constexpr uint16_t MessageHead = 45;
constexpr uint16_t MessageTail = 28;

}  // namespace

// "Cannot open file - " and the name; a text wider than the message line keeps its first 45 and
// its last 28 characters around " ... ".
void SavedDirectory::ShowFileMessage(const char* file_name) {
    char text[128];
    constexpr char Lead[] = "Cannot open file - ";
    uint16_t n = sizeof Lead - 1;
    CopyBytes(text, Lead, n);
    uint16_t name_length = uint16_t(TextLength(file_name, sizeof text - n - 1));
    CopyBytes(text + n, file_name, name_length);
    n = uint16_t(n + name_length);
    text[n] = 0;
    if (n > MessageWidth) {
        char shortened[MessageWidth + 1];
        CopyBytes(shortened, text, MessageHead);
        CopyBytes(shortened + MessageHead, " ... ", 5);
        CopyBytes(shortened + MessageHead + 5, text + n - MessageTail, MessageTail);
        shortened[MessageWidth] = 0;
        ui_.ShowMessage(shortened);
    } else {
        ui_.ShowMessage(text);
    }
}

void SavedDirectory::SaveDirectory() {
    char name[sizeof Settings::StartDirectory + 13];
    context_.BuildFileName(name, SavedName);
    WholeFileSave save(ui_, Working, monitor_.MonitorPointer());
    bool failed = !save.Create(name);
    if (!failed) {
        char record[SavedRecordRoom];
        DirEntry entry;
        for (int16_t i = 0; i <= list_.State().LastIndex; ++i) {
            list_.ReadEntry(i, entry);
            uint16_t length = FormatSavedRecord(entry, uint16_t(i + 1), VersionText, record);
            dos::Status wrote = ui_.DiskOpGuard([&] { return dos::WriteHandle(save.Handle(), record, length); }, Working);
            if (!wrote.Ok() || wrote.Value() != length) {
                failed = true;
                break;
            }
        }
        if (failed) save.Abandon();
        else failed = !save.Commit();
    }
    if (failed) {
        ShowFileMessage(name);
        menus_.HoldCommandMessage();
    }
}

void SavedDirectory::LoadDirectory() {
    char name[sizeof Settings::StartDirectory + 13];
    context_.BuildFileName(name, SavedName);
    reader_.Reset(dos::At(area::LineBuffer));
    dos::Status opened =
        ui_.DiskOpGuard([&] { return dos::Open(name, dos::OpenMode::Read); }, [this] { ui_.ShowMessage(Working); });
    if (!opened.Ok()) {
        ShowFileMessage(name);
        menus_.HoldCommandMessage();
        return;
    }
    uint16_t handle = opened.Value();
    if (monitor_.MonitorBusy()) {
        ui_.DiskOpGuard([&] { return dos::Close(handle); });
        ui_.ShowMessage("In-memory directory in use; try later");
        menus_.HoldCommandMessage();
        return;
    }

    // From here to the new count the monitor records nothing: what the load's own reads cause is
    // not recorded, and the table never stands half replaced in front of a recording.
    monitor_.LockTable(true);
    // The line, one character more to tell a line too long, and NULs after it up to the longest
    // record, so every column parsed is defined.
    char line[SavedRecordLongest + 2];
    constexpr uint16_t Longest = SavedRecordLongest + 1;

    // The whole file is checked before anything is replaced: a file that is not a saved
    // directory (another file under the name, a damaged one) leaves the list and the monitor's
    // table as they were.
    uint32_t lines = 0;
    while (reader_.ReadLine(handle, line, Longest, Working)) {
        ++lines;
        if (!IsSavedRecord(line, reader_.Length())) {
            monitor_.LockTable(false);
            ui_.DiskOpGuard([&] { return dos::Close(handle); });
            char message[80];
            TextBuilder(message, sizeof message).Add(SavedName).Add(" line ").Number(lines).Add(" is not a record; nothing loaded");
            ui_.ShowMessage(message);
            menus_.HoldCommandMessage();
            return;
        }
    }
    reader_.Reset(dos::At(area::LineBuffer));
    if (!ui_.DiskOpGuard([&] { return dos::Seek(handle, dos::SeekFrom::Start, 0); }, Working).Ok()) {
        monitor_.LockTable(false);
        ui_.DiskOpGuard([&] { return dos::Close(handle); });
        ShowFileMessage(name);
        menus_.HoldCommandMessage();
        return;
    }

    // The lines checked, and no more: a read that failed the first time may not fail again.
    uint16_t capacity = monitor_.State().LocalHeader.Capacity;
    uint16_t n = 0;
    DirEntry entry;
    while (n < lines && n < capacity) {
        FillBytes(line, 0, sizeof line);
        if (!reader_.ReadLine(handle, line, Longest, Working)) break;
        ParseSavedRecord(line, entry);
        list_.WriteEntry(int16_t(n), entry);
        ++n;
    }
    if (n == capacity && lines > capacity) {
        // The rest of the file stays unread.
        ui_.ShowMessage("Done; however, one or more saved entries at the end could not be loaded");
        menus_.HoldMessage();
    }
    for (uint16_t i = 0; i < n; ++i) {
        list_.ReadEntry(int16_t(i), entry);
        pc::WriteBlock(monitor_.TableEntry(i), &entry, sizeof entry);
    }
    monitor_.SetEntryCount(n);
    monitor_.LockTable(false);
    ui_.DiskOpGuard([&] { return dos::Close(handle); });

    list_.Replace(int16_t(n - 1));
}

void SavedDirectory::RunSave() {
    ui_.ShowMessage(Working);
    menus_.StartCommand();
    SaveDirectory();
}

void SavedDirectory::RunLoad() {
    if (ui_.AskYesNo("Overwrite - Are you sure?  Y/N") == Answer::No || !monitor_.State().MonitorUsable) return;
    ui_.ShowMessage(Working);
    menus_.StartCommand();
    LoadDirectory();
    if (menus_.CommandMessageShown()) return;
    menus_.ClosePullDown(MenuId::Action);
    list_.DrawListPage(0);
    list_.ResetSortKey();
}

}  // namespace ku::viewer
