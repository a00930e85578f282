#pragma once
// The directory list: the local copy of the monitor's directory shown one line per entry, 21
// lines at a time in a double frame, with its marks, its sort order and marking mode; and the
// commands that change the list as a whole (sort, invert, eliminate, clear, print). The only
// writer of the local copy's records once the attach has filled them, and of the monitor's table
// while it eliminates or clears.

#include <stdint.h>

#include "common/resident_layout.h"
#include "common/toolkit.h"
#include "viewer/menu_bar.h"
#include "viewer/monitor_link.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

// What the rest of the viewer reads. Invariant: ListTop is 0 or at most LastIndex - 20.
struct ListState {
    int16_t LastIndex = -1;
    int16_t ListTop = 0;
    int16_t ListBottom = -1;
    char MarkTable[resident::MaxCapacity] = {};
    uint16_t MarkedCount = 0;
    char SortKey = ' ';
};

class DirectoryList : private ListState {
public:
    DirectoryList(Toolkit& ui, const Settings& settings, MonitorLink& monitor, MenuBar& menus)
        : ui_(ui), settings_(settings), monitor_(monitor), menus_(menus) {}
    const ListState& State() const { return *this; }

    // A new list of `last_index` + 1 entries (the attach, a load), none of them marked.
    void Replace(int16_t last_index);
    void UseDiagnosticHeading() { program_heading_ = "  Int # "; }
    void ReadEntry(int16_t index, DirEntry& entry) const;
    void WriteEntry(int16_t index, const DirEntry& entry);
    // The copy command has handled a marked entry.
    void MarkCopied(int16_t index);
    // The list no longer stands in a sort order (a load).
    void ResetSortKey() { SortKey = ' '; }

    // The list (list_view.cpp).
    void FormatEntryLine(int16_t index);
    void DrawTitleLine();
    void DrawListPage(int16_t top);
    void ScrollListDown();
    void ScrollListUp();
    void RunClear();

    // Sorting (sorting.cpp).
    void SortDirectory(char key);
    void InvertDirectory();

    // Marking mode and elimination (marking.cpp).
    void MarkingMode();
    void EliminateMarkedEntries();

    // Printing (print_directory.cpp).
    void PrintDirectory();

private:
    void ClearMarks();
    void WriteEntryLine(int16_t index, uint8_t row);
    int CompareEntries(int16_t a, int16_t b, uint8_t start) const;
    void ExchangeEntries(int16_t a, int16_t b);
    void SwapUsageCountBytes();
    void ShowMarkingHeading();
    void MarkingKey();
    void MoveMarkDown();
    void PlaceMarkCursor(int16_t index, uint8_t row);

    Toolkit& ui_;
    const Settings& settings_;
    MonitorLink& monitor_;
    MenuBar& menus_;

    const char* program_heading_ = "ProgName";
    char line_[79] = {};
    // Marking mode: the current entry and its row, 3 to 23.
    int16_t mark_index_ = 0;
    uint8_t mark_row_ = 3;
};

}  // namespace ku::viewer
