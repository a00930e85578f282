#pragma once
// EDIT, the full-screen text editor of the demo disk, in the manner of DOS 5's: one object per
// run whose members are the editor's records. The text lives in a DOS block (TextBuffer), the
// clipboard in another; the screen is drawn through the toolkit of common/, the files are read
// and written through DOS calls inside the toolkit's disk bracket, so the critical-error handler
// asks and a resident monitor sees every open. Each member function lives in the file of its
// piece: start-up and exit, the view, the keys, the menus, the files, the clipboard, the search
// and the prompt box.

#include <stdint.h>

#include "common/dos_api.h"
#include "common/toolkit.h"
#include "editor/text_buffer.h"
#include "program_interface/program_api.h"

namespace ku::editor {

// The editor's own places in its transfer area, after those of the DOS calls.
namespace area {
constexpr uint16_t Chunk = dos::area::CallBytes;  // a piece of the file on its way to DOS
constexpr uint16_t ChunkBytes = 0x200;
constexpr uint16_t Bytes = Chunk + ChunkBytes;
}  // namespace area

constexpr pc::ProgramLayout EditorLayout{0x8000, area::Bytes, 0x0400, 0x1000};

// The screen: the menu bar, the frame with the file's name in its top border, the text inside
// it, and the status line.
namespace place {
constexpr uint8_t MenuRow = 0;
constexpr uint8_t FrameTop = 1;
constexpr uint8_t FirstTextRow = 2;
constexpr uint8_t TextRows = 21;
constexpr uint8_t FrameBottom = FirstTextRow + TextRows;
constexpr uint8_t StatusRow = 24;
constexpr uint8_t FirstTextColumn = 1;
constexpr uint8_t TextColumns = 78;
}  // namespace place

namespace colours {
constexpr ColourPair Text{0x17, 0x07};
constexpr ColourPair Selected{0x71, 0x70};
constexpr ColourPair Status{0x30, 0x70};
constexpr ColourPair Chosen{0x07, 0x07};  // the menu title or item the cursor keys are on
}  // namespace colours

constexpr uint16_t TextCapacity = 61440;  // 60 KB
constexpr uint16_t ClipboardCapacity = 16384;
// The cursor may stand past the end of a line up to here; typing there fills with blanks.
constexpr uint16_t LastFreeColumn = 255;
constexpr uint16_t NameRoom = 73;  // a DOS path of 72 characters and its NUL
constexpr uint16_t SearchRoom = 57;

enum class Command : uint8_t {
    None, New, Open, Save, SaveAs, Exit, Cut, Copy, Paste, Clear, Find, RepeatFind, Change
};

// What the question before a lost change decided.
enum class Unsaved : uint8_t { Saved, Discard, Cancel };

class Editor : public pc::Program {
public:
    uint8_t Main() override;

private:
    // Start-up, the main loop and exit (editor_main.cpp).
    void MainLoop();
    void Dispatch();
    void RunCommand(Command command);
    void Finish();
    static pc::HandlerResult OnBreak(void* self, pc::Regs& regs);
    static pc::HandlerResult OnCtrlBreak(void* self, pc::Regs& regs);

    // The cursor in the text (cursor.cpp).
    uint16_t LineLength() const;
    uint16_t CursorPos() const;
    void GoTo(uint16_t pos);
    bool LineDown();
    bool LineUp();
    void WordLeft();
    void WordRight();
    bool MoveCursorKey();

    // The screen (edit_view.cpp).
    void DrawFrame();
    void DrawTitle();
    void DrawText();
    void DrawLine(uint8_t* cells, uint16_t start, uint16_t line_end) const;
    // The screen column of `column` (a count of characters) on the cursor's line: tabs reach to
    // the next multiple of 8.
    uint16_t ScreenColumnOf(uint16_t column) const;
    void DrawStatus();
    void KeepCursorVisible();
    void PlaceCursor();
    void Note(const char* text);
    void ShowQuestion(const char* text);

    // The keys and the changes they make (edit_keys.cpp).
    void ReadEditKey();
    bool Shifted() const { return (shift_ & 0x03) != 0; }
    bool EditKey();
    bool FillToCursor(uint16_t& pos);
    bool InsertAtCursor(const uint8_t* bytes, uint16_t count);
    void TypeCharacter(uint8_t c);
    void BreakLine();
    void TypeTab();
    void DeleteBack();
    void DeleteHere();
    bool Changed(bool ok);
    bool NoRoom();

    // The menu bar and its pull-downs (menus.cpp).
    void DrawMenuBar(int8_t chosen);
    Command MenuBar(int8_t open);
    Command PullDown(uint8_t& menu, bool& leave);
    void DrawPullDown(uint8_t menu, uint8_t chosen);

    // Files (file_io.cpp).
    void LoadFile(const char* name);
    bool ReadInto(uint16_t handle, const char* name);
    bool SaveFile(const char* name);
    bool WriteText(uint16_t handle, bool& asked_no);
    bool SaveCommand();
    bool SaveAsCommand();
    void OpenCommand();
    void NewCommand();
    Unsaved AskUnsaved();

    // The clipboard (clipboard.cpp).
    bool Selection(uint16_t& first, uint16_t& end) const;
    void ClearSelection() { selecting_ = false; }
    // A selection that holds at least one character.
    bool HasSelection() const {
        uint16_t first = 0, end = 0;
        return Selection(first, end);
    }
    void DeleteSelection();
    bool CopySelection();
    void Paste();

    // Find and change (search.cpp).
    bool MatchAt(uint16_t pos, const char* what, uint16_t length) const;
    bool FindFrom(uint16_t from, uint16_t end, const char* what, uint16_t& at) const;
    void FindCommand();
    void RepeatFind();
    void ChangeCommand();
    uint8_t AskChange(const char* question);
    bool ChangeOne(uint16_t at, uint16_t old_length, const char* with, uint16_t with_length);

    // The prompt box: one line typed in a box over the text (prompt_box.cpp).
    bool AskText(const char* label, char* value, uint16_t room);
    void ReadFieldValue(uint8_t row, uint8_t first, uint8_t last, char* value, uint16_t room);

    Toolkit ui_;
    TextBuffer text_;
    TextBuffer clipboard_;
    uint16_t clipboard_length_ = 0;
    pc::FarPtr monitor_;
    uint8_t shift_ = 0;
    // Ctrl+C and Ctrl+Break do not end the editor: the keyboard's Ctrl+Break never reaches DOS,
    // and a Ctrl+C that DOS finds makes it go on (its "^C" on the screen is drawn over).
    pc::HookRecord break_hook_;
    pc::HookRecord ctrl_break_hook_;
    bool break_seen_ = false;

    // The cursor: the start of its line, the line's number and the column (from 0), which may
    // lie past the line's end. Invariant: line_start_ is the start of line number line_.
    uint16_t line_start_ = 0;
    uint16_t line_ = 0;
    uint16_t column_ = 0;
    // The window: its first line and first column. Invariant: top_start_ starts line top_line_.
    uint16_t top_start_ = 0;
    uint16_t top_line_ = 0;
    uint16_t left_ = 0;
    // The selection runs from anchor_ to the cursor.
    bool selecting_ = false;
    uint16_t anchor_ = 0;

    bool insert_ = true;
    bool changed_ = false;
    bool leaving_ = false;
    const char* note_ = nullptr;
    char name_[NameRoom] = {};
    char find_[SearchRoom] = {};
    char change_to_[SearchRoom] = {};
    char note_text_[100] = {};
};

}  // namespace ku::editor
