#include "common/dos_calls.h"

#include "common/bytes.h"

namespace ku::dos_calls {

Result WriteHandle(uint16_t handle, const char* text, uint16_t size) {
    // DOS reads the bytes from guest memory: they go through the program's transfer area.
    pc::FarPtr area = pc::TransferArea();
    uint16_t done = 0;
    while (done < size) {
        uint16_t chunk = size - done > 128 ? 128 : uint16_t(size - done);
        pc::WriteBlock(area, text + done, chunk);
        pc::Regs r;
        r.AX = 0x4000;
        r.BX = handle;
        r.CX = chunk;
        r.DS = area.Segment;
        r.DX = area.Offset;
        Result result = Call(r);
        if (!result.ok) return result;
        done = uint16_t(done + result.value);
        if (result.value < chunk) break;
    }
    return Result{true, done};
}

void WriteStdout(const char* text) { WriteHandle(1, text, TextLength(text, 0xFFFF)); }

uint16_t Version() {
    pc::Regs r;
    r.AX = 0x3000;
    pc::Interrupt(0x21, r);
    return r.AX;
}

uint16_t CurrentPsp() {
    pc::Regs r;
    r.AX = 0x6200;
    pc::Interrupt(0x21, r);
    return r.BX;
}

Result Allocate(uint16_t paragraphs) {
    pc::Regs r;
    r.AX = 0x4800;
    r.BX = paragraphs;
    return Call(r);
}

Result Free(uint16_t segment) {
    pc::Regs r;
    r.AX = 0x4900;
    r.ES = segment;
    return Call(r);
}

Result Resize(uint16_t segment, uint16_t paragraphs) {
    pc::Regs r;
    r.AX = 0x4A00;
    r.ES = segment;
    r.BX = paragraphs;
    return Call(r);
}

void CommandTail(char* out, uint16_t room) {
    pc::FarPtr psp(CurrentPsp(), 0x80);
    uint8_t length = pc::Read8(psp);
    uint16_t n = 0;
    while (n < length && n + 1 < room) {
        char c = char(pc::Read8(psp + uint16_t(1 + n)));
        if (c == '\r') break;
        out[n++] = c;
    }
    out[n] = 0;
}

}  // namespace ku::dos_calls
