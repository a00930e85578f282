#pragma once
// The text-mode toolkit of the interactive programs (the viewer and the installer): the cursor
// record and the current attribute, cells, lines and boxes in the PC's line-drawing characters,
// window scrolling, the message line with its Y/N question, the key reader with its queue of
// pre-typed keys, the Esc poll, the bracket around DOS file calls with its retry question, the
// pull-down save area, and the DOS screen saved at start and given back at the end. Writes text
// straight into video memory and uses the BIOS for the cursor and multi-line scrolls. One object
// per program run; owns nothing outside the program but the screen.

#include <stddef.h>
#include <stdint.h>

#include "common/critical_error.h"
#include "common/dos_api.h"
#include "program_interface/program_api.h"

namespace ku {

// An attribute for colour adapters and one for monochrome; MonoScreen picks.
struct ColourPair {
    uint8_t Colour;
    uint8_t Mono;
};

namespace colours {
constexpr ColourPair Cleared{0x07, 0x07};
constexpr ColourPair MenuText{0x30, 0x70};
constexpr ColourPair Hot{0x34, 0x7F};
constexpr ColourPair Title{0x79, 0x70};
constexpr ColourPair Frame{0x1F, 0x70};
constexpr ColourPair Attention{0x4F, 0x7F};
constexpr ColourPair Field{0x0A, 0x0F};
constexpr ColourPair ModeLabel{0x20, 0x7F};
constexpr ColourPair Heading{0x1A, 0x7F};
constexpr ColourPair EntryLine{0x1E, 0x70};
}  // namespace colours

// A rectangle of the screen; its border lies on these rows and columns.
struct Rect {
    uint8_t Top, Left, Bottom, Right;
};

enum class LineStyle : uint8_t { Single = 1, Double = 2 };
enum class ScrollDirection : uint8_t { Up = 6, Down = 7 };  // the BIOS function numbers
enum class Answer : uint16_t { Yes = 0, No = 1 };
enum class CursorShape : uint8_t { Hidden, Block, Underline };

constexpr uint8_t ScreenRows = 25;
constexpr uint8_t ScreenColumns = 80;
constexpr uint8_t MessageRow = 24;

// The DOS screen as the program found it.
struct SavedScreen {
    uint8_t Mode = 3;
    uint8_t Width = 80;
    uint8_t Height = 25;
    uint8_t Attribute = 0x07;
    uint8_t CursorRow = 0;
    uint8_t CursorCol = 0;
    uint16_t Cells = 0;  // cells saved, at most 4000
    uint8_t CursorStart = 6;
    uint8_t CursorEnd = 7;
    uint8_t Area[8000] = {};
};

class Toolkit {
public:
    // Start-up: the blank rows; the key queue empty.
    void Init();
    // Selects BIOS video mode `mode` unless it is the current one; direct output follows it.
    void SelectMode(uint8_t mode);
    uint8_t CurrentMode() const;

    // Attributes and the cursor record.
    void SetAttribute(uint8_t attribute) { attribute_ = uint8_t(attribute & 0x7F); }
    uint8_t Pick(ColourPair pair) const { return MonoScreen ? pair.Mono : pair.Colour; }
    void SetColour(ColourPair pair) { SetAttribute(Pick(pair)); }
    uint8_t Attribute() const { return attribute_; }
    void GotoRowCol(uint8_t row, uint8_t column);
    void SetCursorShape(CursorShape shape);

    // Cells at the cursor record, in the current attribute; the record does not move.
    void PutCell(uint8_t character);
    uint8_t GetCell() const;
    // Writes `text` from the cursor record on; the hardware cursor ends after it, the record
    // stays. WriteCount writes at most `count` characters of it.
    void WriteText(const char* text);
    void WriteCount(const char* text, uint16_t count);
    // Writes `count` copies of `character` from the cursor record on.
    void WriteRepeated(uint8_t character, uint16_t count);
    // The character and attribute of any cell.
    uint8_t CharAt(uint8_t row, uint8_t column) const;
    uint8_t AttributeAt(uint8_t row, uint8_t column) const;
    // The 80 cells (character, attribute) of a row, out of and back into video memory.
    void SaveRow(uint8_t row, uint8_t* cells) { SaveRows(cells, row, 1); }
    void RestoreRow(uint8_t row, const uint8_t* cells) { RestoreRows(cells, row, 1); }
    // Changes only the attribute of a cell (hot letters over drawn text).
    void PaintAt(uint8_t row, uint8_t column, uint8_t attribute);

