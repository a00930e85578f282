#include "host/kupc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <map>
#include <thread>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "host/demo_disk.h"
#include "host/diskette_sets.h"
#include "host/input/key_script.h"
#include "host/input/script_input.h"
#include "host/interactive.h"
#include "host/package_programs.h"
#include "host/run_guard.h"
#include "host/watch/activity_feed.h"
#include "host/watch/file_watcher.h"
#include "host/watch/own_access_fs.h"
#include "platform/bios/bios.h"
#include "platform/bios/cp437.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/dos/host_reports.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/processes.h"
#include "platform/machine.h"
#include "platform/program_registry.h"

namespace ku::host {

namespace {

// The capacity of a 1.44 MB diskette: 2847 free clusters of 512 bytes.
constexpr uint64_t FloppyBytes = 1457664;

class StreamSink : public pc::TextSink {
public:
    StreamSink(std::ostream& out, OutputFailure& failure) : out_(out), failure_(failure) {}
    // Each line goes out as soon as it ends, so a run that is killed keeps what it wrote.
    void Write(std::string_view bytes) override {
        std::string text = text_.Convert(bytes);
        Put(text, text.find('\n') != std::string::npos);
    }
    void Finish() { Put(text_.Finish(), true); }
    // Ends the line the PC's output left open, so a snapshot starts on a line of its own.
    void EndLine() {
        Finish();
        if (!text_.AtLineStart()) Put(text_.Convert("\n"), true);
    }
    // Text of the host's own (a screen), after what the PC wrote.
    void Put(const std::string& text, bool flush) {
        if (failed_) return;
        errno = 0;
        out_ << text;
        if (flush) out_.flush();
        if (out_) return;
        failed_ = true;
        failure_.Note("standard output", errno);
    }

private:
    std::ostream& out_;
    OutputFailure& failure_;
    HostText text_;
    bool failed_ = false;
};

// The printer's paper: a host file, opened when the first character is printed and added to
// from run to run.
class FileSink : public pc::TextSink {
public:
    FileSink(std::string path, OutputFailure& failure) : path_(std::move(path)), failure_(failure) {}
    ~FileSink() override { Close(); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(std::string_view bytes) override {
        if (failed_) return;
        if (fd_ < 0) fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd_ < 0) return Fail(errno);
        while (!bytes.empty()) {
            ssize_t n = write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(errno);
            bytes.remove_prefix(size_t(n));
        }
    }
    // A file system may report a failed write only when the file is closed.
    void Close() {
        if (fd_ < 0) return;
        if (close(fd_) != 0 && !failed_) Fail(errno);
        fd_ = -1;
    }

private:
    void Fail(int error) {
        failed_ = true;
        failure_.Note("the printer's file " + path_, error);
    }

    std::string path_;
    OutputFailure& failure_;
    int fd_ = -1;
    bool failed_ = false;
};

// Can the printer's file be written (made, if it is not there yet)? Checked before the PC starts,
// so a bad --printer is an error at once and not lost output later.
bool PaperWritable(const std::filesystem::path& paper) {
    std::error_code ec;
    if (std::filesystem::exists(paper, ec))
        return std::filesystem::is_regular_file(paper, ec) && access(paper.c_str(), W_OK) == 0;
    std::filesystem::path folder = paper.parent_path().empty() ? std::filesystem::path(".") : paper.parent_path();
    return std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK | X_OK) == 0;
}

pc::DateTime StartTime(const KupcOptions& options) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    pc::DateTime start;
    start.Year = uint16_t(std::clamp(local.tm_year + 1900, 1980, 2099));
    start.Month = uint8_t(local.tm_mon + 1);
    start.Day = uint8_t(local.tm_mday);
    start.Hour = uint8_t(local.tm_hour);
    start.Minute = uint8_t(local.tm_min);
    start.Second = uint8_t(std::min(local.tm_sec, 59));
    if (options.Date) {
        start.Year = options.Date->Year;
        start.Month = options.Date->Month;
        start.Day = options.Date->Day;
    }
    if (options.Time) {
        start.Hour = options.Time->Hour;
        start.Minute = options.Time->Minute;
        start.Second = 0;
    }
    return start;
}

