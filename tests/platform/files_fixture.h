#pragma once
// The fixture of the file-service tests: a PC with drive C: on a temporary folder, a scratch
// block in DOS memory for names and buffers, and INT 21h calls made as DOS's own process.

#include <gtest/gtest.h>

#include <string>

#include "program_interface/layouts.h"
#include "tests/support/test_pc.h"

namespace ku::test {

struct Call {
    bool ok;
    uint16_t ax;
};

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc_.MapDrive('C');
        pc::Regs r;
        r.AX = 0x4800;
        r.BX = 0x1000;  // 64 KB
        pc_.machine().Raise(0x21, r);
        ASSERT_FALSE(r.CF());
        scratch_ = r.AX;
    }

    pc::Regs Raise(pc::Regs r) {
        pc_.machine().Raise(0x21, r);
        return r;
    }
    static Call Result(const pc::Regs& r) { return {!r.CF(), r.AX}; }

    // A NUL-terminated text in slot `slot` (256 bytes each) of the scratch block.
    pc::FarPtr Text(const std::string& text, int slot = 0) {
        pc::FarPtr at(scratch_, uint16_t(slot * 0x100));
        pc_.memory().WriteString(at, text);
        return at;
    }
    pc::FarPtr Buffer() const { return pc::FarPtr(scratch_, 0x8000); }

    pc::Regs NameCall(uint16_t ax, const std::string& name, uint16_t cx = 0) {
        pc::Regs r;
        r.AX = ax;
        r.CX = cx;
        pc::FarPtr at = Text(name);
        r.DS = at.Segment;
        r.DX = at.Offset;
        return Raise(r);
    }
    Call Open(const std::string& name, uint8_t mode = 0) { return Result(NameCall(uint16_t(0x3D00 | mode), name)); }
    Call Create(const std::string& name, uint16_t attributes = 0) { return Result(NameCall(0x3C00, name, attributes)); }
    Call Delete(const std::string& name) { return Result(NameCall(0x4100, name)); }
    Call MakeDir(const std::string& name) { return Result(NameCall(0x3900, name)); }
    Call RemoveDir(const std::string& name) { return Result(NameCall(0x3A00, name)); }
    Call ChangeDir(const std::string& name) { return Result(NameCall(0x3B00, name)); }
    Call GetAttributes(const std::string& name) { return Result(NameCall(0x4300, name)); }
    Call SetAttributes(const std::string& name, uint16_t attributes) { return Result(NameCall(0x4301, name, attributes)); }
    Call Rename(const std::string& from, const std::string& to) {
        pc::Regs r;
        r.AX = 0x5600;
        pc::FarPtr a = Text(from, 0), b = Text(to, 1);
        r.DS = a.Segment;
        r.DX = a.Offset;
        r.ES = b.Segment;
        r.DI = b.Offset;
        return Result(Raise(r));
    }
    Call Close(uint16_t handle) {
        pc::Regs r;
        r.AX = 0x3E00;
        r.BX = handle;
        return Result(Raise(r));
    }
    Call Write(uint16_t handle, const std::string& bytes) {
        pc_.memory().WriteBlock(Buffer(), bytes.data(), uint32_t(bytes.size()));
        pc::Regs r;
        r.AX = 0x4000;
        r.BX = handle;
        r.CX = uint16_t(bytes.size());
        r.DS = Buffer().Segment;
        r.DX = Buffer().Offset;
        return Result(Raise(r));
    }
    // The bytes read, or nothing when the call failed (the error in last_).
    std::optional<std::string> Read(uint16_t handle, uint16_t size) {
        pc::Regs r;
        r.AX = 0x3F00;
        r.BX = handle;
        r.CX = size;
        r.DS = Buffer().Segment;
        r.DX = Buffer().Offset;
        r = Raise(r);
        last_ = Result(r);
        if (r.CF()) return std::nullopt;
        std::string out(r.AX, '\0');
        pc_.memory().ReadBlock(Buffer(), out.data(), r.AX);
        return out;
    }
    Call Seek(uint16_t handle, uint8_t how, int32_t offset) {
        pc::Regs r;
        r.AX = uint16_t(0x4200 | how);
        r.BX = handle;
        r.CX = uint16_t(uint32_t(offset) >> 16);
        r.DX = uint16_t(offset);
        r = Raise(r);
        return {!r.CF(), r.CF() ? r.AX : uint16_t(r.AX)};
    }
    // 60h: the canonical name, or the error code.
    std::variant<std::string, uint16_t> Canonical(const std::string& name) {
        pc::Regs r;
        r.AX = 0x6000;
        pc::FarPtr in = Text(name, 0), out = Text("", 1);
        r.DS = in.Segment;
        r.SI = in.Offset;
        r.ES = out.Segment;
        r.DI = out.Offset;
        r = Raise(r);
        if (r.CF()) return r.AX;
        return pc_.memory().ReadString(out, 200);
    }
    // 4Eh/4Fh over a pattern: the names found in order.
    std::vector<std::string> FindAll(const std::string& pattern, uint16_t attributes = 0) {
        pc::Regs dta;
        dta.AX = 0x1A00;
        dta.DS = scratch_;
        dta.DX = 0x7000;
        Raise(dta);
        std::vector<std::string> found;
        pc::Regs r = NameCall(0x4E00, pattern, attributes);
        while (!r.CF()) {
            auto record = pc_.memory().ReadStruct<pc::FindRecord>(pc::FarPtr(scratch_, 0x7000));
            found.push_back(record.Name);
            pc::Regs next;
            next.AX = 0x4F00;
            r = Raise(next);
        }
        last_ = Result(r);
        return found;
    }

    TestPc pc_;
    uint16_t scratch_ = 0;
    Call last_{true, 0};
};

}  // namespace ku::test
