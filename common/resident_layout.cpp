#include "common/resident_layout.h"

namespace ku {

namespace {
// Appends the text of a fixed field up to its first NUL, at most `width` characters.
uint16_t AppendField(char* out, uint16_t at, const char* field, uint16_t width) {
    for (uint16_t i = 0; i < width && field[i] != 0; ++i) out[at++] = field[i];
    return at;
}
}  // namespace

uint16_t FormatEntryPath(const DirEntry& entry, char* out) {
    uint16_t n = 0;
    out[n++] = entry.Drive;
    out[n++] = ':';
    n = AppendField(out, n, entry.Directory, sizeof entry.Directory);
    n = AppendField(out, n, entry.FileName, sizeof entry.FileName);
    if (entry.Extension[0] != 0) {
        out[n++] = '.';
        n = AppendField(out, n, entry.Extension, sizeof entry.Extension);
    }
    out[n] = 0;
    return n;
}

ProbeResult MultiplexProbeAt(pc::FarPtr signature) {
    pc::Regs r;
    r.AX = resident::ProbeFunction;
    r.DS = signature.Segment;
    r.SI = signature.Offset;
    r.CX = 0;
    r.BX = 0;
    pc::Interrupt(0x2F, r);
    ProbeResult result{};
    result.Found = r.AX == resident::ProbeAnswer;
    result.Header = result.Found ? pc::FarPtr(r.ES, r.DI) : pc::FarPtr();
    result.Count = r.CX;
    return result;
}

ProbeResult MultiplexProbe() {
    pc::FarPtr scratch = pc::TransferArea();
    pc::WriteBlock(scratch, resident::SignatureText, sizeof resident::SignatureText);
    return MultiplexProbeAt(scratch);
}

}  // namespace ku
