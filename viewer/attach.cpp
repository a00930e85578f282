// The attach to the resident monitor and the local copy of its directory, and the Clear command,
// which empties the monitor's table.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "viewer/viewer.h"

namespace ku::viewer {

void Viewer::AttachMonitor() {
    CopyBytes(LocalHeader.Signature, resident::SignatureText, sizeof LocalHeader.Signature);
    CopyBytes(LocalHeader.MonitorVersion, VersionText, sizeof LocalHeader.MonitorVersion);
    pc::FarPtr local = pc::DataArea() + data_area::LocalHeader;
    pc::WriteBlock(local, &LocalHeader, sizeof LocalHeader);

    ProbeResult probe = MultiplexProbeAt(local + uint16_t(offsetof(ResidentHeader, Signature)));
    if (!probe.Found) {
        MonitorUsable = MonitorLoaded = 0;
        LastIndex = -1;
        return;
    }
    MonitorHeader = probe.Header;

    char version[sizeof LocalHeader.MonitorVersion];
    pc::ReadBlock(MonitorHeader + uint16_t(offsetof(ResidentHeader, MonitorVersion)), version, sizeof version);
    if (!EqualBytes(version, LocalHeader.MonitorVersion, sizeof version)) {
        MonitorUsable = MonitorVersionOK = 0;
        LastIndex = -1;
        return;
    }

    // A table never holds more than 700 records; a header that says otherwise is not believed, so
    // that neither the block size nor the copy can run past 64 KB.
    uint16_t capacity = MonitorWord(offsetof(ResidentHeader, Capacity));
    if (capacity > resident::MaxCapacity) capacity = resident::MaxCapacity;
    dos::Status block = dos::Allocate(resident::TableParagraphs(capacity));
    if (!block.ok) {
        MonitorUsable = DirectoryMemoryOK = 0;
        LastIndex = -1;
        return;
    }
    LocalCopyAllocated = 1;
    local_segment_ = block.value;
    LocalHeader.TablePointer = pc::FarPtr(local_segment_, 0);
    uint16_t count = MonitorWord(offsetof(ResidentHeader, EntryCount));
    if (count > capacity) count = capacity;
    LocalHeader.EntryCount = count;
    LocalHeader.Capacity = capacity;

    pc::FarPtr table = pc::ReadFar(MonitorHeader + uint16_t(offsetof(ResidentHeader, TablePointer)));
    DirEntry entry;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t at = uint16_t(i * resident::EntryBytes);
        pc::ReadBlock(table + at, &entry, sizeof entry);
        pc::WriteBlock(pc::FarPtr(local_segment_, at), &entry, sizeof entry);
    }
    LastIndex = int16_t(count - 1);
}

void Viewer::ClearDirectory() {
    if (MonitorWord(offsetof(ResidentHeader, MonitorBusy)) != 0) {
        ui_.ShowMessage("In-memory directory in use; try later");
        MessageShown = 1;
        KeepMessage = 1;
        return;
    }
    SetMonitorWord(offsetof(ResidentHeader, EntryCount), 0);
    LastIndex = -1;
    FillBytes(MarkTable, ' ', sizeof MarkTable);
    MarkedCount = 0;
}

}  // namespace ku::viewer
