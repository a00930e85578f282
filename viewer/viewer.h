#pragma once
// KuDir, the viewer: one object per run whose members are the viewer's global records, grouped by
// the file that owns them. Main is the start-up; the main loop reads one key per turn and sends it
// to the list, a menu or the quit question. Reads and writes the monitor's memory only through
// the far pointer of the multiplex probe; every other effect goes through DOS and the BIOS.

#include <stddef.h>
#include <stdint.h>

#include "common/line_reader.h"
#include "common/resident_layout.h"
#include "common/toolkit.h"
#include "platform/program_api.h"
#include "viewer/transfer_area.h"

namespace ku::viewer {

constexpr char VersionText[6] = {' ', '1', '.', '0', '2', 0};

// The data area: the viewer's own copy of the monitor's header, whose Signature the probe
// passes in DS:SI.
namespace data_area {
constexpr uint16_t LocalHeader = 0x0000;
constexpr uint16_t Bytes = 0x0080;
}  // namespace data_area
static_assert(sizeof(ResidentHeader) <= data_area::Bytes);

// The memory the viewer's image asks for: its code, the transfer area of its DOS calls, the data
// area, and the records and stack of a program of its size.
constexpr pc::ProgramLayout ViewerLayout{0xB000, area::Bytes, 0x3000, 0x1000};

// Menu identifiers: the index into the pull-down rectangles and the help context.
enum class MenuId : uint8_t { Action = 0, Format = 1, Options = 2, HelpWindow = 3, List = 4 };

enum class Navigation : uint16_t { None = 0, Left = 1, Right = 2 };

// The settings of the Options form.
struct ViewerOptions {
    char ComparisonDir[80];
    char TargetDrive[2];
    char ExclusionList[resident::ExclusionSlots][resident::ExclusionSlotBytes];
    char BatNames[3][13];
    char DateFormat[2];
};

// One field of the Options form: row, first and last column.
struct OptionField {
    uint8_t Row, First, Last;
};

class Viewer : public pc::Program {
public:
    uint8_t Main() override;

private:
    // Start-up and exit (startup.cpp).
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

    // The Format menu (format_menu.cpp).
    void FormatMenu();
    void DrawFormatMenu();

    // The Options form (options_menu.cpp).
    void OptionsMenu();
    void DrawOptionsMenu();
    void ReadBackOptions();
    bool EditKey();
    void NextField(int8_t step);
    void TypeCharacter(uint8_t character);
    void DeleteAtCursor();
    void LeaveOptions(uint8_t scan);
    const OptionField& Field() const;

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

    Toolkit ui_;

    // Start-up (startup.cpp).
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

    // The Options form (options_menu.cpp).
    uint8_t CurrentField = 0;
    uint16_t InsertMode = 1;
    bool leaving_options_ = false;
    char date_on_open_ = '1';
    uint8_t form_row_ = 3;
    uint8_t form_col_ = 23;

    // The line reader of the text files (config_file.cpp, saved_directory.cpp).
    LineReader reader_{ui_};

    // Marking mode (marking.cpp): the current entry and its row, 3 to 23.
    int16_t mark_index_ = 0;
    uint8_t mark_row_ = 3;
};

}  // namespace ku::viewer
