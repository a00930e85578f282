// Installation of the monitor: options, title, the checks that refuse it, the table block, the
// hooks, the inherited files closed, terminate and stay resident.

#include "common/dos_api.h"
#include "common/text.h"
#include "monitor/monitor.h"
#include "monitor/install_options.h"

namespace ku::monitor {

namespace {
constexpr char TitleStart[] = "KuRes ";
constexpr char TitleEnd[] = " - resident file usage monitor";
constexpr char OldDosText[] = "DOS Version must be 3 or above.  Bye....";
constexpr char AlreadyLoadedText[] = "KuRes already loaded.  No changes made.  Bye....";
constexpr char NoMemoryText[] = "Insufficient memory for DIRECTORY.  Bye....";
constexpr char LoadedText[] = "KuRes successfully loaded";

pc::FarPtr GetVector(uint8_t vector) {
    pc::Regs r;
    r.AX = uint16_t(0x3500 | vector);
    pc::Interrupt(0x21, r);
    return pc::FarPtr(r.ES, r.BX);
}

// Paragraphs from the PSP up to the one that holds the stack position, plus one.
uint16_t ParagraphsToStack() {
    pc::FarPtr stack = pc::StackPosition();
    return uint16_t((stack.Offset >> 4) + 1);
}

// Closes the standard handles the monitor was given (0 to 4) that refer to files. A resident
// program keeps its handles open, so the file of `KURES > LOG.TXT` would stay open behind the
// back of every later program that writes it. Devices stay open: nothing is lost by keeping them.
void CloseInheritedFiles() {
    for (uint16_t handle = 0; handle < 5; ++handle) {
        uint16_t info = 0;
        if (dos::DeviceInfo(handle, info).Ok() && (info & dos::DeviceInfoIsDevice) == 0) dos::Close(handle);
    }
}
}  // namespace

// Every message ends with LF then CR, in that order.
void Monitor::Say(const char* text) {
    dos::WriteHandle(1, text, uint16_t(TextLength(text, 0xFFFF)));
    dos::WriteHandle(1, "\n\r", 2);
}

uint8_t Monitor::Main() {
    // Keep only what code, data and stack need, so that the table lands right after this block.
    psp_ = dos::CurrentPsp();
    dos::Resize(psp_, ParagraphsToStack());
    environment_ = pc::PspView(psp_).EnvironmentSegment();
    uint8_t dos_major = uint8_t(dos::Version() & 0xFF);

    header_ = pc::DataArea() + data_area::Header;
    path_buffer_ = pc::DataArea() + data_area::PathBuffer;
    ResidentHeader initial = InitialResidentHeader();
    pc::WriteBlock(header_, &initial, sizeof initial);
    removal_request_ = 0;
    mono_counter_ = false;
    screen_probe_ticks_ = 41;
    beep_ticks_ = 0;
    fcb_drive_ = 0xFF;

    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    MonitorOptions options = ParseOptions(tail);
    mono_counter_ = options.MonoCounter;
    SetHeaderWord(offsetof(ResidentHeader, CountDisplay), options.CountDisplay);
    SetHeaderWord(offsetof(ResidentHeader, DiagnosticMode), options.DiagnosticMode);
    SetHeaderWord(offsetof(ResidentHeader, Capacity), options.Capacity);

    char title[48];
    uint16_t n = 0;
    for (const char* p = TitleStart; *p; ++p) title[n++] = *p;
    for (const char* p = resident::MonitorVersionText + 1; *p; ++p) title[n++] = *p;
    for (const char* p = TitleEnd; *p; ++p) title[n++] = *p;
    title[n] = 0;
    Say(title);

    if (dos_major < 3) {
        Say(OldDosText);
        return 1;
    }

    multiplex_hook_.Previous = GetVector(0x2F);
    ProbeResult probe = MultiplexProbeAt(header_ + uint16_t(offsetof(ResidentHeader, Signature)));
    SetHeaderWord(offsetof(ResidentHeader, ProbeCount), probe.Count);
    if (probe.Found) {
        Say(AlreadyLoadedText);
        return 1;
    }

    SetHeaderWord(offsetof(ResidentHeader, EntryCount), 0);
    dos::Status table = dos::Allocate(resident::TableParagraphs(options.Capacity));
    if (!table.Ok()) {
        Say(NoMemoryText);
        return 1;
    }
    table_segment_ = table.Value();
    pc::WriteFar(header_ + uint16_t(offsetof(ResidentHeader, TablePointer)), pc::FarPtr(table_segment_, 0));
    SetHeaderWord(offsetof(ResidentHeader, TableAllocated), 1);

    // What the handlers need to know of DOS before they run: where InDOS is, and a first answer
    // for the drive and the date in case a recording comes at a moment DOS must not be asked.
    pc::Regs r;
    r.AX = 0x3400;
    pc::Interrupt(0x21, r);
    in_dos_ = pc::FarPtr(r.ES, r.BX);
    FindDosRecords(dos_major, uint8_t(dos::Version() >> 8));
    known_drive_ = DefaultDrive(true);
    StampTime(true);

    // Recording starts only when everything else is in place: INT 21h last.
    pc::HookVector(0x09, keyboard_hook_, &Monitor::OnKeyboard, this);
    multiplex_hook_.Entry = pc::BindEntry(&Monitor::OnMultiplex, this, &multiplex_hook_.Previous);
    pc::Regs set;
    set.AX = 0x252F;
    set.DS = multiplex_hook_.Entry.Segment;
    set.DX = multiplex_hook_.Entry.Offset;
    pc::Interrupt(0x21, set);
    pc::HookVector(0x1C, timer_hook_, &Monitor::OnTimer, this);
    pc::HookVector(0x21, dos_hook_, &Monitor::OnDos, this);

    Say(LoadedText);
    CloseInheritedFiles();
    pc::TerminateResident(0, ParagraphsToStack());
}

}  // namespace ku::monitor
