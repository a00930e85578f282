#pragma once
// The viewer's link to the resident monitor: the multiplex attach with its outcome flags, the
// monitor's header reached through the far pointer of the probe, and the local copy of its
// directory in a DOS block of the viewer's own. The attach fills the local copy; from then on
// the list is the only writer of its records. Writes the monitor's header and table only here
// and through the lock that LockTable raises.

#include <stddef.h>
#include <stdint.h>

#include "common/resident_layout.h"
#include "common/toolkit.h"
#include "program_interface/program_api.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

// What the rest of the viewer reads.
struct MonitorState {
    bool MonitorUsable = true;
    bool MonitorLoaded = true;
    bool MonitorVersionOK = true;
    bool DirectoryMemoryOK = true;
    bool LocalCopyAllocated = false;
    ResidentHeader LocalHeader{};
    pc::FarPtr MonitorHeader;
};

class MonitorLink : private MonitorState {
public:
    MonitorLink(Toolkit& ui, const Settings& settings) : ui_(ui), settings_(settings) {}
    const MonitorState& State() const { return *this; }

    // The probe, the version check and the local copy; the index of the last entry copied, -1
    // when the monitor cannot be used.
    int16_t AttachMonitor();
    void FreeLocalCopy();
    // The message of an unusable monitor on the message line.
    void ShowMonitorStatus() const;

    uint16_t MonitorWord(size_t offset) const { return pc::Read16(MonitorHeader + uint16_t(offset)); }
    // The monitor's header for a save's lock, or none when the monitor is not usable.
    pc::FarPtr MonitorPointer() const { return MonitorUsable ? MonitorHeader : pc::FarPtr(); }
    bool MonitorBusy() const { return MonitorWord(offsetof(ResidentHeader, MonitorBusy)) != 0; }
    // Entry `index` of the local copy, and of the monitor's table.
    pc::FarPtr LocalEntry(int16_t index) const {
        return pc::FarPtr(local_segment_, uint16_t(uint16_t(index) * resident::EntryBytes));
    }
    pc::FarPtr TableEntry(uint16_t index) const;

    // While the lock is up the monitor records nothing.
    void LockTable(bool locked) { SetMonitorWord(offsetof(ResidentHeader, ViewerLock), locked ? 1 : 0); }
    void SetEntryCount(uint16_t count) { SetMonitorWord(offsetof(ResidentHeader, EntryCount), count); }
    // Empties the monitor's table; false while the monitor is busy.
    bool ClearTable();
    // Switches the monitor's count display; true when it was switched off, so that the menu bar
    // is drawn again over it.
    bool ToggleCountDisplay();
    // The options' exclusion list sent in the monitor's encoding (exclusion_exchange.cpp); false
    // while the monitor is busy.
    bool SendExclusions(const ViewerOptions& options);

private:
    void SetMonitorWord(size_t offset, uint16_t value) { pc::Write16(MonitorHeader + uint16_t(offset), value); }

    Toolkit& ui_;
    const Settings& settings_;
    uint16_t local_segment_ = 0;
};

}  // namespace ku::viewer
