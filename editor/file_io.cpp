// Files: reading a text file into the buffer and writing the buffer back, as DOS programs keep
// text: lines ending in CR LF, a Ctrl+Z after the last line accepted on reading and not kept.
// Every DOS call is bracketed by the toolkit's disk guard, so a drive fault asks and Yes tries
// again. A save goes to a temporary file that replaces the file only once it is complete; a file
// too large for the buffer is refused whole. The File menu's commands and the question before a
// change would be lost.
#include "common/keys.h"
#include "common/text.h"
#include "common/whole_file_save.h"
#include "editor/editor.h"

namespace ku::editor {

namespace {
constexpr uint16_t ReadChunk = 0x4000;
}  // namespace

// A file that is not there is a new file of that name, saved when the user saves. A file that
// cannot be opened, or is larger than the buffer, leaves the text as it was.
void Editor::LoadFile(const char* name) {
    char message[NameRoom + 60];
    dos::Status opened = ui_.DiskOpGuard([&] { return dos::Open(name, dos::OpenMode::Read); });
    if (!opened.Ok() && opened.Error() != dos::DosError::FileNotFound) {
        TextBuilder(message, sizeof message).Add("Cannot open ").Add(name);
        Note(message);
        return;
    }
    uint16_t handle = opened.Ok() ? opened.Value() : 0;
    // A device (CON, AUX) is no text file: reading it would wait on the device.
    uint16_t info = 0;
    if (opened.Ok() && dos::DeviceInfo(handle, info).Ok() && (info & dos::DeviceInfoIsDevice) != 0) {
        dos::Close(handle);
        TextBuilder(message, sizeof message).Add("Not a file: ").Add(name);
        Note(message);
        return;
    }
    uint32_t size = 0;
    if (opened.Ok() && ui_.DiskOpGuard([&] { return dos::Seek(handle, dos::SeekFrom::End, 0, &size); }).Ok() &&
        size > text_.Capacity()) {
        ui_.DiskOpGuard([&] { return dos::Close(handle); });
        TextBuilder(message, sizeof message).Add("File too large (").Number(size).Add(" bytes; EDIT holds ").Number(text_.Capacity()).Add("): ").Add(name);
        Note(message);
        return;
    }
    text_.Clear();
    ClearSelection();
    CopyText(name_, sizeof name_, name);
    UpperCase(name_);
    changed_ = false;
    line_start_ = line_ = column_ = top_start_ = top_line_ = left_ = 0;
    if (!opened.Ok()) return;
    bool read = ReadInto(handle, name);
    ui_.DiskOpGuard([&] { return dos::Close(handle); });
    if (read) return;
    // Nothing of a file that could not be read whole is kept under its name, so no save can put
    // a part of it in the place of the whole.
    text_.Clear();
    name_[0] = 0;
}

bool Editor::ReadInto(uint16_t handle, const char* name) {
    char message[NameRoom + 60];
    dos::Status start = ui_.DiskOpGuard([&] { return dos::Seek(handle, dos::SeekFrom::Start, 0); });
    for (bool more = start.Ok(); more;) {
        uint16_t want = text_.Room() < ReadChunk ? text_.Room() : ReadChunk;
        if (want == 0) {
            // The buffer is full: the file must end here to fit.
            dos::Status extra = ui_.DiskOpGuard([&] { return dos::Read(handle, dos::At(area::Chunk), 1); });
            if (!extra.Ok()) break;
            if (extra.Value() == 0) {
                text_.UnmakeDosLineEnds();
                return true;
            }
            TextBuilder(message, sizeof message).Add("File too large (EDIT holds ").Number(text_.Capacity()).Add(" bytes): ").Add(name);
            Note(message);
            return false;
        }
        dos::Status got = ui_.DiskOpGuard([&] { return dos::Read(handle, text_.AppendPlace(), want); });
        if (!got.Ok()) break;
        text_.Appended(got.Value());
        more = got.Value() == want;
        if (!more) {
            text_.UnmakeDosLineEnds();
            return true;
        }
    }
    TextBuilder(message, sizeof message).Add("Cannot read ").Add(name);
    Note(message);
    return false;
}

// The text with CR LF line ends, a chunk at a time through the transfer area. False when DOS
// fails or takes fewer bytes than given (a full disk).
bool Editor::WriteText(uint16_t handle, bool& asked_no) {
    pc::FarPtr chunk_at = dos::At(area::Chunk);
    uint8_t chunk[area::ChunkBytes];
    uint16_t length = text_.Length();
    for (uint16_t pos = 0; pos < length;) {
        uint16_t n = 0;
        while (pos < length && n + 2 <= area::ChunkBytes) {
            uint8_t c = text_.At(pos++);
            if (c == LineFeed) chunk[n++] = 0x0D;
            chunk[n++] = c;
        }
        pc::WriteBlock(chunk_at, chunk, n);
        dos::Status wrote = ui_.DiskOpGuard([&] { return dos::Write(handle, chunk_at, n); }, [] {}, &asked_no);
        if (!wrote.Ok() || wrote.Value() != n) return false;
    }
    return true;
}

bool Editor::SaveFile(const char* name) {
    char message[2 * NameRoom + 40];
    WholeFileSave save(ui_, nullptr, monitor_);
    bool asked_no = false;
    if (!save.Create(name, &asked_no)) {
        TextBuilder(message, sizeof message).Add("Cannot save ").Add(name);
        Note(message);
        return false;
    }
    if (!WriteText(save.Handle(), asked_no)) {
        save.Abandon();
        TextBuilder(message, sizeof message).Add(asked_no ? "Not saved: " : "Disk full, not saved: ").Add(name);
        Note(message);
        return false;
    }
    if (!save.Commit(&asked_no)) {
        uint16_t attributes = 0;
        bool kept = dos::GetAttributes(save.TemporaryName(), attributes).Ok();
        TextBuilder b(message, sizeof message);
        b.Add("Not saved: ").Add(name);
        if (kept) b.Add("; the text is in ").Add(save.TemporaryName());
        Note(message);
        return false;
    }
    changed_ = false;
    return true;
}

bool Editor::SaveCommand() {
    if (name_[0] == 0) return SaveAsCommand();
    return SaveFile(name_);
}

// A name other than the file's own that is already taken is replaced only after a Yes.
bool Editor::SaveAsCommand() {
    char name[NameRoom];
    CopyText(name, sizeof name, name_);
    if (!AskText("File Name:", name, sizeof name) || name[0] == 0) return false;
    UpperCase(name);
    uint16_t attributes = 0;
    if (!EqualNoCase(name, name_) && dos::GetAttributes(name, attributes).Ok()) {
        char question[NameRoom + 40];
        TextBuilder(question, sizeof question).Add(name).Add(" already exists. Replace it? (Y/N)");
        if (ui_.AskYesNo(question) == Answer::No) return false;
    }
    if (!SaveFile(name)) return false;
    CopyText(name_, sizeof name_, name);
    DrawTitle();
    return true;
}

Unsaved Editor::AskUnsaved() {
    if (!changed_) return Unsaved::Discard;
    ShowQuestion("Loaded file is not saved. Save it now? (Y/N, Esc=Cancel)");
    for (;;) {
        ui_.ReadKey();
        if (ui_.KeyIs('Y') || ui_.ScanIs(key::Alt('Y'))) return SaveCommand() ? Unsaved::Saved : Unsaved::Cancel;
        if (ui_.KeyIs('N') || ui_.ScanIs(key::Alt('N'))) return Unsaved::Discard;
        if (ui_.KeyIs(key::Esc)) return Unsaved::Cancel;
    }
}

void Editor::NewCommand() {
    if (AskUnsaved() == Unsaved::Cancel) return;
    text_.Clear();
    ClearSelection();
    name_[0] = 0;
    changed_ = false;
    line_start_ = line_ = column_ = top_start_ = top_line_ = left_ = 0;
    DrawTitle();
}

void Editor::OpenCommand() {
    if (AskUnsaved() == Unsaved::Cancel) return;
    char name[NameRoom] = {};
    if (!AskText("File Name:", name, sizeof name) || name[0] == 0) return;
    LoadFile(name);
    DrawTitle();
}

}  // namespace ku::editor

