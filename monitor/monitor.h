#pragma once
// KuRes, the resident file-usage monitor: one object per run whose members are the resident
// state. Main is the installation; the four handlers record watched DOS calls (INT 21h, 2Fh),
// paint the entry counter and carry out the hot-key removal (INT 1Ch, 09h). The header and the
// path buffer live in the monitor's data area, the table in a DOS block of its own. Touches no
// other program's memory except through DOS and the tables DOS and the BIOS document.

#include <stddef.h>
#include <stdint.h>

#include "common/resident_layout.h"
#include "monitor/watched_calls.h"
#include "program_interface/program_api.h"

namespace ku::monitor {

// The data area: the ResidentHeader other programs reach through the multiplex pointer, then the
// PathBuffer that DOS fills for function 60h and 47h.
namespace data_area {
constexpr uint16_t Header = 0x0000;
constexpr uint16_t PathBuffer = 0x0080;
constexpr uint16_t PathBufferBytes = 128;
constexpr uint16_t Bytes = PathBuffer + PathBufferBytes;
}  // namespace data_area
static_assert(data_area::Header + sizeof(ResidentHeader) <= data_area::PathBuffer);

// The memory the monitor's image asks for. The stack is also the private stack of the multiplex
// handler, sized for a whole recording.
constexpr pc::ProgramLayout MonitorLayout{0x1800, 0x0100, data_area::Bytes, 0x0800};

class Monitor : public pc::Program {
public:
    uint8_t Main() override;

private:
    // Installation (installation.cpp).
    void Say(const char* text);

    // Recording (recording.cpp).
    static pc::HandlerResult OnDos(void* self, pc::Regs& regs);
    // The rare path of OnDos, kept out of line so that an unwatched call stays cheap.
    [[gnu::noinline]] void OnNotableDosCall(const pc::Regs& regs, uint8_t kind);
    static pc::HandlerResult OnMultiplex(void* self, pc::Regs& regs);
    void RecordAccess(WatchedCall call);
    void Record(const WatchedCall& call, bool dos_free);
    bool DosIsFree() const;
    bool CanonicalName(pc::FarPtr name);
    uint8_t DefaultDrive(bool dos_free);
    bool CurrentDirectory(uint8_t drive_number, char (&answer)[65]);
    // The current directory of drive `drive_number` (1 = A:) from DOS's table, as 47h gives it.
    bool TableDirectory(uint8_t drive_number, char (&answer)[65]) const;
    void FindDosRecords(uint8_t dos_major, uint8_t dos_minor);
    void StampTime(bool dos_free);
    bool FindProgramName();

    // Counter and removal (counter_removal.cpp).
    static pc::HandlerResult OnTimer(void* self, pc::Regs& regs);
    static pc::HandlerResult OnKeyboard(void* self, pc::Regs& regs);
    void Tick();
    void ProbeScreen();
    void PaintCounter();
    bool RemovalMomentIsSafe() const;
    bool RemovalCheck() const;
    void Remove();

    uint16_t HeaderWord(size_t offset) const { return pc::Read16(header_ + uint16_t(offset)); }
    void SetHeaderWord(size_t offset, uint16_t value) { pc::Write16(header_ + uint16_t(offset), value); }

    // Installation facts.
    pc::FarPtr header_;
    pc::FarPtr path_buffer_;
    pc::FarPtr in_dos_;  // DOS's InDOS flag; the byte before it is the critical-error flag
    // DOS's own records, read while DOS must not be asked: the current-directory table of the
    // list of lists (DOS 3.1 and later) and the swappable data area with the current drive and
    // the date (DOS 4 and later). A zero segment: this DOS has none.
    pc::FarPtr cds_;
    uint16_t cds_entry_bytes_ = 0;
    uint8_t cds_entries_ = 0;
    pc::FarPtr sda_;
    uint16_t psp_ = 0;
    uint16_t environment_ = 0;
    uint16_t table_segment_ = 0;
    pc::HookRecord keyboard_hook_;
    pc::HookRecord multiplex_hook_;
    pc::HookRecord timer_hook_;
    pc::HookRecord dos_hook_;

    // Recording work state. Invariant: `recording_` is true exactly while MonitorBusy is 1 by the
    // monitor's own hand; the work state below is in use only then.
    bool recording_ = false;
    bool on_private_stack_ = false;
    AccessRoute route_ = AccessRoute::Dos;
    uint8_t fcb_drive_ = 0xFF;
    DirEntry template_{};
    char path_[data_area::PathBufferBytes] = {};
    // The function of the outermost DOS call, noted as it passes with InDOS 0.
    bool outer_console_ = false;  // the outermost DOS call noted is a console function
    // What the monitor last learned from DOS, for the moments it must not ask.
    uint8_t known_drive_ = 2;
    uint8_t known_month_ = 1;
    uint8_t known_day_ = 1;

    // Counter display and removal state.
    bool mono_counter_ = false;
    uint16_t screen_probe_ticks_ = 41;
    uint16_t video_segment_ = 0xB800;
    uint16_t columns_ = 80;
    uint16_t beep_ticks_ = 0;
    uint16_t removal_request_ = 0;
    bool in_timer_ = false;
};

}  // namespace ku::monitor
