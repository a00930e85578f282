// Recording of file accesses: the DOS and multiplex handlers and RecordAccess, which asks DOS
// for the canonical name, the drive, the directory, the time and the calling program, and stores
// the access in the table.

#include "common/bytes.h"
#include "common/text.h"
#include "monitor/directory_table.h"
#include "monitor/monitor.h"
#include "monitor/path_split.h"

namespace ku::monitor {

namespace {
// DOS keeps an environment within 32 KB.
constexpr uint16_t EnvironmentLimit = 0x8000;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint16_t OwnerOfBlockAt(uint16_t segment) { return pc::MemoryBlockView::OfBlock(segment).Owner(); }

// The offset of the empty string that ends an environment's strings, or `limit` when none does
// before it. Read a run at a time: on a processor that translates code, a call for each byte
// costs more than the scan.
uint16_t EndOfStrings(uint16_t environment, uint16_t limit) {
    char run[32];
    bool string_start = true;
    for (uint16_t at = 0; at < limit;) {
        uint16_t left = uint16_t(limit - at);
        uint16_t n = left < uint16_t(sizeof run) ? left : uint16_t(sizeof run);
        pc::ReadBlock(pc::FarPtr(environment, at), run, n);
        for (uint16_t k = 0; k < n; ++k) {
            if (run[k] != 0) {
                string_start = false;
            } else if (string_start) {
                return uint16_t(at + k);
            } else {
                string_start = true;
            }
        }
        at = uint16_t(at + n);
    }
    return limit;
}
}  // namespace

// Every DOS call passes here. An unwatched call costs a look at its kind and a compare.
pc::HandlerResult Monitor::OnDos(void* self, pc::Regs& regs) {
    auto* me = static_cast<Monitor*>(self);
    uint8_t kind = CallKinds.Kind[regs.AH()];
    bool console = (kind & call_kind::Console) != 0;
    if ((kind & call_kind::Watchable) != 0 || console != me->outer_console_) me->OnNotableDosCall(regs, kind);
    return pc::HandlerResult::PassOn;
}

void Monitor::OnNotableDosCall(const pc::Regs& regs, uint8_t kind) {
    // A watched call while a recording runs (a DOS call made from inside it, or an interrupt-
    // driven program calling DOS meanwhile) goes on unrecorded, leaving the work state alone.
    WatchedCall call;
    if ((kind & call_kind::Watchable) != 0 && !recording_ && ClassifyDosCall(regs, call)) RecordAccess(call);
    // The call DOS is about to take is the outermost one when InDOS is still 0: while it runs
    // InDOS is 1, and a removal may use DOS then only if it is a console function. Only that
    // kind matters, so InDOS is read only when the kind of the noted call would change.
    bool console = (kind & call_kind::Console) != 0;
    if (console != outer_console_ && pc::Read8(in_dos_) == 0) outer_console_ = console;
}

pc::HandlerResult Monitor::OnMultiplex(void* self, pc::Regs& regs) {
    auto* me = static_cast<Monitor*>(self);
    if (regs.AX == resident::ProbeFunction) {
        // Answered with registers alone, so a probe is served even when it arrives while the
        // monitor already runs on its private stack.
        char given[8];
        char own[8];
        pc::ReadBlock(pc::FarPtr(regs.DS, regs.SI), given, sizeof given);
        pc::ReadBlock(me->header_ + uint16_t(offsetof(ResidentHeader, Signature)), own, sizeof own);
        if (EqualBytes(given, own, sizeof own)) {
            regs.AX = resident::ProbeAnswer;
            regs.ES = me->header_.Segment;
            regs.DI = me->header_.Offset;
            return pc::HandlerResult::Answered;
        }
        regs.CX = uint16_t(regs.CX + 1);
        return pc::HandlerResult::PassOn;
    }
    // The internal open is recorded on the private stack. A nested one (raised by a DOS service
    // that the recording itself called) would reuse that stack, so it goes on unrecorded.
    if (regs.AX == resident::InternalOpenFunction && !me->on_private_stack_ && !me->recording_) {
        me->on_private_stack_ = true;
        me->RecordAccess(ClassifyInternalOpen(regs));
        me->on_private_stack_ = false;
    }
    return pc::HandlerResult::PassOn;
}

// DOS may be asked on the multiplex route only when no DOS call is in progress, or when the one
// in progress is a console function, which DOS lets resident programs interrupt with calls above
// 0Ch (the rule of INT 28h), and no critical error is being handled. The INT 21h route is always
// free: the monitor asks DOS at the very moment its caller does.
bool Monitor::DosIsFree() const {
    uint8_t in_dos = pc::Read8(in_dos_);
    uint8_t critical = pc::Read8(pc::FarPtr(in_dos_.Segment, uint16_t(in_dos_.Offset - 1)));
    if (critical != 0) return false;
    return in_dos == 0 || (in_dos == 1 && outer_console_);
}

void Monitor::RecordAccess(WatchedCall call) {
    // An extended FCB holds a standard one that begins 7 bytes further on.
    if (call.Fcb && pc::Read8(call.Name) == 0xFF) call.Name = call.Name + 7;
    route_ = call.Route;
    pc::EnableInterrupts();
    if (HeaderWord(offsetof(ResidentHeader, ViewerLock)) != 0) return;

    recording_ = true;
    SetHeaderWord(offsetof(ResidentHeader, MonitorBusy), 1);
    Record(call, call.Route == AccessRoute::Dos || DosIsFree());
    SetHeaderWord(offsetof(ResidentHeader, MonitorBusy), 0);
    recording_ = false;
}

void Monitor::Record(const WatchedCall& call, bool dos_free) {
    // The canonical name; the raw bytes for FCBs, the multiplex route and when DOS refuses.
    bool canonical = call.Route == AccessRoute::Dos && !call.Fcb && CanonicalName(call.Name);
    if (!canonical) pc::ReadBlock(call.Name, path_, 80);
    if (call.Fcb) fcb_drive_ = FcbToText(path_);

    uint8_t flags = AccessFlagsOf(call);
    path_[80] = 0;
    UpperCase(path_, 80);
    uint16_t length = TextLength(path_, 80);
    if (length == 0) return;

    SplitResult split = SplitPath(path_, length, template_);
    if (!split.DriveGiven) {
        uint16_t letter = call.Fcb && fcb_drive_ != 0 ? uint16_t('A' + fcb_drive_ - 1)
                                                      : uint16_t('A' + DefaultDrive(dos_free));
        template_.Drive = char(letter > 'Z' ? 'Z' : letter);
    }
    if (!split.DirectoryGiven) {
        char answer[65];
        uint8_t drive_number = uint8_t(template_.Drive - 'A' + 1);
        bool known = dos_free ? CurrentDirectory(drive_number, answer) : TableDirectory(drive_number, answer);
        if (!known) answer[0] = 0;
        DirectoryFromCurrent(answer, template_.Directory);
    }
    StampTime(dos_free);

    FillBytes(template_.ProgramName, 0, sizeof template_.ProgramName);
    if (FindProgramName()) {
        ProgramNameFromPath(path_, template_.ProgramName);
        ExclusionList exclusions;
        pc::ReadBlock(header_ + uint16_t(offsetof(ResidentHeader, Exclusions)), &exclusions, sizeof exclusions);
        if (IsExcluded(template_.ProgramName, exclusions)) return;
    }
    if (HeaderWord(offsetof(ResidentHeader, DiagnosticMode)) != 0) {
        InterruptCodeText code = CodeTextOf(call);
        CopyBytes(template_.ProgramName, &code, sizeof code);
    }
    StoreAccess(header_, template_, flags);
}

// Function 60h into the PathBuffer; false when DOS reports an error.
bool Monitor::CanonicalName(pc::FarPtr name) {
    pc::Regs r;
    r.AX = 0x6000;
    r.DS = name.Segment;
    r.SI = name.Offset;
    r.ES = path_buffer_.Segment;
    r.DI = path_buffer_.Offset;
    pc::Interrupt(0x21, r);
    if (r.CF()) return false;
    pc::ReadBlock(path_buffer_, path_, 81);
    return true;
}

// Where DOS keeps what the monitor reads while DOS is busy: 52h gives the list of lists, whose
// current-directory table has entries of 51h bytes in DOS 3 and 58h later; 5D06h gives the
// swappable data area, read for the current drive (16h) and the date (30h, 31h) as DOS 4 and
// later lay it out.
void Monitor::FindDosRecords(uint8_t dos_major, uint8_t dos_minor) {
    if (dos_major > 3 || (dos_major == 3 && dos_minor >= 10)) {
        pc::Regs lists;
        lists.AX = 0x5200;
        pc::Interrupt(0x21, lists);
        pc::FarPtr list(lists.ES, lists.BX);
        cds_ = pc::ReadFar(list + 0x16);
        cds_entries_ = pc::Read8(list + 0x21);
        cds_entry_bytes_ = dos_major >= 4 ? 0x58 : 0x51;
    }
    if (dos_major >= 4) {
        pc::Regs area;
        area.AX = 0x5D06;
        pc::Interrupt(0x21, area);
        if (!area.CF()) sda_ = pc::FarPtr(area.DS, area.SI);
    }
}

bool Monitor::TableDirectory(uint8_t drive_number, char (&answer)[65]) const {
    if (cds_.Segment == 0 || drive_number == 0 || drive_number > cds_entries_) return false;
    pc::FarPtr entry = cds_ + uint16_t((drive_number - 1) * cds_entry_bytes_);
    if ((pc::Read16(entry + 0x43) & 0xC000) == 0) return false;  // neither a physical nor a network drive
    uint16_t root = pc::Read16(entry + 0x4F);
    if (root > 2) return false;  // a substituted or joined drive: its path is not DOS's answer
    pc::ReadBlock(entry + uint16_t(root + 1), answer, 64);
    answer[64] = 0;
    return true;
}

// 0 for A:. When DOS must not be asked: DOS's own record of it, else the drive DOS last reported.
uint8_t Monitor::DefaultDrive(bool dos_free) {
    if (!dos_free) {
        uint8_t recorded = sda_.Segment != 0 ? pc::Read8(sda_ + 0x16) : 0xFF;
        return recorded < 26 ? recorded : known_drive_;
    }
    pc::Regs r;
    r.AX = 0x1900;
    pc::Interrupt(0x21, r);
    known_drive_ = r.AL();
    return known_drive_;
}

// Function 47h for drive `drive_number` (1 = A:); false when DOS reports an error.
bool Monitor::CurrentDirectory(uint8_t drive_number, char (&answer)[65]) {
    pc::Regs r;
    r.AX = 0x4700;
    r.SetDL(drive_number);
    r.DS = path_buffer_.Segment;
    r.SI = path_buffer_.Offset;
    pc::Interrupt(0x21, r);
    if (r.CF()) return false;
    pc::ReadBlock(path_buffer_, answer, 64);
    answer[64] = 0;
    return true;
}

// Month, day, hour and minute of the template. When DOS must not be asked, the time comes from
// the BIOS tick count (ticks since midnight, 1,573,040 a day) and the date from DOS's swappable
// data area, or where there is none the one DOS last reported.
void Monitor::StampTime(bool dos_free) {
    if (dos_free) {
        pc::Regs date;
        date.AX = 0x2A00;
        pc::Interrupt(0x21, date);
        known_month_ = date.DH();
        known_day_ = date.DL();
        pc::Regs time;
        time.AX = 0x2C00;
        pc::Interrupt(0x21, time);
        template_.AccessHour = time.CH();
        template_.AccessMinute = time.CL();
    } else {
        uint32_t ticks = uint32_t(pc::Read16(pc::FarPtr(pc::bda::Segment, pc::bda::TickCount))) |
                         (uint32_t(pc::Read16(pc::FarPtr(pc::bda::Segment, pc::bda::TickCount + 2))) << 16);
        if (ticks >= 1573040) ticks = 1573039;
        uint32_t minutes = ticks * 1440 / 1573040;
        template_.AccessHour = uint8_t(minutes / 60);
        template_.AccessMinute = uint8_t(minutes % 60);
    }
    if (!dos_free && sda_.Segment != 0) {
        // A DOS whose area keeps no date there leaves other bytes: only a date is taken.
        uint8_t month = pc::Read8(sda_ + 0x31), day = pc::Read8(sda_ + 0x30);
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
            known_month_ = month;
            known_day_ = day;
        }
    }
    template_.AccessMonth = known_month_;
    template_.AccessDay = known_day_;
}

