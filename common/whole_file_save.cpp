#include "common/whole_file_save.h"

#include "common/resident_layout.h"

namespace ku {

namespace {

constexpr char TemporaryExtension[] = "$$$";
// For a file whose own extension is the usual temporary one.
constexpr char OtherExtension[] = "$$_";

bool IsTemporaryExtension(const char* extension) {
    for (uint16_t i = 0; i < 3; ++i)
        if (extension[i] != TemporaryExtension[i]) return false;
    return true;
}

}  // namespace

bool TemporaryNameOf(const char* path, char* out, uint16_t room) {
    // The name is what follows the last "\" or ":"; its extension what follows its first ".".
    uint16_t length = 0;
    uint16_t name_at = 0;
    for (; path[length] != 0; ++length)
        if (path[length] == '\\' || path[length] == ':') name_at = uint16_t(length + 1);
    uint16_t dot = length;
    for (uint16_t i = name_at; i < length; ++i)
        if (path[i] == '.') {
            dot = i;
            break;
        }
    const char* extension = dot < length && IsTemporaryExtension(path + dot + 1) ? OtherExtension : TemporaryExtension;
    if (uint32_t(dot) + 5 > room) return false;
    for (uint16_t i = 0; i < dot; ++i) out[i] = path[i];
    out[dot] = '.';
    for (uint16_t i = 0; i < 3; ++i) out[dot + 1 + i] = extension[i];
    out[dot + 4] = 0;
    return true;
}

template <class Call>
dos::Status WholeFileSave::Guarded(Call call, bool* asked_no) {
    return ui_.DiskOpGuard(call, [this] {
        if (again_ != nullptr) ui_.ShowMessage(again_);
    }, asked_no);
}

// The monitor records every create; the temporary file's is kept out of its table, where it would
// stand for a file that is gone a moment later. The lock is taken only when the monitor is not
// recording, as for any write into it, and afterwards it is left as it was found.
dos::Status WholeFileSave::CreateUnrecorded() {
    pc::FarPtr lock = monitor_ + uint16_t(offsetof(ResidentHeader, ViewerLock));
    bool locked = !monitor_.IsNull() && pc::Read16(monitor_ + uint16_t(offsetof(ResidentHeader, MonitorBusy))) == 0;
    uint16_t before = locked ? pc::Read16(lock) : 0;
    if (locked) pc::Write16(lock, 1);
    dos::Status status = dos::Create(temporary_, 0);
    if (locked) pc::Write16(lock, before);
    return status;
}

bool WholeFileSave::Create(const char* path, bool* asked_no) {
    if (asked_no) *asked_no = false;
    open_ = false;
    uint16_t n = 0;
    for (; path[n] != 0; ++n) {
        if (n + 1 >= PathRoom) return false;
        path_[n] = path[n];
    }
    path_[n] = 0;
    if (!TemporaryNameOf(path_, temporary_, PathRoom)) return false;

    // DOS's create refuses to replace a read-only file or a directory: so does the save, before a
    // byte is written.
    uint16_t attributes = 0;
    dos::Status found = Guarded([&] { return dos::GetAttributes(path_, attributes); }, asked_no);
    if (asked_no && *asked_no) return false;
    if (found.Ok() && (attributes & (dos::attr::ReadOnly | dos::attr::Directory)) != 0) return false;

    dos::Status created = Guarded([&] { return CreateUnrecorded(); }, asked_no);
    if (!created.Ok()) return false;
    handle_ = created.Value();
    open_ = true;
    return true;
}

void WholeFileSave::RemoveTemporary() { Guarded([&] { return dos::Delete(temporary_); }); }

bool WholeFileSave::Commit(bool* asked_no) {
    if (asked_no) *asked_no = false;
    if (!open_) return false;
    open_ = false;
    dos::Status closed = Guarded([&] { return dos::Close(handle_); }, asked_no);
    if (!closed.Ok()) {
        RemoveTemporary();
        return false;
    }
    dos::Status deleted = Guarded([&] { return dos::Delete(path_); }, asked_no);
    bool old_gone = deleted.Ok();
    if (!deleted.Ok() && deleted.Error() != dos::DosError::FileNotFound) {
        RemoveTemporary();
        return false;
    }
    dos::Status renamed = Guarded([&] { return dos::Rename(temporary_, path_); }, asked_no);
    if (!renamed.Ok()) {
        if (!old_gone) RemoveTemporary();
        return false;
    }
    // The file is in place. The monitor saw the create of the temporary name (or nothing, under
    // its lock); an open of the file for reading and writing gives it the one access of the file
    // itself that a create of that name would have given.
    dos::Status opened = Guarded([&] { return dos::Open(path_, dos::OpenMode::ReadWrite); });
    if (opened.Ok()) Guarded([&] { return dos::Close(opened.Value()); });
    return true;
}

void WholeFileSave::Abandon() {
    if (!open_) return;
    open_ = false;
    Guarded([&] { return dos::Close(handle_); });
    RemoveTemporary();
}

}  // namespace ku
