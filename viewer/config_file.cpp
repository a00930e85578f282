// The configuration file KuDir.CFG in the start directory: 17 lines read once at start-up (each
// line missing takes its default) and written at every exit, whole or not at all.
#include "common/bytes.h"
#include "common/text.h"
#include "common/dos_api.h"
#include "common/whole_file_save.h"
#include "viewer/viewer_context.h"
#include "viewer/viewer_transfer_area.h"

namespace ku::viewer {

namespace {

constexpr const char* ConfigName = "KuDir.CFG";
constexpr uint16_t VersionLineLongest = 13;

void SetText(char* to, uint16_t room, const char* from) {
    uint16_t n = 0;
    for (; from[n] != 0 && n + 1 < room; ++n) to[n] = from[n];
    to[n] = 0;
}

}  // namespace

// The start directory, not the current one, which commands may have changed since.
void ViewerContext::BuildFileName(char* out, const char* name) const {
    uint16_t n = uint16_t(TextLength(StartDirectory, sizeof StartDirectory));
    CopyBytes(out, StartDirectory, n);
    out[n++] = '\\';
    uint16_t k = uint16_t(TextLength(name, 13));
    CopyBytes(out + n, name, k);
    out[n + k] = 0;
}

void ViewerContext::ReadConfig() {
    char name[sizeof StartDirectory + 13];
    BuildFileName(name, ConfigName);
    reader_.Reset(dos::At(area::LineBuffer));
    DefaultOptions();
    // Without the disk bracket: a file that cannot be opened, for whatever reason, means the
    // defaults, and nothing is said.
    dos::Status opened = dos::Open(name, dos::OpenMode::Read);
    if (!opened.Ok()) return;
    uint16_t handle = opened.Value();

    // Each line straight into its field; a missing line leaves the default, an empty one empties
    // the field.
    struct Line {
        char* Field;
        uint16_t Longest;
    };
    char version[VersionLineLongest + 1];
    Line lines[17] = {{version, VersionLineLongest}, {Options.ComparisonDir, 79}, {Options.TargetDrive, 1}};
    for (uint16_t i = 0; i < resident::ExclusionSlots; ++i) lines[3 + i] = {Options.ExclusionList[i], 8};
    for (uint16_t i = 0; i < 3; ++i) lines[13 + i] = {Options.BatNames[i], 12};
    lines[16] = {Options.DateFormat, 1};
    static_assert(sizeof Options.ComparisonDir > 79 && sizeof Options.BatNames[0] > 12);
    for (Line& line : lines) reader_.ReadLine(handle, line.Field, line.Longest, nullptr);
    dos::Close(handle);
}

void ViewerContext::WriteConfig(pc::FarPtr monitor) {
    char name[sizeof StartDirectory + 13];
    BuildFileName(name, ConfigName);
    WholeFileSave save(ui_, nullptr, monitor);
    bool failed = !save.Create(name);
    if (!failed) {
        // Each value ended by CR LF, one DOS write per line, as a text-mode write gives it: an LF
        // inside a value becomes CR LF too. A short write spoils the file, but the lines after it
        // are still written.
        auto put = [&](const char* text, uint16_t longest) {
            char line[2 * 80 + 2];
            uint16_t n = 0;
            for (uint16_t i = 0; i < longest && text[i] != 0; ++i) {
                if (text[i] == '\n') line[n++] = '\r';
                line[n++] = text[i];
            }
            line[n++] = '\r';
            line[n++] = '\n';
            dos::Status wrote = ui_.DiskOpGuard([&] { return dos::WriteHandle(save.Handle(), line, n); });
            if (!wrote.Ok() || wrote.Value() != n) failed = true;
        };
        char version[VersionLineLongest + 1];
        SetText(version, sizeof version, "Version ");
        SetText(version + 8, sizeof version - 8, VersionText);
        put(version, VersionLineLongest);
        put(Options.ComparisonDir, 79);
        put(Options.TargetDrive, 1);
        for (const char* slot : Options.ExclusionList) put(slot, resident::ExclusionSlotBytes);
        for (const char* bat : Options.BatNames) put(bat, 12);
        put(Options.DateFormat, 1);
        if (failed) save.Abandon();
        else failed = !save.Commit();
    }
    if (failed) {
        ui_.ShowMessage("Cannot write KuDir.CFG; hit any key");
        ui_.ReadKey();
    }
}

}  // namespace ku::viewer