    // Lines and boxes.
    void DrawHLine(LineStyle style, uint8_t row, uint8_t first, uint8_t last);
    void DrawVLine(LineStyle style, uint8_t first, uint8_t column, uint8_t last);
    void DrawDivider(LineStyle style, uint8_t row, uint8_t left, uint8_t right);
    void DrawBox(LineStyle style, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
    void ScrollWindow(ScrollDirection direction, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right);

    // The message line, row 24: the double line that is the list frame's bottom border.
    void RedrawMessageLine();
    void ShowMessage(const char* text);
    Answer AskYesNo(const char* question);

    // Keys. The queue holds up to 100 pre-typed keys, read before the keyboard.
    void ClearKeyQueue() { queue_count_ = queue_read_ = 0; }
    void QueueKey(uint8_t character, uint8_t scan);
    // The program's command-line arguments as pre-typed keys: "/" sets MonoScreen, "!" is
    // skipped, "@x" is Alt+x, "#" Enter, "+" the space bar, anything else its first character.
    void QueueArguments(const char* tail);
    void ReadKey();
    bool PollEscape();
    bool KeyIs(uint8_t character) const { return KeyChar == character && character != 0; }
    bool ScanIs(uint8_t scan) const { return KeyChar == 0 && KeyScan == scan; }

    // The bracket around one DOS file call; the retry question after a critical error.
    void BeginDiskOp();
    void EndDiskOp();
    // After a Yes, `before_retry` runs before the call is made again (a command puts its own
    // message back on the message line that the question wiped); `asked_no` tells the caller
    // that the failure stands by the user's No.
    template <class Call, class Retry>
    dos::Status DiskOpGuard(Call call, Retry before_retry, bool* asked_no = nullptr) {
        if (asked_no) *asked_no = false;
        for (;;) {
            BeginDiskOp();
            dos::Status status = call();
            EndDiskOp();
            if (status.Ok() || !critical.CritErrorFlag) return status;
            if (AskYesNo(critical.CritErrorMessage) == Answer::No) {
                if (asked_no) *asked_no = true;
                return status;
            }
            before_retry();
        }
    }
    template <class Call>
    dos::Status DiskOpGuard(Call call) {
        return DiskOpGuard(call, [] {});
    }
    // The same with `again` put back on the message line after a Yes.
    template <class Call>
    dos::Status DiskOpGuard(Call call, const char* again, bool* asked_no = nullptr) {
        return DiskOpGuard(call, [this, again] { ShowMessage(again); }, asked_no);
    }

    // The one pull-down save area: the rectangle with its border, then a single box inside it.
    void OpenPullDown(const Rect& rect);
    void ClosePullDown(const Rect& rect);

    // The start of an interactive program, in this order: the DOS screen taken, the critical-error
    // handler installed, the command line turned into pre-typed keys, the text mode selected
    // (monochrome on a mode-7 screen or with "/") and the screen cleared in 07h.
    void StartProgramScreen();

    // The whole DOS screen, taken before anything is drawn and given back at the end.
    void SaveDosScreen();
    void RestoreDosScreen();

    uint16_t MonoScreen = 0;
    uint16_t KeyChar = 0;
    uint16_t KeyScan = 0;
    uint16_t CursorRow = 0;
    uint16_t CursorCol = 0;
    CriticalErrorHandler critical;
    SavedScreen SavedDosScreen;

private:
    pc::FarPtr CellAt(uint8_t row, uint8_t column) const;
    void MoveHardwareCursor(uint8_t row, uint8_t column);
    void SaveRows(uint8_t* to, uint8_t first_row, uint8_t rows);
    void RestoreRows(const uint8_t* from, uint8_t first_row, uint8_t rows);

    uint8_t attribute_ = 0x07;
    uint16_t video_segment_ = 0xB800;
    uint8_t queue_[100][2] = {};
    uint16_t queue_count_ = 0;
    uint16_t queue_read_ = 0;
    uint8_t blank_rows_[2 * ScreenColumns * 2] = {};
    uint8_t disk_save_[2 * ScreenColumns * 2] = {};
    uint8_t pull_down_save_[24 * ScreenColumns * 2] = {};
};

}  // namespace ku
