#include "shell/environment.h"

#include "program_interface/layouts.h"
#include "program_interface/program_api.h"
#include "shell/shell_transfer_area.h"
#include "common/text.h"

namespace ku::shell {

namespace {
// Length of the strings part at `env` (up to the empty string), and of the trailer after it.
void Measure(uint16_t env, uint16_t limit, uint16_t& strings, uint16_t& trailer) {
    uint16_t i = 0;
    while (i + 1 < limit && !(pc::Read8(pc::FarPtr(env, i)) == 0 && (i == 0 || pc::Read8(pc::FarPtr(env, uint16_t(i - 1))) == 0)))
        ++i;
    strings = i;  // offset of the final NUL
    trailer = 0;
    uint16_t at = uint16_t(i + 1);
    if (at + 2 <= limit && pc::Read16(pc::FarPtr(env, at)) >= 1) {
        uint16_t end = uint16_t(at + 2);
        while (end < limit && pc::Read8(pc::FarPtr(env, end)) != 0) ++end;
        trailer = uint16_t(end + 1 - at);
    }
}
}  // namespace

bool Environment::TakeOver(uint16_t psp) {
    uint16_t old = pc::PspView(psp).EnvironmentSegment();
    uint16_t old_size = uint16_t(pc::MemoryBlockView::OfBlock(old).SizeBytes());
    Status block = dos::Allocate(Bytes / 16);
    if (!block.Ok()) {
        segment_ = old;
        size_ = old_size;
        return false;
    }
    uint16_t strings = 0, trailer = 0;
    Measure(old, old_size, strings, trailer);
    if (uint32_t(strings) + 1 + trailer > Bytes) {
        dos::Free(block.Value());
        segment_ = old;
        size_ = old_size;
        return false;
    }
    for (uint16_t i = 0; i < Bytes; ++i) pc::Write8(pc::FarPtr(block.Value(), i), 0);
    for (uint16_t i = 0; i < strings + 1 + trailer; ++i)
        pc::Write8(pc::FarPtr(block.Value(), i), pc::Read8(pc::FarPtr(old, i)));
    pc::PspView(psp).SetEnvironmentSegment(block.Value());
    dos::Free(old);
    segment_ = block.Value();
    size_ = Bytes;
    return true;
}

size_t Environment::Load() const {
    uint16_t n = size_ > Bytes ? Bytes : size_;
    for (uint16_t i = 0; i < n; ++i) work_[i] = char(pc::Read8(pc::FarPtr(segment_, i)));
    uint16_t strings = 0, trailer = 0;
    Measure(segment_, n, strings, trailer);
    return strings;
}

bool Environment::Entry(size_t index, char* out, size_t room) const {
    size_t strings = Load();
    size_t i = 0;
    size_t k = 0;
    while (i < strings) {
        size_t len = TextLength(work_ + i);
        if (k == index) {
            CopyText(out, room, work_ + i);
            return true;
        }
        ++k;
        i += len + 1;
    }
    return false;
}

bool Environment::Get(const char* name, char* out, size_t room) const {
    size_t strings = Load();
    size_t name_len = TextLength(name);
    for (size_t i = 0; i < strings;) {
        const char* s = work_ + i;
        if (EqualNoCase(s, name, name_len) && s[name_len] == '=') {
            CopyText(out, room, s + name_len + 1);
            return true;
        }
        i += TextLength(s) + 1;
    }
    return false;
}

bool Environment::Set(const char* name, const char* value) {
    uint16_t n = size_ > Bytes ? Bytes : size_;
    size_t strings = Load();
    uint16_t measured = 0, trailer = 0;
    Measure(segment_, n, measured, trailer);
    // Build the new block in a second buffer: the other strings, the new one, the trailer.
    char* next = next_;
    size_t used = 0;
    size_t name_len = TextLength(name);
    for (size_t i = 0; i < strings;) {
        const char* s = work_ + i;
        size_t len = TextLength(s);
        if (!(EqualNoCase(s, name, name_len) && s[name_len] == '=')) {
            for (size_t k = 0; k <= len; ++k) next[used++] = s[k];
        }
        i += len + 1;
    }
    if (value[0] != 0) {
        size_t need = name_len + 1 + TextLength(value) + 1;
        if (used + need + 1 + trailer > n) return false;
        for (size_t k = 0; k < name_len; ++k) next[used++] = Upper(name[k]);
        next[used++] = '=';
        for (const char* v = value; *v; ++v) next[used++] = *v;
        next[used++] = 0;
    }
    next[used++] = 0;
    for (uint16_t k = 0; k < trailer; ++k) next[used++] = work_[strings + 1 + k];
    for (size_t k = 0; k < n; ++k) pc::Write8(pc::FarPtr(segment_, uint16_t(k)), k < used ? uint8_t(next[k]) : 0);
    return true;
}

}  // namespace ku::shell
