#include "host/watch/activity_feed.h"

#include <cstddef>
#include <thread>

#include "common/resident_layout.h"
#include "platform/bios/cp437.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/host_reports.h"

namespace ku::host {

namespace {

// What a resident monitor's header says at this moment; nothing when none answers the probe.
struct MonitorState {
    bool Busy = false;
    bool Locked = false;
};

std::optional<MonitorState> AskMonitor(pc::Machine& machine) {
    pc::Regs probe;
    probe.AX = 0x5453;
    probe.SI = machine.dos().reports().Data().Offset;
    std::string signature(ku::resident::SignatureText, sizeof ku::resident::SignatureText);
    pc::Regs answer = machine.dos().reports().Raise(0x2F, probe, signature);
    if (answer.AX != 0xFFFF) return std::nullopt;
    pc::FarPtr header(answer.ES, answer.DI);
    MonitorState state;
    state.Busy = machine.memory.Read16(header + uint16_t(offsetof(ku::ResidentHeader, MonitorBusy))) != 0;
    state.Locked = machine.memory.Read16(header + uint16_t(offsetof(ku::ResidentHeader, ViewerLock))) != 0;
    return state;
}

// The DOS call a DOS program makes for each kind of access.
pc::dos::HostCall CallFor(HostAccessKind kind) {
    switch (kind) {
    case HostAccessKind::Read: return {0x3D, 0x00, {}, {}};
    case HostAccessKind::Write: return {0x3D, 0x01, {}, {}};
    case HostAccessKind::Create: return {0x3C, 0x00, {}, {}};
    case HostAccessKind::Execute: return {0x4B, 0x00, {}, {}};
    }
    return {};
}

}  // namespace

std::string HostProgramPath(const std::string& program) {
    if (program.empty()) return {};
    std::string path = "HOST:\\";
    for (size_t at = 0; at < program.size();) {
        std::optional<char32_t> c = pc::cp437::DecodeUtf8(program, at);
        std::optional<uint8_t> byte;
        if (c) byte = *c < 0x80 ? std::optional<uint8_t>(uint8_t(*c)) : pc::cp437::FromUnicode(*c);
        path.push_back(char(byte && *byte >= 0x20 ? *byte : uint8_t('?')));
    }
    return path.substr(0, pc::dos::HostReports::ProgramPathMax);
}

ActivityFeed::ActivityFeed(pc::EventSource& inner, FileWatcher& watcher, std::vector<char> letters)
    : inner_(inner), watcher_(watcher), letters_(std::move(letters)) {}

void ActivityFeed::WaitForInput(pc::Machine& machine) {
    Deliver(machine, Point::Waiting);
    inner_.WaitForInput(machine);
}

void ActivityFeed::Poll(pc::Machine& machine) {
    if (!pending_.empty() || watcher_.HasAccesses()) Deliver(machine, Point::DosEntry);
    inner_.Poll(machine);
}

void ActivityFeed::PollBusy(pc::Machine& machine) {
    if (!pending_.empty() || watcher_.HasAccesses()) Deliver(machine, Point::DosEntry);
    inner_.PollBusy(machine);
}

void ActivityFeed::Wait(pc::Machine& machine, std::chrono::milliseconds length, const std::function<void()>& check) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds Slice(20);
    Clock::time_point end = Clock::now() + length;
    for (;;) {
        if (check) check();
        Deliver(machine, Point::Waiting);
        Clock::time_point now = Clock::now();
        if (now >= end) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(Slice, end - now));
    }
    // What the host did until now, read from the kernel's queue before the PC goes on.
    Flush(machine);
}

void ActivityFeed::Flush(pc::Machine& machine) {
    watcher_.Settle(std::chrono::milliseconds(500));
    Deliver(machine, Point::Waiting);
}

void ActivityFeed::Deliver(pc::Machine& machine, Point point) {
    if (delivering_) return;  // the reports' own DOS calls pass safe points too
    taken_.clear();
    watcher_.Take(taken_);
    for (HostAccess& access : taken_) pending_.push_back(std::move(access));
    if (pending_.empty()) return;

    pc::dos::Dos& dos = machine.dos();
    uint8_t in_dos = dos.InDos();
    bool error_mode = machine.memory.Read8(pc::FarPtr(pc::dos::KernelDataSegment, pc::dos::kernel_data::ErrorMode)) != 0;
    if (error_mode || in_dos > (point == Point::Waiting ? 1 : 0)) return;
    // The host programs' process is made before the shell starts (a block made later would lie
    // above a resident monitor and keep the hot key from removing it).
    if (dos.reports().Psp() == 0) return;

    delivering_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    std::optional<MonitorState> monitor = AskMonitor(machine);
    if (monitor && monitor->Busy) return;  // after its recording
    bool locked = monitor && monitor->Locked;
    while (!pending_.empty()) {
        HostAccess access = std::move(pending_.front());
        pending_.pop_front();
        Report(machine, access, locked);
    }
}

void ActivityFeed::Report(pc::Machine& machine, const HostAccess& access, bool locked) {
    pc::dos::Drive* drive = access.Folder < letters_.size()
                                ? machine.dos().files().drives().ByLetter(letters_[access.Folder])
                                : nullptr;
    std::optional<std::string> path = drive ? drive->DosPathOf(access.Path) : std::nullopt;
    if (!path) {
        ++counts_.NoDosName;
        return;
    }
    pc::dos::HostCall call = CallFor(access.Kind);
    call.Path = std::string(1, drive->Letter()) + ":" + *path;
    call.Program = HostProgramPath(access.Program);
    machine.dos().reports().Report(call);
    ++counts_.Reported;
    if (locked) ++counts_.WhileLocked;
}

}  // namespace ku::host
