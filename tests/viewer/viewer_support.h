#pragma once
// What the viewer's tests share: a PC with KuRes and KuDir (C:\KU\KUDIR.EXE), a way to put records
// straight into the resident monitor's table, and readers for the screens a run showed. Test code
// only.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/resident_layout.h"
#include "tests/monitor/monitor_support.h"

namespace ku::test {

class ViewerTest : public MonitorTest {
protected:
    void SetUp() override;

    // Runs KuDir with `tail`; the 4Dh return code. The keys come from the script.
    std::optional<uint16_t> RunViewer(const std::string& tail = "");
    // Installs the monitor and gives it these records; it records nothing more.
    void InstallWith(const std::vector<DirEntry>& entries, const std::string& monitor_tail = "700");
    void SetMonitorWord(size_t offset, uint16_t value);
    // Paragraphs to leave free on this build for what `native_paragraphs` leave the native
    // viewer: the same room beyond the viewer's own image.
    uint16_t ForViewer(uint16_t native_paragraphs) const;

    const ScreenState& Shot(size_t i) const { return pc_.States().at(i); }
    static std::string Row(const ScreenState& s, int row) { return s.Text.at(size_t(row)); }
    static uint8_t Attr(const ScreenState& s, int row, int column) {
        return s.Attributes.at(size_t(row)).at(size_t(column));
    }
};

// Record i of a list of made-up files: C:\DATA\Fnnn.TXT, opened i + 1 times by EDIT on 5 March.
DirEntry NumberedEntry(int i);
std::vector<DirEntry> NumberedEntries(int count);

}  // namespace ku::test
