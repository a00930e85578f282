#pragma once
// The viewer's start-up facts and settings: the start drive and directory, the texts that carry
// the version number, and the options of the Options form with their file KuDir.CFG. Start-up,
// the configuration file, the form's read-back and the exclusion fetch write them; every other
// piece of the viewer only reads them.

#include <stddef.h>
#include <stdint.h>

#include "common/line_reader.h"
#include "common/resident_layout.h"
#include "common/toolkit.h"
#include "program_interface/program_api.h"

namespace ku::viewer {

constexpr char VersionText[6] = {' ', '1', '.', '0', '2', 0};

// The data area: the viewer's own copy of the monitor's header, whose Signature the probe
// passes in DS:SI.
namespace data_area {
constexpr uint16_t LocalHeader = 0x0000;
constexpr uint16_t CopyBuffer = 0x0080;  // 2048 bytes: the blocks of a copy, the lines of a BAT file
constexpr uint16_t CopyBufferBytes = 2048;
constexpr uint16_t Bytes = CopyBuffer + CopyBufferBytes;
}  // namespace data_area
static_assert(sizeof(ResidentHeader) <= data_area::Bytes);

// The settings of the Options form.
struct ViewerOptions {
    char ComparisonDir[80];
    char TargetDrive[2];
    char ExclusionList[resident::ExclusionSlots][resident::ExclusionSlotBytes];
    char BatNames[3][13];
    char DateFormat[2];
};

// What the rest of the viewer reads.
struct Settings {
    uint8_t StartDrive = 0;
    char StartDirectory[80] = {};
    ViewerOptions Options{};
    char Title[81] = {};
    char VersionMessage[64] = {};
    char HelpVersionMessage[64] = {};
};

class ViewerContext : private Settings {
public:
    ViewerContext(Toolkit& ui, LineReader& reader) : ui_(ui), reader_(reader) {}
    const Settings& State() const { return *this; }

    // Start-up (viewer_context.cpp).
    void MakeVersionTexts();
    void ReadStartDirectory();

    // The configuration file (config_file.cpp). WriteConfig holds the monitor's lock through
    // `monitor`, a null pointer when there is no usable monitor.
    void ReadConfig();
    void WriteConfig(pc::FarPtr monitor);
    // `StartDirectory` + "\" + `name`.
    void BuildFileName(char* out, const char* name) const;

    // The form's values as it leaves them.
    void StoreOptions(const ViewerOptions& options) { Options = options; }
    // The monitor's exclusion list into the options (exclusion_exchange.cpp).
    void FetchExclusions(pc::FarPtr monitor_header);

private:
    void DefaultOptions();

    Toolkit& ui_;
    LineReader& reader_;
};

}  // namespace ku::viewer