// Text of the host's (UTF-8) as the PC's code page 437; what it lacks becomes '?'.
std::string ToCodePage437(const std::string& text) {
    std::string dos;
    for (size_t at = 0; at < text.size();) {
        auto c = pc::cp437::DecodeUtf8(text, at);
        std::optional<uint8_t> byte;
        if (c) byte = *c < 0x80 ? std::optional<uint8_t>(uint8_t(*c)) : pc::cp437::FromUnicode(*c);
        dos.push_back(char(byte && *byte != 0 ? *byte : uint8_t('?')));
    }
    return dos;
}

// Puts the -c lines into a DOS block for COMMAND.COM's /L switch: each line with a NUL, then an
// empty line. The block belongs to DOS's root process, as the shell's own start-up data would.
std::optional<uint16_t> PlaceStartupLines(pc::Machine& machine, const std::vector<std::string>& lines) {
    std::string block;
    for (const std::string& line : lines) {
        block += ToCodePage437(line).substr(0, 127);
        block.push_back('\0');
    }
    block.push_back('\0');
    uint16_t largest = 0;
    auto& dos = machine.dos();
    auto segment = dos.blocks().Allocate(uint16_t((block.size() + 15) / 16), dos.processes().RootPsp(), largest);
    if (!segment.Ok()) return std::nullopt;
    machine.memory.WriteBlock(pc::FarPtr(segment.Value(), 0), block.data(), uint32_t(block.size()));
    return segment.Value();
}

}  // namespace

namespace {
// Tab, BEL and BS go out as themselves, as DOS acts on them; every other control character as
// the glyph the PC shows for it, so no escape sequence reaches the host.
bool PlainByte(uint8_t b) { return (b >= 0x20 && b < 0x7F) || b == '\t' || b == 0x07 || b == 0x08; }
}  // namespace

std::string HostText::Convert(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + size_t(pending_cr_));
    for (size_t i = 0; i < bytes.size();) {
        char c = bytes[i];
        if (c == '\r') {
            if (!at_line_start_) ++pending_cr_;
            ++i;
            continue;
        }
        if (c != '\n') out.append(size_t(pending_cr_), '\r');
        pending_cr_ = 0;
        at_line_start_ = c == '\n';
        // A run of plain characters goes out in one piece.
        size_t end = i;
        while (end < bytes.size() && PlainByte(uint8_t(bytes[end]))) ++end;
        if (end > i) {
            out.append(bytes.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '\n') out.push_back(c);
        else pc::cp437::AppendUtf8(out, pc::cp437::ToUnicode(uint8_t(c)));
        ++i;
    }
    return out;
}

std::string HostText::Finish() {
    std::string out(size_t(pending_cr_), '\r');
    pending_cr_ = 0;
    return out;
}

std::string ScreenSnapshot(const std::vector<std::string>& rows) {
    std::string out = "=== screen ===\n";
    for (const std::string& row : rows) out += pc::cp437::ToUtf8(row) + "\n";
    out += "=== end ===\n";
    return out;
}