// The path of the program that made the call, from its PSP, the memory block headers and its
// environment, into path_. Function 51h is asked on every route: DOS 3 and later answer it
// without switching to an internal stack, so it is safe even while DOS is busy.
bool Monitor::FindProgramName() {
    pc::Regs r;
    r.AX = 0x5100;
    pc::Interrupt(0x21, r);
    uint16_t psp = r.BX;
    if (psp == 0 || OwnerOfBlockAt(psp) != psp) return false;
    uint16_t environment = pc::PspView(psp).EnvironmentSegment();
    if (environment == 0 || OwnerOfBlockAt(environment) != psp) return false;

    // Skip the strings up to the empty one, within the environment's own block.
    uint32_t block_bytes = pc::MemoryBlockView::OfBlock(environment).SizeBytes();
    uint16_t limit = uint16_t(block_bytes < EnvironmentLimit ? block_bytes : EnvironmentLimit);
    uint16_t at = EndOfStrings(environment, limit);
    if (uint32_t(at) + 3 >= limit) return false;
    uint16_t count = pc::Read16(pc::FarPtr(environment, uint16_t(at + 1)));
    if (count < 1 || count >= 10) return false;
    pc::FarPtr path(environment, uint16_t(at + 3));
    if (!IsLetter(char(pc::Read8(path)))) return false;
    pc::ReadBlock(path, path_, 81);
    path_[80] = 0;
    return true;
}

}  // namespace ku::monitor
