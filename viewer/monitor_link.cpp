// The attach to the resident monitor and the local copy of its directory, the monitor's status
// on the message line, and the monitor's words the viewer changes: the emptied table and the
// count display.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "viewer/monitor_link.h"

namespace ku::viewer {

int16_t MonitorLink::AttachMonitor() {
    CopyBytes(LocalHeader.Signature, resident::SignatureText, sizeof LocalHeader.Signature);
    CopyBytes(LocalHeader.MonitorVersion, VersionText, sizeof LocalHeader.MonitorVersion);
    pc::FarPtr local = pc::DataArea() + data_area::LocalHeader;
    pc::WriteBlock(local, &LocalHeader, sizeof LocalHeader);

    ProbeResult probe = MultiplexProbeAt(local + uint16_t(offsetof(ResidentHeader, Signature)));
    if (!probe.Found) {
        MonitorUsable = MonitorLoaded = false;
        return -1;
    }
    MonitorHeader = probe.Header;

    char version[sizeof LocalHeader.MonitorVersion];
    pc::ReadBlock(MonitorHeader + uint16_t(offsetof(ResidentHeader, MonitorVersion)), version, sizeof version);
    if (!EqualBytes(version, LocalHeader.MonitorVersion, sizeof version)) {
        MonitorUsable = MonitorVersionOK = false;
        return -1;
    }

    // A table never holds more than 700 records; a header that says otherwise is not believed, so
    // that neither the block size nor the copy can run past 64 KB.
    uint16_t capacity = MonitorWord(offsetof(ResidentHeader, Capacity));
    if (capacity > resident::MaxCapacity) capacity = resident::MaxCapacity;
    dos::Status block = dos::Allocate(resident::TableParagraphs(capacity));
    if (!block.Ok()) {
        MonitorUsable = DirectoryMemoryOK = false;
        return -1;
    }
    LocalCopyAllocated = true;
    local_segment_ = block.Value();
    LocalHeader.TablePointer = pc::FarPtr(local_segment_, 0);
    uint16_t count = MonitorWord(offsetof(ResidentHeader, EntryCount));
    if (count > capacity) count = capacity;
    LocalHeader.EntryCount = count;
    LocalHeader.Capacity = capacity;

    DirEntry entry;
    for (uint16_t i = 0; i < count; ++i) {
        pc::ReadBlock(TableEntry(i), &entry, sizeof entry);
        pc::WriteBlock(LocalEntry(int16_t(i)), &entry, sizeof entry);
    }
    return int16_t(count - 1);
}

void MonitorLink::FreeLocalCopy() {
    if (LocalCopyAllocated) dos::Free(local_segment_);
}

pc::FarPtr MonitorLink::TableEntry(uint16_t index) const {
    pc::FarPtr table = pc::ReadFar(MonitorHeader + uint16_t(offsetof(ResidentHeader, TablePointer)));
    return table + uint16_t(index * resident::EntryBytes);
}

void MonitorLink::ShowMonitorStatus() const {
    ui_.RedrawMessageLine();
    ui_.SetColour(colours::Attention);
    ui_.GotoRowCol(MessageRow, 1);
    if (!MonitorLoaded)
        ui_.WriteText("KuRes(tm) not loaded; type \"KuRes <ENTER>\" from DOS");
    else if (!DirectoryMemoryOK)
        ui_.WriteText("Not enough memory for Directory");
    else
        ui_.WriteText(settings_.VersionMessage);
}

bool MonitorLink::ClearTable() {
    if (MonitorBusy()) return false;
    SetEntryCount(0);
    return true;
}

bool MonitorLink::ToggleCountDisplay() {
    if (MonitorWord(offsetof(ResidentHeader, CountDisplay)) != 0) {
        SetMonitorWord(offsetof(ResidentHeader, CountDisplay), 0);
        return true;
    }
    // The monitor paints the count on its next tick.
    SetMonitorWord(offsetof(ResidentHeader, CountDisplay), 1);
    return false;
}

}  // namespace ku::viewer
