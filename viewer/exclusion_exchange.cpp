// The Program Exclusion List between the viewer and the monitor: the options' list sent in the
// monitor's encoding, and the monitor's list fetched back into the options.
#include "common/bytes.h"
#include "common/text.h"
#include "viewer/monitor_link.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

namespace {
constexpr uint16_t SlotBytes = resident::ExclusionSlotBytes;
}  // namespace

// Viewer to monitor: ";..." becomes nine NULs, an empty or blank-led text "+" and eight NULs,
// a name its text NUL-padded. No case is changed.
bool MonitorLink::SendExclusions(const ViewerOptions& options) {
    if (MonitorBusy()) return false;
    ExclusionList scratch;
    static_assert(sizeof scratch == sizeof options.ExclusionList);
    CopyBytes(&scratch, options.ExclusionList, sizeof scratch);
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
    LockTable(true);
    pc::WriteBlock(MonitorHeader + uint16_t(offsetof(ResidentHeader, Exclusions)), &scratch, sizeof scratch);
    LockTable(false);
    return true;
}

// Monitor to viewer: "+..." becomes empty, a slot that begins with NUL becomes ";".
void ViewerContext::FetchExclusions(pc::FarPtr monitor_header) {
    pc::ReadBlock(monitor_header + uint16_t(offsetof(ResidentHeader, Exclusions)), Options.ExclusionList,
                  sizeof Options.ExclusionList);
    for (char* slot : Options.ExclusionList) {
        if (slot[0] == '+') {
            FillBytes(slot, 0, SlotBytes);
        } else if (slot[0] == 0) {
            FillBytes(slot, 0, SlotBytes);
            slot[0] = ';';
        }
    }
}

}  // namespace ku::viewer
