// The Program Exclusion List between the viewer and the monitor: the local list sent in the
// monitor's encoding, and the monitor's list fetched back into the viewer's.
#include "common/bytes.h"
#include "common/text.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {
constexpr uint16_t SlotBytes = resident::ExclusionSlotBytes;
}  // namespace

// Viewer to monitor: ";..." becomes nine NULs, an empty or blank-led text "+" and eight NULs,
// a name its text NUL-padded. No case is changed.
void Viewer::SendExclusions() {
    if (MonitorWord(offsetof(ResidentHeader, MonitorBusy)) != 0) {
        ui_.ShowMessage("In-memory directory in use; try later");
        MessageShown = 1;
        KeepMessage = 1;
        return;
    }
    ExclusionList scratch;
    static_assert(sizeof scratch == sizeof options_.ExclusionList);
    CopyBytes(&scratch, options_.ExclusionList, sizeof scratch);
    for (ExclusionSlot& slot : scratch.Slots) {
        uint16_t length = uint16_t(TextLength(slot.Name, SlotBytes));
        FillBytes(slot.Name + length, 0, uint16_t(SlotBytes - length));
        if (slot.Name[0] == ';') {
            FillBytes(slot.Name, 0, SlotBytes);
        } else if (slot.Name[0] == 0 || slot.Name[0] == ' ') {
            FillBytes(slot.Name, 0, SlotBytes);
            slot.Name[0] = '+';
        }
    }
    SetMonitorWord(offsetof(ResidentHeader, ViewerLock), 1);
    pc::WriteBlock(MonitorHeader + uint16_t(offsetof(ResidentHeader, Exclusions)), &scratch, sizeof scratch);
    SetMonitorWord(offsetof(ResidentHeader, ViewerLock), 0);
}

// Monitor to viewer: "+..." becomes empty, a slot that begins with NUL becomes ";".
void Viewer::FetchExclusions() {
    pc::ReadBlock(MonitorHeader + uint16_t(offsetof(ResidentHeader, Exclusions)), options_.ExclusionList,
                  sizeof options_.ExclusionList);
    for (char* slot : options_.ExclusionList) {
        if (slot[0] == '+') {
            FillBytes(slot, 0, SlotBytes);
        } else if (slot[0] == 0) {
            FillBytes(slot, 0, SlotBytes);
            slot[0] = ';';
        }
    }
}

void Viewer::RunSend() {
    if (ui_.AskYesNo("Overwrite - Are you sure?  Y/N") == Answer::No || !MonitorUsable) return;
    MessageShown = 0;
    SendExclusions();
}

}  // namespace ku::viewer
