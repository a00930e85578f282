#include "tests/viewer/viewer_support.h"

#include <cstdio>

#include "viewer/viewer.h"

namespace ku::test {

void ViewerTest::SetUp() {
    MonitorTest::SetUp();
    pc_.programs().Register<viewer::Viewer>("KUDIR", viewer::ViewerLayout);
    pc_.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
}

std::optional<uint16_t> ViewerTest::RunViewer(const std::string& tail) { return pc_.Run("C:\\KU\\KUDIR.EXE", tail); }

void ViewerTest::InstallWith(const std::vector<DirEntry>& entries, const std::string& monitor_tail) {
    ASSERT_EQ(InstallMonitor(pc_, monitor_tail), 0x0300);
    ResidentHeader header = ReadHeader(pc_);
    pc::FarPtr table = header.TablePointer;
    for (size_t i = 0; i < entries.size(); ++i) pc_.memory().WriteStruct(table + uint16_t(i * 93), entries[i]);
    SetMonitorWord(offsetof(ResidentHeader, EntryCount), uint16_t(entries.size()));
    // The lock keeps the monitor from recording the test's own runs, so the table stays as given.
    SetMonitorWord(offsetof(ResidentHeader, ViewerLock), 1);
}

void ViewerTest::SetMonitorWord(size_t offset, uint16_t value) {
    pc_.memory().Write16(ProbeFromHost(pc_).Header + uint16_t(offset), value);
}

uint16_t ViewerTest::ForViewer(uint16_t native_paragraphs) const {
    if (pc_.build() == Build::Native) return native_paragraphs;
    uint16_t native_image = uint16_t((viewer::ViewerLayout.ImageBytes() + 15) / 16);
    return uint16_t(native_paragraphs - native_image + RealImageParagraphs("KUDIR"));
}

DirEntry NumberedEntry(int i) {
    char name[9];
    std::snprintf(name, sizeof name, "F%03d", i);
    return MakeEntry(0x01, uint16_t(i + 1), 3, 5, 10, uint8_t(i % 60), "EDIT", 'C', "\\DATA\\", name, "TXT");
}

std::vector<DirEntry> NumberedEntries(int count) {
    std::vector<DirEntry> entries;
    for (int i = 0; i < count; ++i) entries.push_back(NumberedEntry(i));
    return entries;
}

}  // namespace ku::test