namespace {

// The host file systems of the watched drives, each telling the watcher what the PC opens itself.
using WatchedFs = std::map<char, std::unique_ptr<OwnAccessFs>>;

// Drive Z: with the system's programs, then the demo disk's C: and A: or the drives the options
// name; the default drive. False with a message when one cannot be mapped.
bool MapDrives(const KupcOptions& options, pc::Machine& machine, const std::string& data_dir,
               const std::string& system_dir, WatchedFs& watched, std::ostream& err) {
    pc::dos::Drives& drives = machine.dos().files().drives();
    auto map = [&](char letter, const std::string& folder, const pc::dos::DriveOptions& drive_options) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec) && access(folder.c_str(), R_OK | X_OK) != 0) {
            err << "kupc: drive " << letter << ": the folder " << folder << " cannot be read\n";
            return false;
        }
        auto own = watched.find(letter);
        pc::dos::HostFs& fs = own != watched.end() ? static_cast<pc::dos::HostFs&>(*own->second) : drives.DefaultFs();
        if (auto mapped = drives.Map(letter, fs, folder, drive_options); !mapped.Ok()) {
            err << "kupc: drive " << letter << ": " << mapped.Error() << "\n";
            return false;
        }
        return true;
    };
    pc::dos::DriveOptions system_options;
    system_options.ReadOnly = true;
    system_options.Label = "KUPC";
    if (!map('Z', system_dir, system_options)) return false;

    char default_letter = 0;
    if (options.Drives.empty()) {
        pc::Result<DemoDisk, std::string> demo = EnsureDemoDisk(data_dir);
        if (!demo.Ok()) {
            err << "kupc: " << demo.Error() << "\n";
            return false;
        }
        pc::dos::DriveOptions c_options;
        c_options.Label = "DEMO";
        pc::dos::DriveOptions a_options;
        a_options.Removable = true;
        a_options.SizeLimit = FloppyBytes;
        if (!map('C', demo.Value().C, c_options) || !map('A', demo.Value().A, a_options)) return false;
        // B: holds the distribution diskette, written afresh at every start like drive Z:.
        pc::Result<std::string, std::string> b = PrepareDistributionDrive(data_dir);
        if (!b.Ok()) {
            err << "kupc: " << b.Error() << "\n";
            return false;
        }
        pc::dos::DriveOptions b_options;
        b_options.Removable = true;
        b_options.SizeLimit = FloppyBytes;
        b_options.Label = "KU_1_02";
        if (!map('B', b.Value(), b_options)) return false;
        default_letter = 'C';
    } else {
        for (const DriveOption& d : options.Drives) {
            pc::dos::DriveOptions drive_options;
            drive_options.Removable = d.Floppy;
            drive_options.ReadOnly = d.ReadOnly;
            drive_options.SizeLimit = d.SizeLimit;
            if (d.Floppy && !d.SizeLimit) drive_options.SizeLimit = FloppyBytes;
            if (!map(d.Letter, d.HostDir, drive_options)) return false;
            // The further diskettes are there to put in, as the first one is.
            for (const std::string& disk : d.Disks) {
                std::error_code ec;
                if (!std::filesystem::is_directory(disk, ec) || access(disk.c_str(), R_OK | X_OK) != 0) {
                    err << "kupc: drive " << d.Letter << ": the diskette folder " << disk << " cannot be read\n";
                    return false;
                }
            }
        }
        // C: when it is mapped, else the first fixed drive given, else the first one.
        for (const DriveOption& d : options.Drives)
            if (d.Letter == 'C') default_letter = 'C';
        for (const DriveOption& d : options.Drives)
            if (!default_letter && !d.Floppy) default_letter = d.Letter;
        if (!default_letter) default_letter = options.Drives.front().Letter;
    }
    drives.SetDefault(uint8_t(default_letter - 'A'));
    return true;
}

// Says once which drives reach a folder another drive reaches too, and how their files are named.
void ReportOverlaps(const pc::dos::Drives& drives, std::ostream& err) {
    for (const pc::dos::DriveOverlap& o : drives.Overlaps()) {
        err << "kupc: drive " << o.Inner << ": ";
        if (o.OuterPath)
            err << "is " << *o.OuterPath << " (the same host folder); files on " << o.Inner << ": are named through "
                << o.Outer << ":\n";
        else
            err << "lies inside drive " << o.Outer << ":'s folder where DOS cannot name it on " << o.Outer
                << ":; files on " << o.Inner << ": keep their own names\n";
    }
    err.flush();
}

// COMMAND.COM's switches: primary, AUTOEXEC.BAT or not, the -c lines in a DOS block, and exit
// after them when headless. Nothing when DOS has no memory for the lines.
std::optional<std::string> ShellTail(const KupcOptions& options, pc::Machine& machine, std::ostream& err) {
    std::string tail = " /P";
    if (options.NoAutoexec) tail += " /D";
    if (options.Lines.empty()) return tail;
    std::optional<uint16_t> lines = PlaceStartupLines(machine, options.Lines);
    if (!lines) {
        err << "kupc: no DOS memory for the -c lines\n";
        return std::nullopt;
    }
    char text[16];
    std::snprintf(text, sizeof text, " /L:%04X", *lines);
    tail += text;
    if (options.Headless) tail += " /X";
    return tail;
}

// Host file use beneath the watched drives' folders, raised in the PC: the watcher and the feed
// that raises what it sees at the PC's safe points.
struct Watching {
    std::unique_ptr<FileWatcher> Watcher;
    std::unique_ptr<ActivityFeed> Feed;
    OpenCounting Counting = OpenCounting::Merged;
    std::vector<std::string> Said;  // the lines that said how, for the terminal's notice
};

