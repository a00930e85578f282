#pragma once
// KuDir, the viewer: one object per run whose members are the viewer's global records, grouped by
// the file that owns them. Main is the start-up; the main loop reads one key per turn and sends it
// to the list, a menu or the quit question. Reads and writes the monitor's memory only through
// the far pointer of the multiplex probe; every other effect goes through DOS and the BIOS.

#include <stddef.h>
#include <stdint.h>

#include "common/help_viewer.h"
#include "common/line_reader.h"
#include "common/form_field.h"
#include "common/resident_layout.h"
#include "common/toolkit.h"
#include "common/whole_file_save.h"
#include "program_interface/program_api.h"
#include "viewer/viewer_transfer_area.h"

namespace ku::viewer {

constexpr char VersionText[6] = {' ', '1', '.', '0', '2', 0};

// The data area: the viewer's own copy of the monitor's header, whose Signature the probe
// passes in DS:SI.
namespace data_area {
constexpr uint16_t LocalHeader = 0x0000;
constexpr uint16_t CopyBuffer = 0x0080;  // 2048 bytes: the blocks of a copy, the lines of a BAT file
constexpr uint16_t CopyBufferBytes = 2048;
constexpr uint16_t Bytes = CopyBuffer + CopyBufferBytes;
}  // namespace data_area
static_assert(sizeof(ResidentHeader) <= data_area::Bytes);

// The memory the viewer's image asks for: its code, the transfer area of its DOS calls, the data
// area, and the records and stack of a program of its size.
constexpr pc::ProgramLayout ViewerLayout{0xB000, area::Bytes, 0x3000, 0x1000};

// Menu identifiers: the index into the pull-down rectangles and the help context.
enum class MenuId : uint8_t { Action = 0, Format = 1, Options = 2, HelpWindow = 3, List = 4 };

enum class Navigation : uint16_t { None = 0, Left = 1, Right = 2 };

// The settings of the Options form.
// What CopyOneFile tells its caller.
enum class CopyResult : uint16_t { CopyDone = 0, CopyFailed = 1, CopyStopped = 2, CopyRetry = 3 };

// The lines the copy and delete commands write into the list window, one per file.
enum class ProgressKind : uint8_t { CopyStart, DeleteStart, Copied, NotCopied, Deleted, NotDeleted, CannotOpen };

enum class UnusedMode : uint8_t { Copy, Delete };

struct ViewerOptions {
    char ComparisonDir[80];
    char TargetDrive[2];
    char ExclusionList[resident::ExclusionSlots][resident::ExclusionSlotBytes];
    char BatNames[3][13];
    char DateFormat[2];
};

// One field of the Options form: row, first and last column.
using OptionField = FormField;

class Viewer : public pc::Program, private HelpCaller {
public:
    uint8_t Main() override;

private:
    // Start-up and exit (viewer_startup.cpp).
    void MakeVersionTexts();
    void InitState();
    void ReadStartDirectory();
    void DefaultOptions();
    [[noreturn]] void ExitViewer();

    // The monitor (attach.cpp).
    void AttachMonitor();
    void ClearDirectory();
    uint16_t MonitorWord(size_t offset) const { return pc::Read16(MonitorHeader + uint16_t(offset)); }
    void SetMonitorWord(size_t offset, uint16_t value) { pc::Write16(MonitorHeader + uint16_t(offset), value); }
    // The monitor's header for a save's lock, or none when the monitor is not usable.
    pc::FarPtr MonitorPointer() const { return MonitorUsable ? MonitorHeader : pc::FarPtr(); }

    // The list (list_view.cpp).
    void FormatEntryLine(int16_t index);
    void WriteEntryLine(int16_t index, uint8_t row);
    void DrawTitleLine();
    void DrawListPage(int16_t top);
    void ScrollListDown();
    void ScrollListUp();
    void ToggleCountDisplay();

    // The main loop (main_loop.cpp).
    void MainLoop();
    void FirstPassReport();
    void HandleKey();
    void DispatchMainKey();
    void HandOver(uint8_t character, uint8_t scan);
    void DrawMenuBar();
    void DrawPlainMenuBar();
    void ShowMonitorStatus();
    Answer ExitMenu(const char* question);
    void MenuSelectionMode();
    void OpenPullDown(MenuId menu);
    void ClosePullDown(MenuId menu);

    // The Action menu (action_menu.cpp).
    void ActionMenu();
    void DrawActionMenu();
    void RunClear();
    void CloseBefore();

    // The Format menu (format_menu.cpp).
    void FormatMenu();
    void DrawFormatMenu();

    // The Options form (options_menu.cpp).
    void OptionsMenu();
    void DrawOptionsMenu();
    void ReadBackOptions();
    bool EditKey();
    void NextField(int8_t step);
    void LeaveOptions(uint8_t scan);
    const OptionField& Field() const;

