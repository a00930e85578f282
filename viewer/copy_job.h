#pragma once
// The copy job: files copied to the diskette one at a time with their progress lines in the list
// window (the marked entries' files, the unused files of the comparison directory), unused files
// deleted, and the three BAT files that do the same later from the DOS prompt. Owns the paths and
// the lookup key of the file in hand; reads the list and the settings, and marks through the list.

#include <stdint.h>

#include "common/resident_layout.h"
#include "common/toolkit.h"
#include "common/whole_file_save.h"
#include "viewer/directory_list.h"
#include "viewer/menu_bar.h"
#include "viewer/monitor_link.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

// What CopyOneFile tells its caller.
enum class CopyResult : uint16_t { CopyDone = 0, CopyFailed = 1, CopyStopped = 2, CopyRetry = 3 };

// The lines the copy and delete commands write into the list window, one per file.
enum class ProgressKind : uint8_t { CopyStart, DeleteStart, Copied, NotCopied, Deleted, NotDeleted, CannotOpen };

enum class UnusedMode : uint8_t { Copy, Delete };

class CopyJob {
public:
    CopyJob(Toolkit& ui, const Settings& settings, const MonitorLink& monitor, DirectoryList& list, MenuBar& menus)
        : ui_(ui), settings_(settings), monitor_(monitor), list_(list), menus_(menus) {}

    // Copying marked files (copy_marked.cpp).
    void CopyMarkedFiles();
    // Unused files (unused_files.cpp).
    void ProcessUnusedFiles(UnusedMode mode);
    // BAT files (bat_files.cpp).
    void CreateUsedBat();
    void CreateUnusedBat(UnusedMode mode);

private:
    // The copy engine (copy_engine.cpp).
    CopyResult CopyOneFile(uint16_t n);
    void ProgressLine(uint16_t n, ProgressKind kind);
    void ClearListForProgress();
    void ShowWorking();
    void EndWithKey(const char* message, int16_t top);
    CopyResult FailCopy(uint16_t n, uint16_t source, uint16_t target);
    void MakeTargetPath(const char* name, uint16_t name_room, const char* extension, uint16_t extension_room);

    // The lookup of unused files (unused_files.cpp).
    bool FindEntryByPath(int16_t k, const EntryKey& key) const;
    bool IsUsed(const EntryKey& key) const;
    bool MakeKeyBase(const char* dir);
    void MakeDirectoryPrefix(char* out, uint16_t room) const;
    bool MakeComparisonPrefix(char* prefix, uint16_t room, const char* working);
    bool DirectoryFull() const;
    bool DeletionRefused(bool bat_file);
    void SplitFoundName(const char* name);

    // BAT files (bat_files.cpp).
    bool StartBatFile(uint8_t which, WholeFileSave& save);
    bool WriteBatLine(uint16_t handle, const char* command, const char* path, bool with_retry, bool& asked_no);
    void ShowBatFileMessage();

    Toolkit& ui_;
    const Settings& settings_;
    const MonitorLink& monitor_;
    DirectoryList& list_;
    MenuBar& menus_;

    char SourcePath[128] = {};
    char TargetPath[20] = {};
    EntryKey PathKey{};
    char bat_name_[96] = {};
};

}  // namespace ku::viewer
