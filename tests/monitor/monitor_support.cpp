#include "tests/monitor/monitor_support.h"

#include <cstring>
#include <sstream>

#include "common/call_counter.h"
#include "common/dos_api.h"
#include "monitor/monitor.h"
#include "platform/dos/processes.h"

namespace ku::test {

namespace {
std::map<std::string, Script>& Scripts() {
    static std::map<std::string, Script> scripts;
    return scripts;
}

constexpr pc::FarPtr HostScratch(0x0050, 0x0000);

pc::FarPtr PlaceName(const std::string& name) {
    pc::FarPtr area = pc::TransferArea() + 0x40;
    std::string bytes = name;
    bytes.push_back('\0');
    pc::WriteBlock(area, bytes.data(), uint16_t(bytes.size()));
    return area;
}

void CopyField(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}
}  // namespace

void SetScript(const std::string& program, Script script) { Scripts()[program] = std::move(script); }
void ClearScripts() { Scripts().clear(); }

uint8_t ScriptedProgram::Main() {
    // Like any program that starts others, give back what the image does not need.
    ku::dos::Resize(pc::CodeSegment(), uint16_t((pc::StackPosition().Offset >> 4) + 1));
    const std::string& name = pc::CurrentMachine().dos().processes().Running()->Entry->Name;
    auto it = Scripts().find(name);
    return it == Scripts().end() ? 0 : it->second();
}

pc::Regs CallDos(pc::Regs regs, const std::string& name) {
    if (!name.empty()) {
        pc::FarPtr at = PlaceName(name);
        regs.DS = at.Segment;
        if (regs.AH() == 0x6C) regs.SI = at.Offset;
        else regs.DX = at.Offset;
    }
    pc::Interrupt(0x21, regs);
    return regs;
}

pc::Regs CallMultiplex(pc::Regs regs, const std::string& name) {
    if (!name.empty()) {
        pc::FarPtr at = PlaceName(name);
        regs.DS = at.Segment;
        regs.DX = at.Offset;
    }
    pc::Interrupt(0x2F, regs);
    return regs;
}

pc::Regs Open(const std::string& name, uint8_t mode) {
    pc::Regs r;
    r.AX = uint16_t(0x3D00 | mode);
    return CallDos(r, name);
}

std::string Fcb(uint8_t drive, const std::string& name8, const std::string& ext3, bool extended) {
    std::string fcb;
    if (extended) fcb = std::string("\xFF\0\0\0\0\0\0", 7);
    fcb.push_back(char(drive));
    std::string n = name8, e = ext3;
    n.resize(8, ' ');
    e.resize(3, ' ');
    fcb += n + e;
    fcb += std::string(25, '\0');
    return fcb;
}

void AddMonitorPrograms(TestPc& pc) {
    pc.programs().Register<monitor::Monitor>("KURES", monitor::MonitorLayout);
    pc.programs().Register<ku::CallCounter>("CALLCNT");
    for (const char* name : {"EDIT", "WORK", "SHELL"}) pc.programs().Register<ScriptedProgram>(name);
    pc.AddProgramFile("C:\\KURES.COM", "KURES");
    pc.AddProgramFile("C:\\CALLCNT.COM", "CALLCNT");
    pc.AddProgramFile("C:\\DOS\\EDIT.COM", "EDIT");
    pc.AddProgramFile("C:\\TOOLS\\WORK.EXE", "WORK");
    pc.AddProgramFile("C:\\SHELL.COM", "SHELL");
}

std::optional<uint16_t> InstallMonitor(TestPc& pc, const std::string& tail) { return pc.Run("C:\\KURES.COM", tail); }

uint16_t ForMonitor(const TestPc& pc, uint16_t native_paragraphs) {
    if (pc.build() == Build::Native) return native_paragraphs;
    uint16_t native_image = uint16_t((monitor::MonitorLayout.ImageBytes() + 15) / 16);
    return uint16_t(native_paragraphs - native_image + RealImageParagraphs("KURES"));
}

uint16_t MonitorPsp(TestPc& pc) {
    for (const auto& b : pc.Chain())
        if (b.Name == "KURES" && b.Owner == b.Segment()) return b.Segment();
    return 0;
}

ProbeResult ProbeFromHost(TestPc& pc, const char (&signature)[8]) {
    pc.memory().WriteBlock(HostScratch, signature, 8);
    return MultiplexProbeAt(HostScratch);
}

ResidentHeader ReadHeader(TestPc& pc) {
    ProbeResult probe = ProbeFromHost(pc);
    if (!probe.Found) throw std::runtime_error("no monitor answers the probe");
    return pc.memory().ReadStruct<ResidentHeader>(probe.Header);
}

std::vector<DirEntry> ReadTable(TestPc& pc) {
    ResidentHeader h = ReadHeader(pc);
    pc::FarPtr table = h.TablePointer;
    std::vector<DirEntry> entries;
    for (uint16_t i = 0; i < h.EntryCount; ++i)
        entries.push_back(pc.memory().ReadStruct<DirEntry>(table + uint16_t(i * 93)));
    return entries;
}

DirEntry MakeEntry(uint8_t flags, uint16_t count, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                   const std::string& program, char drive, const std::string& directory, const std::string& name,
                   const std::string& extension) {
    DirEntry e{};
    e.AccessFlags = flags;
    e.UsageCount = count;
    e.AccessMonth = month;
    e.AccessDay = day;
    e.AccessHour = hour;
    e.AccessMinute = minute;
    CopyField(e.ProgramName, sizeof e.ProgramName, program);
    e.Drive = drive;
    CopyField(e.Directory, sizeof e.Directory, directory);
    CopyField(e.FileName, sizeof e.FileName, name);
    CopyField(e.Extension, sizeof e.Extension, extension);
    return e;
}

std::string Describe(const DirEntry& e) {
    std::ostringstream out;
    char path[EntryPathRoom];
    FormatEntryPath(e, path);
    std::string program(e.ProgramName, 8);
    for (char& c : program)
        if (c == 0) c = '.';
    out << path << " flags=" << int(e.AccessFlags) << " count=" << e.UsageCount << " " << int(e.AccessMonth) << "/"
        << int(e.AccessDay) << " " << int(e.AccessHour) << ":" << int(e.AccessMinute) << " by [" << program << "]";
    return out.str();
}

}  // namespace ku::test

namespace ku::test {
void ExpectEntries(const std::vector<DirEntry>& actual, const std::vector<DirEntry>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << [&] {
        std::string all;
        for (const DirEntry& e : actual) all += Describe(e) + "\n";
        return all;
    }();
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(DirEntry)), 0)
            << "record " << i << "\n  actual   " << Describe(actual[i]) << "\n  expected " << Describe(expected[i]);
}
}  // namespace ku::test