    // The copy engine (copy_engine.cpp).
    CopyResult CopyOneFile(uint16_t n);
    void ProgressLine(uint16_t n, ProgressKind kind);
    void ClearListForProgress();
    void ShowWorking();
    void EndWithKey(const char* message, int16_t top);
    CopyResult FailCopy(uint16_t n, uint16_t source, uint16_t target);

    // Copying marked files (copy_marked.cpp).
    void CopyMarkedFiles();
    void MakeTargetPath(const char* name, uint16_t name_room, const char* extension, uint16_t extension_room);

    // Unused files (unused_files.cpp).
    void ProcessUnusedFiles(UnusedMode mode);
    bool FindEntryByPath(int16_t k, const EntryKey& key) const;
    bool IsUsed(const EntryKey& key) const;
    bool MakeKeyBase(const char* dir);
    void MakeDirectoryPrefix(char* out, uint16_t room) const;
    bool MakeComparisonPrefix(char* prefix, uint16_t room, const char* working);
    bool DirectoryFull() const;
    bool DeletionRefused(bool bat_file);
    void SplitFoundName(const char* name);

    // BAT files (bat_files.cpp).
    void CreateUsedBat();
    void CreateUnusedBat(UnusedMode mode);
    bool StartBatFile(uint8_t which, WholeFileSave& save);
    bool WriteBatLine(uint16_t handle, const char* command, const char* path, bool with_retry, bool& asked_no);
    void ShowBatFileMessage();

    // Sorting (sorting.cpp).
    void SortDirectory(char key);
    void InvertDirectory();
    void ExchangeEntries(int16_t a, int16_t b);
    void SwapUsageCountBytes();

    // Marking mode and elimination (marking.cpp).
    void MarkingMode();
    void MarkingKey();
    void ShowMarkingHeading();
    void MoveMarkDown();
    void PlaceMarkCursor(int16_t index, uint8_t row);
    void EliminateMarkedEntries();

    // The saved directory (saved_directory.cpp).
    void SaveDirectory();
    void LoadDirectory();
    void BuildFileName(char* out, const char* name) const;
    void ShowFileMessage(const char* file_name);
    void RunSave();
    void RunLoad();

    // The configuration file (config_file.cpp).
    void ReadConfig();
    void WriteConfig();

    // The exclusion list exchange (exclusion_exchange.cpp).
    void SendExclusions();
    void FetchExclusions();
    void RunSend();

    // Printing and help (print_directory.cpp, help_calls.cpp).
    void PrintDirectory();
    void PrintManual();
    Navigation RunHelp(MenuId context);
    void DrawHelpBar(HelpBar bar) override;
    void ShowStatusAfterHelpCheck() override;

    Toolkit ui_;

    // Start-up (viewer_startup.cpp).
    char title_[81] = {};
    char version_message_[64] = {};
    uint16_t MonitorUsable = 1;
    uint16_t MonitorLoaded = 1;
    uint16_t MonitorVersionOK = 1;
    uint16_t DirectoryMemoryOK = 1;
    uint16_t LocalCopyAllocated = 0;
    uint8_t StartDrive = 0;
    char StartDirectory[80] = {};
    ViewerOptions options_{};

    // Attach and the local copy (attach.cpp).
    ResidentHeader LocalHeader{};
    pc::FarPtr MonitorHeader;
    uint16_t local_segment_ = 0;
    uint16_t MessageShown = 0;

    // The list (list_view.cpp).
    int16_t LastIndex = -1;
    int16_t ListTop = 0;
    int16_t ListBottom = -1;
    char MarkTable[resident::MaxCapacity] = {};
    uint16_t MarkedCount = 0;
    char SortKey = ' ';
    const char* program_heading_ = "ProgName";
    char line_[79] = {};

    // The main loop (main_loop.cpp).
    uint16_t FirstPass = 1;
    uint16_t KeepMessage = 0;
    uint16_t PullDownClosed = 0;
    Navigation MenuNavigation = Navigation::None;
    bool handed_over_ = false;

    // Copying and deleting (copy_engine.cpp, copy_marked.cpp, unused_files.cpp, bat_files.cpp).
    char SourcePath[128] = {};
    char TargetPath[20] = {};
    EntryKey PathKey{};
    bool path_key_usable_ = true;
    char bat_name_[96] = {};

    // The Options form (options_menu.cpp).
    uint8_t CurrentField = 0;
    bool InsertMode = true;
    bool leaving_options_ = false;
    char date_on_open_ = '1';
    uint8_t form_row_ = 3;
    uint8_t form_col_ = 23;

    // The one line reader of every text file the viewer reads, its buffer at area::LineBuffer
    // (config_file.cpp, saved_directory.cpp, print_directory.cpp, the help).
    LineReader reader_{ui_};

    // Marking mode (marking.cpp): the current entry and its row, 3 to 23.
    int16_t mark_index_ = 0;
    uint8_t mark_row_ = 3;

    // Printing and help (print_directory.cpp, help_calls.cpp).
    HelpFile help_;
    char help_version_message_[64] = {};
};

}  // namespace ku::viewer