const char* MechanismText(WatchMechanism mechanism) {
    return mechanism == WatchMechanism::Fanotify ? "fanotify" : "inotify, which cannot name the programs";
}

// Starts watching the folders of the drives of --watch; says once how. False with a message when
// it cannot.
bool StartWatching(const KupcOptions& options, pc::Machine& machine, WatchedFs& watched, Watching& watching,
                   std::ostream& err) {
    if (options.Watch.empty()) return true;
    std::vector<std::string> folders;
    for (char letter : options.Watch) {
        std::error_code ec;
        pc::dos::Drive* drive = machine.dos().files().drives().ByLetter(letter);
        folders.push_back(std::filesystem::weakly_canonical(drive->Folder(), ec).string());
    }
    std::optional<WatchMechanism> use;
    if (options.WatchWith) use = *options.WatchWith == "fanotify" ? WatchMechanism::Fanotify : WatchMechanism::Inotify;
    watching.Counting = options.WatchExact ? OpenCounting::Exact : OpenCounting::Merged;
    auto started = StartFileWatcher(folders, use, watching.Counting);
    if (!started.Ok()) {
        err << "kupc: --watch: " << started.Error() << "\n";
        return false;
    }
    watching.Watcher = std::move(started.Value());
    for (auto& [letter, fs] : watched) fs->SetWatcher(watching.Watcher.get());
    // The process that stands for the host's programs lies below the shell, as a program loaded
    // at boot does.
    if (!machine.dos().reports().Prepare("KUPC")) {
        err << "kupc: --watch: no DOS memory for the host programs' process\n";
        return false;
    }
    for (size_t i = 0; i < folders.size(); ++i) {
        watching.Said.push_back("kupc: watching " + std::string(1, options.Watch[i]) + ": (" + folders[i] + ") with " +
                                MechanismText(watching.Watcher->Mechanism()));
        err << watching.Said.back() << "\n";
    }
    err.flush();
    return true;
}

// What became of the host's file use, counted: said at the end of every watched run.
void ReportWatching(const Watching& watching, std::ostream& err) {
    if (!watching.Watcher) return;
    WatchCounts seen = watching.Watcher->Counts();
    FeedCounts fed = watching.Feed->Counts();
    uint64_t handled = fed.Reported + fed.NoDosName;
    err << "kupc: host file use: " << fed.Reported << " raised in the PC";
    if (fed.WhileLocked) err << " (" << fed.WhileLocked << " while KuDir held the monitor's table)";
    err << ", " << fed.NoDosName << " in names DOS cannot see, " << seen.LostByKernel << " lost by the kernel's queue";
    if (seen.Accesses > handled) err << ", " << seen.Accesses - handled << " not raised before the PC powered off";
    if (watching.Counting == OpenCounting::Merged)
        err << "; opens of a file repeated faster than kupc reads them may count once (--watch-exact counts each)";
    err << "\n";
}

// The diskettes of each diskette drive: the folder it is mapped to, then its --disk folders.
DisketteSets CollectDiskettes(const KupcOptions& options, pc::Machine& machine) {
    DisketteSets sets;
    pc::dos::Drives& drives = machine.dos().files().drives();
    for (uint8_t i = 0; i < pc::dos::Drives::LastDrive; ++i) {
        pc::dos::Drive* drive = drives.Get(i);
        if (!drive || !drive->Options().Removable) continue;
        std::vector<std::string> folders = {drive->Folder()};
        for (const DriveOption& d : options.Drives)
            if (d.Letter == drive->Letter()) folders.insert(folders.end(), d.Disks.begin(), d.Disks.end());
        sets.Add(drive->Letter(), std::move(folders));
    }
    return sets;
}

struct RunEnd {
    int ExitCode = 0;
    bool ShowScreen = false;  // a headless run prints the screen it ended on
};

