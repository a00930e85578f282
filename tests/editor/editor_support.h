#pragma once
// What the editor's tests share: a PC with KuRes and EDIT (C:\BIN\EDIT.EXE, so that the monitor
// names the program EDIT), and readers for the screens a run showed. Test code only.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/monitor/monitor_support.h"

namespace ku::test {

class EditorTest : public MonitorTest {
protected:
    void SetUp() override;

    // Runs EDIT with `tail`; the 4Dh return code. The keys come from the script.
    std::optional<uint16_t> RunEdit(const std::string& tail = "");

    const ScreenState& Shot(size_t i) const { return pc_.States().at(i); }
    static std::string Row(const ScreenState& s, int row) { return s.Text.at(size_t(row)); }
    static uint8_t Attr(const ScreenState& s, int row, int column) {
        return s.Attributes.at(size_t(row)).at(size_t(column));
    }
    // The status line holds `text`.
    static bool StatusHas(const ScreenState& s, const std::string& text) {
        return Row(s, 24).find(text) != std::string::npos;
    }
};

}  // namespace ku::test
