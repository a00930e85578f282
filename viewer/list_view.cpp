// The directory list: one line per entry of the local copy in a double frame, 21 lines at a time,
// moved by one line without redrawing the page; and the Clear command, which empties the list and
// the monitor's table.
#include "common/bytes.h"
#include "common/text.h"
#include "viewer/directory_list.h"

namespace ku::viewer {

namespace {

constexpr uint8_t FirstListRow = 3;
constexpr uint8_t LastListRow = 23;
constexpr int16_t PageLines = 21;
constexpr uint16_t LineWidth = 78;
constexpr uint16_t MarkPosition = 34;
constexpr uint16_t PathPosition = 35;
constexpr uint16_t DirectoryShownWhole = 29;
constexpr uint16_t DirectoryEnds = 12;

struct Heading {
    uint8_t Column;
    const char* Text;
};
constexpr Heading Headings[] = {{2, "#"}, {5, "RWEO"}, {10, "Uses"}, {24, "Last Access"}, {36, "File Name"}};
constexpr uint8_t ProgramHeadingColumn = 15;

// The characters of a fixed field up to its first NUL or blank.
uint16_t AppendWord(char* out, uint16_t at, const char* field, uint16_t width) {
    for (uint16_t i = 0; i < width && field[i] != 0 && field[i] != ' '; ++i) out[at++] = field[i];
    return at;
}

constexpr const char* OverwriteQuestion = "Overwrite - Are you sure?  Y/N";

}  // namespace

void DirectoryList::Replace(int16_t last_index) {
    LastIndex = last_index;
    ClearMarks();
}

void DirectoryList::ClearMarks() {
    FillBytes(MarkTable, ' ', sizeof MarkTable);
    MarkedCount = 0;
}

void DirectoryList::ReadEntry(int16_t index, DirEntry& entry) const {
    pc::ReadBlock(monitor_.LocalEntry(index), &entry, sizeof entry);
}

void DirectoryList::WriteEntry(int16_t index, const DirEntry& entry) {
    pc::WriteBlock(monitor_.LocalEntry(index), &entry, sizeof entry);
}

void DirectoryList::MarkCopied(int16_t index) {
    MarkTable[index] = '#';
    --MarkedCount;
}

void DirectoryList::FormatEntryLine(int16_t index) {
    DirEntry e;
    ReadEntry(index, e);
    char* l = line_;
    FillBytes(l, ' ', PathPosition);
    PutNumber(l, 3, uint16_t(index + 1));
    constexpr char Kinds[4] = {'R', 'W', 'E', 'O'};
    for (uint8_t bit = 0; bit < 4; ++bit)
        if (e.AccessFlags & (1 << bit)) l[4 + bit] = Kinds[bit];
    // A count above 9999 cannot come from the monitor; shown as 9999, it keeps the columns.
    uint16_t uses = e.UsageCount;
    PutNumber(l + 9, 4, uses > 9999 ? 9999 : uses);
    for (uint16_t i = 0; i < 8; ++i) l[14 + i] = e.ProgramName[i] == 0 ? ' ' : e.ProgramName[i];

    // Dates in the form the options choose; any other choice shows the first form, so the date
    // stays five places wide.
    char* date = l + 23;
    switch (settings_.Options.DateFormat[0]) {
    case '2': PutTwoDigits(date, e.AccessDay), date[2] = '/', PutTwoDigits(date + 3, e.AccessMonth); break;
    case '3': PutTwoDigits(date, e.AccessDay), date[2] = '.', PutTwoDigits(date + 3, e.AccessMonth); break;
    case '4': PutTwoDigits(date, e.AccessDay), date[2] = ' ', PutTwoDigits(date + 3, e.AccessMonth); break;
    default: PutTwoDigits(date, e.AccessMonth), date[2] = '/', PutTwoDigits(date + 3, e.AccessDay); break;
    }
    PutTwoDigits(l + 29, e.AccessHour);
    l[31] = ':';
    PutTwoDigits(l + 32, e.AccessMinute);

    uint16_t n = PathPosition;
    if (e.Drive != 0) l[n++] = e.Drive;
    l[n++] = ':';
    uint16_t dir_length = TextLength(e.Directory, sizeof e.Directory);
    if (dir_length > DirectoryShownWhole) {
        CopyBytes(l + n, e.Directory, DirectoryEnds);
        CopyBytes(l + n + DirectoryEnds, " ... ", 5);
        CopyBytes(l + n + DirectoryEnds + 5, e.Directory + dir_length - DirectoryEnds, DirectoryEnds);
        n = uint16_t(n + DirectoryShownWhole);
    } else {
        CopyBytes(l + n, e.Directory, dir_length);
        n = uint16_t(n + dir_length);
    }
    n = AppendWord(l, n, e.FileName, sizeof e.FileName);
    if (e.Extension[0] != 0) {
        l[n++] = '.';
        n = AppendWord(l, n, e.Extension, sizeof e.Extension);
    }
    static_assert(sizeof line_ > LineWidth);
    l[n] = 0;
}

void DirectoryList::WriteEntryLine(int16_t index, uint8_t row) {
    FormatEntryLine(index);
    line_[MarkPosition] = MarkTable[index];
    ui_.SetColour(colours::EntryLine);
    ui_.GotoRowCol(row, 1);
    ui_.WriteText(line_);
}

void DirectoryList::DrawTitleLine() {
    ui_.SetColour(colours::Title);
    ui_.GotoRowCol(1, 0);
    ui_.WriteText(settings_.Title);
}

void DirectoryList::DrawListPage(int16_t top) {
    menus_.DrawMenuBar();
    DrawTitleLine();
    ui_.SetColour(colours::Frame);
    if (!menus_.MessageHeld()) {
        ui_.DrawBox(LineStyle::Double, 2, 0, MessageRow, ScreenColumns - 1);
    } else {
        // A message stands on the bottom border: the rest of the frame is drawn anew, so that no
        // line of what covered the list stays between the entries, and the bottom row is kept.
        uint8_t message[ScreenColumns * 2];
        ui_.SaveRow(MessageRow, message);
        ui_.DrawBox(LineStyle::Double, 2, 0, MessageRow, ScreenColumns - 1);
        ui_.RestoreRow(MessageRow, message);
    }
    ui_.SetColour(colours::Heading);
    for (const Heading& h : Headings) {
        ui_.GotoRowCol(2, h.Column);
        ui_.WriteText(h.Text);
    }
    ui_.GotoRowCol(2, ProgramHeadingColumn);
    ui_.WriteText(program_heading_);

    // Invariant: ListTop is 0 or at most LastIndex - 20.
    if (top > LastIndex - (PageLines - 1)) top = LastIndex >= PageLines ? int16_t(LastIndex - (PageLines - 1)) : 0;
    if (top < 0) top = 0;
    int16_t n = LastIndex < 0 ? 0 : int16_t((LastIndex < PageLines - 1 ? LastIndex : PageLines - 1) + 1);
    ListTop = top;
    ListBottom = int16_t(top + n - 1);
    for (int16_t k = 0; k < n; ++k) WriteEntryLine(int16_t(top + k), uint8_t(FirstListRow + k));
}

void DirectoryList::ScrollListDown() {
    if (LastIndex < 0 || ListBottom >= LastIndex) return;
    ui_.SetColour(colours::EntryLine);
    ui_.ScrollWindow(ScrollDirection::Up, 1, FirstListRow, 1, LastListRow, LineWidth);
    ++ListTop;
    ++ListBottom;
    WriteEntryLine(ListBottom, LastListRow);
}

void DirectoryList::ScrollListUp() {
    if (LastIndex < 0 || ListTop <= 0) return;
    ui_.SetColour(colours::EntryLine);
    ui_.ScrollWindow(ScrollDirection::Down, 1, FirstListRow, 1, LastListRow, LineWidth);
    --ListTop;
    --ListBottom;
    WriteEntryLine(ListTop, FirstListRow);
}

void DirectoryList::RunClear() {
    menus_.StartCommand();
    if (ui_.AskYesNo(OverwriteQuestion) == Answer::No || !monitor_.State().MonitorUsable) return;
    if (!monitor_.ClearTable()) {
        ui_.ShowMessage("In-memory directory in use; try later");
        menus_.HoldCommandMessage();
        return;
    }
    Replace(-1);
    menus_.ClosePullDown(MenuId::Action);
    DrawListPage(0);
    SortKey = ' ';
}

}  // namespace ku::viewer