// Runs Z:\COMMAND.COM until the PC powers off; every way it can end becomes an exit code.
RunEnd RunShell(pc::Machine& machine, const std::string& tail, const KupcOptions& options,
                ScriptInput& script, InteractiveSession* session, const OutputFailure& output, std::ostream& err) {
    RunEnd end{0, options.ScreenAtExit};
    try {
        pc::dos::DosResult<uint16_t> code = machine.dos().processes().RunFromHost("Z:\\COMMAND.COM", tail);
        if (!code.Ok()) {
            err << "kupc: cannot start Z:\\COMMAND.COM (DOS error " << int(code.Error()) << ")\n";
            end.ExitCode = SetupFailed;
        } else {
            end.ExitCode = code.Value() & 0xFF;
        }
        if (options.Headless) script.ShowPendingScreens(machine);
    } catch (const pc::PowerOff& off) {
        end.ExitCode = off.ExitCode();
        bool unfinished = end.ExitCode == pc::InputSpentExit || end.ExitCode == TimeLimitReached;
        if (unfinished) end.ShowScreen = true;
        // Output that could not be written is said once the run has ended.
        if (!output.Failed() && (unfinished || end.ExitCode > SignalExitBase)) err << "kupc: " << off.what() << "\n";
    } catch (const pc::MachineFault& fault) {
        if (session) session->Render(machine);
        err << "kupc: the PC stopped: " << fault.what() << "\n";
        end = RunEnd{MachineStopped, true};
    } catch (const std::exception& failure) {
        err << "kupc: the PC stopped: " << failure.what() << "\n";
        end = RunEnd{MachineStopped, true};
    }
    end.ShowScreen = end.ShowScreen && options.Headless;
    return end;
}

// The key script of --keys, parsed once: a bad one ends the run before anything is set up.
std::optional<KeyScript> ReadKeys(const KupcOptions& options, std::ostream& err) {
    KeyScript keys;
    if (options.Keys) {
        keys = ParseKeyScript(*options.Keys);
        if (!keys.Ok()) {
            err << "kupc: --keys: " << keys.Error->Message << " (at character " << keys.Error->Offset + 1 << ")\n";
            return std::nullopt;
        }
    }
    return keys;
}

// Input: the key script when headless, the terminal otherwise.
void ConnectInput(const KupcOptions& options, pc::Machine& machine, const KeyScript& keys, Terminal* terminal,
                  DisketteSets& diskettes, ScriptInput& script, std::unique_ptr<InteractiveSession>& session,
                  StreamSink& mirror, OutputFailure& output) {
    if (options.Headless) {
        script.Add(keys.Items);
        script.SetScreenCallback([&mirror](pc::Machine& m) {
            mirror.EndLine();
            mirror.Put(ScreenSnapshot(m.bios().ScreenText()), true);
        });
        machine.SetEventSource(&script);
        machine.SetConsoleMirror(&mirror);
    } else {
        session = std::make_unique<InteractiveSession>(*terminal);
        session->SetOutputFailure(&output);
        session->SetDiskettes(&diskettes);
        // A script's items come before the terminal's keys; ticks and snapshots belong to
        // headless runs.
        for (const ScriptItem& item : keys.Items) session->PreScript(item);
        machine.SetEventSource(session.get());
    }
}

// {Wait MS}: the host's file use raised as it comes, the time limit and signals heeded.
void HeedWaits(ScriptInput& script, Watching& watching, RunGuard& guard) {
    script.SetWaitCallback([&watching, &guard](pc::Machine& m, std::chrono::milliseconds length) {
        auto check = [&] { guard.CheckNow(); };
        if (watching.Feed) return watching.Feed->Wait(m, length, check);
        auto end = std::chrono::steady_clock::now() + length;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            check();
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(20), end - now));
        }
    });
}

// The terminal's own screen is hidden while the PC runs: what kupc said there at the start shows
// over the PC's screen for a moment too.
void NotifyStart(InteractiveSession& session, const Watching& watching) {
    std::vector<std::string> notice;
    for (const std::string& line : watching.Said) notice.push_back(ToCodePage437(line));
    session.Notify(std::move(notice));
}

// After the shell: the last screen when asked for, the output finished, what the watcher saw;
// the exit code of the run.
int EndRun(const RunEnd& end, pc::Machine& machine, StreamSink& mirror, FileSink& printer, InteractiveSession* session,
           Terminal* terminal, Watching& watching, OutputFailure& output, std::ostream& err) {
    if (end.ShowScreen) {
        mirror.EndLine();
        mirror.Put(ScreenSnapshot(machine.bios().ScreenText()), true);
    }
    mirror.Finish();
    printer.Close();
    if (session) {
        session->Render(machine);
        if (int write_error = terminal->WriteError()) output.Note("the terminal", write_error);
    }
    ReportWatching(watching, err);
    // Output lost is the end of the run that counts, whatever came before it.
    if (output.Failed()) {
        if (!output.Message().empty()) err << "kupc: " << output.Message() << "\n";
        return output.ExitCode();
    }
    return end.ExitCode;
}

}  // namespace

