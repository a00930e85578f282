#pragma once
// What the monitor's tests share: a PC with KuRes, CALLCNT and scripted programs on its drive,
// scripts that make DOS calls from inside a running program, and readers for the monitor's
// header and table through the multiplex pointer. Test code only.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/resident_layout.h"
#include "program_interface/program_api.h"
#include "tests/support/test_pc.h"

namespace ku::test {

// A program whose Main runs the script registered under its name.
using Script = std::function<uint8_t()>;
void SetScript(const std::string& program, Script script);
void ClearScripts();

class ScriptedProgram : public pc::Program {
public:
    uint8_t Main() override;
};

// Calls from inside a scripted program. `name` (with a NUL) goes to the program's transfer area
// and its address into DS:DX (DS:SI for 6Ch). The registers come back as DOS left them.
pc::Regs CallDos(pc::Regs regs, const std::string& name = std::string());
pc::Regs CallMultiplex(pc::Regs regs, const std::string& name = std::string());
pc::Regs Open(const std::string& name, uint8_t mode = 0);
// An FCB for `name8` and `ext3` (blank-padded here) with `drive`; extended when `extended`.
std::string Fcb(uint8_t drive, const std::string& name8, const std::string& ext3, bool extended = false);

// The scripted programs on drive C: the test registers scripts under these names.
// EDIT is C:\DOS\EDIT.COM, WORK is C:\TOOLS\WORK.EXE, SHELL is C:\SHELL.COM.
void AddMonitorPrograms(TestPc& pc);

// Installs KuRes from C:\KURES.COM with `tail`; the 4Dh return code.
std::optional<uint16_t> InstallMonitor(TestPc& pc, const std::string& tail = "");

// Paragraphs to leave free on `pc`'s build for what `native_paragraphs` leave the native monitor:
// the same room beyond the monitor's own image.
uint16_t ForMonitor(const TestPc& pc, uint16_t native_paragraphs);

// The PSP of the resident KURES (its own program block), or 0.
uint16_t MonitorPsp(TestPc& pc);

// The probe from outside any program, with the signature at 0050:0000.
ProbeResult ProbeFromHost(TestPc& pc, const char (&signature)[8] = resident::SignatureText);
ResidentHeader ReadHeader(TestPc& pc);
std::vector<DirEntry> ReadTable(TestPc& pc);

// A record as the monitor should have made it, for byte-for-byte comparison.
DirEntry MakeEntry(uint8_t flags, uint16_t count, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                   const std::string& program, char drive, const std::string& directory, const std::string& name,
                   const std::string& extension);
std::string Describe(const DirEntry& entry);

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc_.UseBuild(build());
        AddMonitorPrograms(pc_);
    }
    // The build the scenario runs on; BothBuilds runs it on each.
    virtual Build build() const { return Build::Native; }
    void TearDown() override { ClearScripts(); }

    TestPc pc_;
};

}  // namespace ku::test

namespace ku::test {
// Compares records byte for byte; a difference prints both records.
void ExpectEntries(const std::vector<DirEntry>& actual, const std::vector<DirEntry>& expected);
}  // namespace ku::test
