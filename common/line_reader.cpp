#include "common/line_reader.h"

namespace ku {

namespace {
constexpr uint8_t Lf = 0x0A;
constexpr uint8_t Cr = 0x0D;
constexpr uint8_t CtrlZ = 0x1A;
}  // namespace

void LineReader::Reset(pc::FarPtr buffer) {
    buffer_ = buffer;
    position_ = 0;
    count_ = 0;
    end_of_file_ = 0;
}

// Puts the unread part of the file at the start of the buffer: the file pointer goes back over the bytes not yet taken (or one byte forward, when
// the last line's CR was the buffer's last byte and its LF is still in the file), then up to
// 2,048 bytes are read.
void LineReader::Refill(uint16_t handle, const char* message) {
    auto again = [this, message] {
        if (message == nullptr) return;
        ui_.SetColour(colours::Attention);
        ui_.GotoRowCol(MessageRow, 1);
        ui_.WriteText(message);
    };
    if (position_ != count_) {
        int32_t move = int32_t(position_) - int32_t(count_);
        ui_.DiskOpGuard([&] { return dos::Seek(handle, dos::SeekFrom::Current, uint32_t(move)); }, again);
    }
    dos::Status got = ui_.DiskOpGuard([&] { return dos::Read(handle, buffer_, BufferBytes); }, again);
    read_failed_ = !got.Ok() || got.Value() == 0;
    count_ = got.Ok() ? (got.Value() > BufferBytes ? BufferBytes : got.Value()) : 0;
    position_ = 0;
}

uint16_t LineReader::ReadLine(uint16_t handle, char* destination, uint16_t longest, const char* message) {
    if (end_of_file_) return 0;
    // The byte after a line of `longest` characters must be seen too: it decides whether one or
    // two bytes of line end are skipped.
    if (uint32_t(position_) + longest + 1 > count_) {
        Refill(handle, message);
        if (read_failed_) return 0;
    }
    uint16_t start = position_;
    uint16_t i = start;
    uint16_t taken = 0;
    for (;;) {
        if (i >= count_) {
            // The buffer is spent: the file ends with a line that has no line end.
            position_ = uint16_t(count_ + 1);
            break;
        }
        uint8_t c = At(i);
        if (c == Cr) {
            position_ = uint16_t(i + 2);  // the LF is taken without a test
            break;
        }
        if (c == Lf) {
            // A file written with bare LF line ends (on another system, or by an editor that
            // keeps them) reads as its CR LF form would.
            position_ = uint16_t(i + 1);
            break;
        }
        if (c == CtrlZ) {
            if (i == start) return 0;  // nothing moves, so every later call ends here too
            end_of_file_ = 1;
            position_ = uint16_t(i + 1);
            break;
        }
        destination[taken++] = char(c);
        ++i;
        if (taken == longest) {
            // The character after the longest line is dropped; a CR there takes its LF along.
            position_ = uint16_t(i < count_ && At(i) == Cr ? i + 2 : i + 1);
            break;
        }
    }
    destination[taken] = 0;
    length_ = taken;
    return 1;
}

}  // namespace ku