int RunKupc(const KupcOptions& options, std::ostream& out, std::ostream& err, Terminal* terminal) {
    std::optional<KeyScript> keys = ReadKeys(options, err);
    if (!keys) return SetupFailed;
    if (!options.Headless && !terminal) {
        err << "kupc: no terminal (use --headless)\n";
        return SetupFailed;
    }

    std::string data_dir = DataDirectory(options.DataDir);
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    pc::Result<std::string, std::string> system_dir = PrepareSystemDrive(data_dir);
    if (!system_dir.Ok()) {
        err << "kupc: " << system_dir.Error() << "\n";
        return SetupFailed;
    }

    pc::ProgramRegistry programs;
    RegisterPackagePrograms(programs);
    pc::MachineConfig config;
    config.Start = StartTime(options);
    config.Mono = options.Mono;
    config.RealModePackage = options.RealModePackage;
    config.DosMajor = options.DosMajor;
    config.DosMinor = options.DosMinor;
    // The watched drives' file systems and the watcher outlive the PC, which refers to them.
    WatchedFs watched;
    for (char letter : options.Watch) watched[letter] = std::make_unique<OwnAccessFs>(pc::dos::MakeHostFs());
    Watching watching;
    pc::Machine machine(config, programs);
    if (!MapDrives(options, machine, data_dir, system_dir.Value(), watched, err)) return SetupFailed;
    ReportOverlaps(machine.dos().files().drives(), err);
    DisketteSets diskettes = CollectDiskettes(options, machine);
    if (auto unplayable = diskettes.Check(*keys)) {
        err << "kupc: --keys: " << *unplayable << "\n";
        return SetupFailed;
    }
    if (!StartWatching(options, machine, watched, watching, err)) return SetupFailed;

    // The printer's file lies next to the demo disk's drives, or in the data folder.
    std::filesystem::path paper_dir = std::filesystem::path(data_dir) / (options.Drives.empty() ? "demo" : "");
    std::string paper = options.PrinterFile.value_or((paper_dir / "PRINTER.TXT").string());
    if (!PaperWritable(paper)) {
        err << "kupc: --printer: cannot write " << paper << "\n";
        return SetupFailed;
    }
    // Output that cannot be written ends the run at the PC's next safe point.
    OutputFailure output;
    FileSink printer(paper, output);
    machine.bios().printer().SetSink(&printer);

    // Input: the key script when headless, the terminal otherwise.
    ScriptInput script;
    std::unique_ptr<InteractiveSession> session;
    StreamSink mirror(out, output);
    ConnectInput(options, machine, *keys, terminal, diskettes, script, session, mirror, output);
    if (session) NotifyStart(*session, watching);
    script.SetDeviceCallback([&diskettes](pc::Machine& m, const ScriptItem& item) { diskettes.Apply(m, item); });
    if (watching.Watcher) {
        watching.Feed = std::make_unique<ActivityFeed>(*machine.events(), *watching.Watcher, options.Watch);
        machine.SetEventSource(watching.Feed.get());
    }
    std::optional<std::chrono::seconds> limit;
    if (options.TimeLimitSeconds) limit = std::chrono::seconds(*options.TimeLimitSeconds);
    RunGuard guard(*machine.events(), limit, &output);
    machine.SetEventSource(&guard);
    HeedWaits(script, watching, guard);

    std::optional<std::string> tail = ShellTail(options, machine, err);
    if (!tail) return SetupFailed;
    // What was said so far stays on the terminal's own screen; messages of the run wait until
    // the PC has given the terminal back.
    std::ostringstream held;
    if (session) {
        if (auto entered = terminal->Enter(); !entered.Ok()) {
            err << "kupc: " << entered.Error() << "\n";
            return SetupFailed;
        }
    }
    std::ostream& run_err = session ? static_cast<std::ostream&>(held) : err;
    RunEnd end = RunShell(machine, *tail, options, script, session.get(), output, run_err);
    int code = EndRun(end, machine, mirror, printer, session.get(), terminal, watching, output, run_err);
    if (session) {
        terminal->Leave();
        err << held.str();
    }
    return code;
}

}  // namespace ku::host
