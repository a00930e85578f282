#pragma once
// kupc's command line: the options as typed, checked and turned into one KupcOptions value.
// Knows nothing of the PC it configures; host/kupc.cpp applies the result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "program_interface/result.h"

namespace ku::host {

// One --drive L=DIR[,floppy][,ro][,size=BYTES].
struct DriveOption {
    char Letter = 'C';
    std::string HostDir;
    bool Floppy = false;
    bool ReadOnly = false;
    std::optional<uint64_t> SizeLimit;
    // --disk L=DIR: the further diskettes of a diskette drive, in order (the drive starts with
    // HostDir, its first).
    std::vector<std::string> Disks;
};

// One --disk L=DIR, as given.
struct DiskOption {
    char Letter = 'A';
    std::string HostDir;
};

struct KupcOptions {
    std::vector<DriveOption> Drives;
    std::vector<DiskOption> Disks;  // as given; each is also in its drive's Disks
    std::vector<std::string> Lines;  // -c, in order
    bool NoAutoexec = false;
    bool Headless = false;
    std::optional<std::string> Keys;
    bool ScreenAtExit = false;
    std::optional<pc::DateTime> Date;  // only the date fields are set
    std::optional<pc::DateTime> Time;  // only hour and minute are set
    bool Mono = false;
    bool RealModePackage = false;  // --real-mode-package
    uint8_t DosMajor = 5;
    uint8_t DosMinor = 0;
    std::optional<std::string> PrinterFile;
    std::optional<std::string> DataDir;  // --data-dir: where the demo disk and drive Z: live
    std::optional<uint32_t> TimeLimitSeconds;  // --time-limit: wall-clock seconds a run may take
    std::vector<char> Watch;  // --watch L: drives whose host folder's file use is raised in the PC
    // --watch-with: the mechanism asked for; empty for the best one this process may use.
    std::optional<std::string> WatchWith;
    bool WatchExact = false;  // fanotify counts every open (each open on the host then waits for kupc)
    bool AllowSystemFolder = false;  // --allow-system-folder: a --drive may be a system folder
    bool Help = false;
    bool Version = false;
};

// The options, or the one line for stderr that says what is wrong with them.
using OptionsResult = pc::Result<KupcOptions, std::string>;

OptionsResult ParseOptions(const std::vector<std::string>& args);

// The usage text of --help.
const char* UsageText();

// The line of --version: "kupc" and the package's version.
std::string VersionText();

// Is `folder` (resolved through its links and "..") the host's root or a system folder, which a
// drive maps only with --allow-system-folder: /, /dev, /proc and /sys and what lies beneath
// them, and the folders /bin, /boot, /etc, /lib, /run, /sbin, /usr and /var themselves.
bool IsSystemFolder(const std::string& folder);

}  // namespace ku::host
