// The selection and the clipboard: Cut puts the selected text into the clipboard and takes it out
// of the file, Copy only puts it there, Paste puts the clipboard's text at the cursor (in place
// of a selection), Clear takes the selection out without keeping it. The clipboard is a DOS block
// of its own; a selection larger than it is refused whole, so the text never loses what could not
// be kept.
#include "common/text.h"
#include "editor/editor.h"

namespace ku::editor {

bool Editor::Selection(uint16_t& first, uint16_t& end) const {
    if (!selecting_) return false;
    uint16_t here = CursorPos();
    first = anchor_ < here ? anchor_ : here;
    end = anchor_ < here ? here : anchor_;
    return first < end;
}

void Editor::DeleteSelection() {
    uint16_t first = 0, end = 0;
    bool any = Selection(first, end);
    ClearSelection();
    if (!any) return;
    text_.Erase(first, uint16_t(end - first));
    changed_ = true;
    GoTo(first);
}

bool Editor::CopySelection() {
    uint16_t first = 0, end = 0;
    if (!Selection(first, end)) return false;
    uint16_t count = uint16_t(end - first);
    if (count > clipboard_.Capacity()) {
        char text[80];
        TextBuilder(text, sizeof text).Add("Selection too large: the clipboard holds ").Number(clipboard_.Capacity()).Add(" bytes");
        Note(text);
        return false;
    }
    clipboard_.Clear();
    uint8_t chunk[128];
    for (uint16_t done = 0; done < count;) {
        uint16_t n = uint16_t(count - done) > sizeof chunk ? uint16_t(sizeof chunk) : uint16_t(count - done);
        text_.CopyOut(uint16_t(first + done), chunk, n);
        clipboard_.Insert(done, chunk, n);
        done = uint16_t(done + n);
    }
    clipboard_length_ = count;
    return true;
}

void Editor::Paste() {
    if (clipboard_length_ == 0) return;
    uint16_t first = 0, end = 0;
    uint16_t replaced = Selection(first, end) ? uint16_t(end - first) : 0;
    if (clipboard_length_ > text_.Room() + replaced) {
        NoRoom();
        return;
    }
    DeleteSelection();
    uint16_t pos = 0;
    if (!FillToCursor(pos)) return;
    if (clipboard_length_ > text_.Room()) {
        NoRoom();
        return;
    }
    uint8_t chunk[128];
    for (uint16_t done = 0; done < clipboard_length_;) {
        uint16_t n = uint16_t(clipboard_length_ - done) > sizeof chunk ? uint16_t(sizeof chunk) : uint16_t(clipboard_length_ - done);
        clipboard_.CopyOut(done, chunk, n);
        text_.Insert(uint16_t(pos + done), chunk, n);
        done = uint16_t(done + n);
    }
    changed_ = true;
    GoTo(uint16_t(pos + clipboard_length_));
}

}  // namespace ku::editor
