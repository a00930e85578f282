// Find and Change in the Search menu: the text to find is matched without regard to case, from
// the cursor to the end of the file and then from its start back to the cursor. A match found is
// selected with the cursor after it. Change replaces every match, or asks at each one.
#include "common/keys.h"
#include "common/text.h"
#include "editor/editor.h"

namespace ku::editor {

bool Editor::MatchAt(uint16_t pos, const char* what, uint16_t length) const {
    for (uint16_t i = 0; i < length; ++i)
        if (Upper(char(text_.At(uint16_t(pos + i)))) != Upper(what[i])) return false;
    return true;
}

// The first match that starts at `from` or later and ends by `end`.
bool Editor::FindFrom(uint16_t from, uint16_t end, const char* what, uint16_t& at) const {
    uint16_t length = uint16_t(TextLength(what));
    if (length == 0 || end < length) return false;
    for (uint16_t pos = from; pos <= end - length; ++pos) {
        if (MatchAt(pos, what, length)) {
            at = pos;
            return true;
        }
    }
    return false;
}

void Editor::FindCommand() {
    if (!AskText("Find What:", find_, sizeof find_)) return;
    RepeatFind();
}

void Editor::RepeatFind() {
    if (find_[0] == 0) {
        FindCommand();
        return;
    }
    uint16_t here = CursorPos();
    uint16_t at = 0;
    uint16_t length = uint16_t(TextLength(find_));
    bool found = FindFrom(here, text_.Length(), find_, at) ||
                 FindFrom(0, uint16_t(here + length - 1 < text_.Length() ? here + length - 1 : text_.Length()), find_, at);
    if (!found) {
        Note("Match not found.");
        return;
    }
    GoTo(uint16_t(at + length));
    selecting_ = true;
    anchor_ = at;
}

// 'Y', 'N', or 0 for Esc.
uint8_t Editor::AskChange(const char* question) {
    ShowQuestion(question);
    for (;;) {
        ReadEditKey();
        char c = Upper(char(ui_.KeyChar));
        if (c == 'Y' || c == 'N') return uint8_t(c);
        if (c == key::Esc) return 0;
    }
}

bool Editor::ChangeOne(uint16_t at, uint16_t old_length, const char* with, uint16_t with_length) {
    if (with_length > old_length && with_length - old_length > text_.Room()) return NoRoom();
    text_.Erase(at, old_length);
    text_.Insert(at, reinterpret_cast<const uint8_t*>(with), with_length);
    changed_ = true;
    return true;
}

void Editor::ChangeCommand() {
    if (!AskText("Find What:", find_, sizeof find_) || find_[0] == 0) return;
    if (!AskText("Change To:", change_to_, sizeof change_to_)) return;
    uint8_t all = AskChange("Change all? Y=change all   N=verify each   Esc=cancel");
    if (all == 0) return;
    uint16_t length = uint16_t(TextLength(find_));
    uint16_t with = uint16_t(TextLength(change_to_));
    uint16_t start = CursorPos();
    uint16_t pos = start;
    uint16_t limit = text_.Length();
    bool wrapped = false, found = false, full = false;
    for (;;) {
        uint16_t at = 0;
        if (!FindFrom(pos, limit, find_, at)) {
            if (wrapped) break;
            wrapped = true;
            pos = 0;
            limit = start;
            continue;
        }
        found = true;
        bool change = all == 'Y';
        if (!change) {
            GoTo(uint16_t(at + length));
            selecting_ = true;
            anchor_ = at;
            KeepCursorVisible();
            DrawText();
            PlaceCursor();
            uint8_t answer = AskChange("Change this one? Y=change   N=skip   Esc=stop");
            ClearSelection();
            if (answer == 0) break;
            change = answer == 'Y';
        }
        if (!change) {
            pos = uint16_t(at + length);
            continue;
        }
        if (!ChangeOne(at, length, change_to_, with)) {
            full = true;
            break;
        }
        pos = uint16_t(at + with);
        limit = wrapped ? uint16_t(limit + with - length) : text_.Length();
        GoTo(pos);
    }
    ClearSelection();
    if (full) return;
    Note(found ? "Change complete." : "Match not found.");
}

}  // namespace ku::editor
