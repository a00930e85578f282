#pragma once
// What the installer's tests share: a PC with the distribution diskette in drive A: (a diskette
// drive) and an empty hard disk C:, KuInstal started from A:\, readers for the screens a run
// showed and for the files it made. Test code only.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_pc.h"

namespace ku::test {

// The texts of the installer's screen and messages.
constexpr const char* DoneMessage = "Done!  Press a key to continue";
constexpr const char* DoneWithError = "Done; however, an error was detected during copying!  Press a key to continue";
constexpr const char* Terminated = "Terminated per your request!  Press a key to continue";
constexpr const char* NotReadyQuestion = "Diskette error!  Drive not ready or bad diskette. Retry? Y/N";

// The nine package files in the order they are copied, and the host names DOS gives them.
extern const char* const PackageNames[9];
std::string HostName(const std::string& dos_name);

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The build the scenario runs on; BothBuilds runs it on each.
    virtual Build build() const { return Build::Native; }

    // The folder of the program files a diskette of this build carries (empty: the marks).
    std::string DisketteProgramFolder() const;

    // Runs A:\KUINSTAL.EXE with `tail` from the root of A:; the 4Dh return code.
    std::optional<uint16_t> RunInstaller(const std::string& tail = "");

    const ScreenState& Shot(size_t i) const { return pc_.States().at(i); }
    static std::string Row(const ScreenState& s, int row) { return s.Text.at(size_t(row)); }
    static std::string Message(const ScreenState& s) { return s.Text.at(24).substr(1, 78); }
    static uint8_t Attr(const ScreenState& s, int row, int column) {
        return s.Attributes.at(size_t(row)).at(size_t(column));
    }
    // Row 3 + k from column 1, with trailing blanks and the frame removed.
    static std::string ProgressLine(const ScreenState& s, int k);
    // The 54 cells of the destination field.
    static std::string DestinationField(const ScreenState& s) { return s.Text.at(3).substr(23, 54); }

    // Checks that file `name` in host folder `relative` of C: holds the diskette's bytes and its
    // date and time.
    void ExpectInstalled(const std::string& relative, const std::string& name);
    // How many of the package files lie in host folder `relative` of C:.
    int InstalledCount(const std::string& relative);

    TestPc pc_;
    std::string diskette_;
};

}  // namespace ku::test
