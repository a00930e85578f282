// Marking mode, in which a cursor in the mark column walks the list and "*" marks and unmarks
// entries, and the elimination of the marked entries from both the local copy and the monitor's
// table.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/keys.h"
#include "viewer/directory_list.h"

namespace ku::viewer {

namespace {

constexpr uint8_t FirstListRow = 3;
constexpr uint8_t LastListRow = 23;
constexpr int16_t PageLines = 21;
constexpr uint8_t MarkColumn = 35;
constexpr uint8_t DoubleHorizontal = 0xCD;
constexpr const char* MarkingMessage = "Marking mode:  \"*\" to mark/unmark; ESC to end marking";

// The row of the last entry when the page shows the end of the list.
uint8_t LastEntryRow(int16_t last_index) {
    return last_index < PageLines ? uint8_t(FirstListRow + last_index) : LastListRow;
}

}  // namespace

void DirectoryList::ShowMarkingHeading() {
    ui_.SetColour(colours::Frame);
    ui_.GotoRowCol(2, MarkColumn);
    ui_.PutCell('*');
    ui_.ShowMessage(MarkingMessage);
}

void DirectoryList::PlaceMarkCursor(int16_t index, uint8_t row) {
    mark_index_ = index;
    mark_row_ = row;
    ui_.SetColour(colours::EntryLine);
    ui_.GotoRowCol(row, MarkColumn);
}

void DirectoryList::MoveMarkDown() {
    if (mark_index_ >= LastIndex) return;
    if (mark_row_ == LastListRow) {
        ScrollListDown();
        PlaceMarkCursor(int16_t(mark_index_ + 1), mark_row_);
    } else {
        PlaceMarkCursor(int16_t(mark_index_ + 1), uint8_t(mark_row_ + 1));
    }
}

void DirectoryList::MarkingMode() {
    if (LastIndex < 0) return;
    ShowMarkingHeading();
    PlaceMarkCursor(ListTop, FirstListRow);
    ui_.SetCursorShape(CursorShape::Block);
    for (;;) {
        ui_.ReadKey();
        if (ui_.KeyIs(key::Esc)) break;
        MarkingKey();
    }
    ui_.SetCursorShape(CursorShape::Hidden);
    ui_.SetColour(colours::Frame);
    ui_.GotoRowCol(2, MarkColumn);
    ui_.PutCell(DoubleHorizontal);
    ui_.RedrawMessageLine();
}

// One key of marking mode; the cursor always stays on a row that shows an entry.
void DirectoryList::MarkingKey() {
    if (ui_.KeyIs('*')) {
        char& mark = MarkTable[mark_index_];
        if (mark == '*') {
            mark = ' ';
            --MarkedCount;
        } else {
            mark = '*';
            ++MarkedCount;
        }
        ui_.SetColour(colours::EntryLine);
        ui_.GotoRowCol(mark_row_, MarkColumn);
        ui_.PutCell(uint8_t(mark));
        MoveMarkDown();
        return;
    }
    if (ui_.KeyIs(key::Enter) || ui_.KeyIs(key::Tab) || ui_.ScanIs(key::Down)) {
        MoveMarkDown();
        return;
    }
    if (ui_.KeyChar != 0) return;
    bool page_redrawn = false;
    switch (ui_.KeyScan) {
    case key::Up:
    case key::ShiftTab:
        if (mark_row_ > FirstListRow) {
            PlaceMarkCursor(int16_t(mark_index_ - 1), uint8_t(mark_row_ - 1));
        } else if (ListTop > 0) {
            ScrollListUp();
            PlaceMarkCursor(int16_t(mark_index_ - 1), mark_row_);
        }
        break;
    case key::Home: PlaceMarkCursor(ListTop, FirstListRow); break;
    case key::End: PlaceMarkCursor(ListBottom, uint8_t(FirstListRow + (ListBottom - ListTop))); break;
    case key::PgUp:
        if (ListTop == 0) {
            PlaceMarkCursor(0, FirstListRow);
        } else {
            ui_.SetCursorShape(CursorShape::Hidden);
            int16_t moved = 0;
            for (; moved < PageLines && ListTop > 0; ++moved) ScrollListUp();
            PlaceMarkCursor(int16_t(mark_index_ - moved), mark_row_);
            ui_.SetCursorShape(CursorShape::Block);
        }
        break;
    case key::PgDn:
        if (ListBottom >= LastIndex) {
            PlaceMarkCursor(LastIndex, LastEntryRow(LastIndex));
        } else {
            ui_.SetCursorShape(CursorShape::Hidden);
            int16_t moved = 0;
            for (; moved < PageLines && ListBottom < LastIndex; ++moved) ScrollListDown();
            PlaceMarkCursor(int16_t(mark_index_ + moved), mark_row_);
            ui_.SetCursorShape(CursorShape::Block);
        }
        break;
    case key::CtrlPgDn:
    case key::CtrlEnd:
        DrawListPage(LastIndex < PageLines ? 0 : int16_t(LastIndex - (PageLines - 1)));
        page_redrawn = true;
        PlaceMarkCursor(LastIndex, LastEntryRow(LastIndex));
        break;
    case key::CtrlHome:
    case key::CtrlPgUp:
        DrawListPage(0);
        page_redrawn = true;
        PlaceMarkCursor(0, FirstListRow);
        break;
    default: break;
    }
    if (page_redrawn) {
        // The redraw wrote the plain menu bar, the frame and the message line: the open Action
        // menu's name, the "*" heading and the message go back.
        menus_.DrawPlainMenuBar();
        ui_.SetColour(colours::Hot);
        ui_.GotoRowCol(0, 0);
        ui_.WriteText("Action");
        ui_.GotoRowCol(0, 55);
        ui_.WriteText("[Press ALT & letter]");
        ShowMarkingHeading();
        PlaceMarkCursor(mark_index_, mark_row_);
    }
}

void DirectoryList::EliminateMarkedEntries() {
    if (LastIndex < 0 || MarkedCount == 0) return;
    uint16_t capacity = monitor_.State().LocalHeader.Capacity;
    dos::Status block = dos::Allocate(resident::TableParagraphs(capacity));
    if (!block.Ok()) {
        ui_.ShowMessage("Not enough memory to eliminate directory entries");
        menus_.HoldMessage();
        return;
    }
    uint16_t work = block.Value();
    if (ui_.AskYesNo("Overwrite - Are you sure?  Y/N") == Answer::No) {
        dos::Free(work);
        return;
    }
    ui_.ShowMessage("Working....");

    // The entries that stay, in list order; those marked "#" by the copy command stay too.
    DirEntry entry;
    uint16_t n = 0;
    for (int16_t i = 0; i <= LastIndex; ++i) {
        if (MarkTable[i] == '*') continue;
        ReadEntry(i, entry);
        pc::WriteBlock(pc::FarPtr(work, uint16_t(n * resident::EntryBytes)), &entry, sizeof entry);
        ++n;
    }

    if (monitor_.MonitorBusy()) {
        dos::Free(work);
        ui_.ShowMessage("In-memory directory in use; try later");
        menus_.HoldMessage();
        return;
    }
    // The monitor records nothing while the lock is up, so the table and its count change as one.
    monitor_.LockTable(true);
    for (uint16_t i = 0; i < n; ++i) {
        pc::ReadBlock(pc::FarPtr(work, uint16_t(i * resident::EntryBytes)), &entry, sizeof entry);
        pc::WriteBlock(monitor_.TableEntry(i), &entry, sizeof entry);
        WriteEntry(int16_t(i), entry);
    }
    monitor_.SetEntryCount(n);
    LastIndex = int16_t(n - 1);
    monitor_.LockTable(false);

    ClearMarks();
    menus_.ClosePullDown(MenuId::Action);
    DrawListPage(0);
    dos::Free(work);
}

}  // namespace ku::viewer
