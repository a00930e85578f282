#pragma once
// kupc's folders on the host: the data folder, the demo disk made in it on first run (C: with
// AUTOEXEC.BAT, a few folders of ordinary files and the package installed in C:\KU; A: an empty
// diskette), the distribution diskette for B: and the system drive Z: (COMMAND.COM and the
// package's programs), both written afresh at every start. Host file system only; knows nothing
// of the PC.

#include <cstddef>
#include <optional>
#include <string>

#include "program_interface/result.h"

namespace ku::host {

// --data-dir, else $XDG_DATA_HOME/kupc, else ~/.local/share/kupc.
std::string DataDirectory(const std::optional<std::string>& option);

struct DemoDisk {
    std::string C;  // host folder of drive C:
    std::string A;  // host folder of the diskette A:
};

// The demo disk under `data_dir`, made when it does not exist yet; fails with the message when
// the folders cannot be made.
pc::Result<DemoDisk, std::string> EnsureDemoDisk(const std::string& data_dir);

// The folder of drive Z: under `data_dir`, with COMMAND.COM and the package's program files.
pc::Result<std::string, std::string> PrepareSystemDrive(const std::string& data_dir);

// The package's manual, package/KUDIR.HLP, as kupc carries it; C:\KU\KUDIR.HLP of the demo disk.
extern const unsigned char PackageManual[];
extern const std::size_t PackageManualSize;

// The folder of drive B: under `data_dir`: the package's distribution diskette, its files
// written afresh (files the user added stay). An installed kupc puts there the diskette it was
// installed with, the real DOS executables included; otherwise the program files are the marks
// of the PC's programs.
pc::Result<std::string, std::string> PrepareDistributionDrive(const std::string& data_dir);

// The folder of an installed kupc's files, PREFIX/share/kupc beside PREFIX/bin/kupc: the
// distribution diskette with the real DOS executables (diskette/) and its image (KU102.IMA).
// Empty when this kupc runs from elsewhere, as from the build tree.
std::string InstalledShareFolder();

// The package's program files, as C:\KU and Z: hold them.
constexpr const char* PackageProgramFiles[][2] = {
    {"KURES.EXE", "KURES"},
    {"KUDIR.EXE", "KUDIR"},
    {"KUINSTAL.EXE", "KUINSTAL"},
};

// The programs that come with COMMAND.COM, on Z: only.
constexpr const char* SystemProgramFiles[][2] = {
    {"MORE.COM", "MORE"},
    {"FIND.EXE", "FIND"},
    {"SORT.EXE", "SORT"},
    {"MEM.EXE", "MEM"},
    {"ATTRIB.EXE", "ATTRIB"},
    {"XCOPY.EXE", "XCOPY"},
    {"TREE.COM", "TREE"},
    {"CHKDSK.EXE", "CHKDSK"},
    {"MOVE.EXE", "MOVE"},
    {"DELTREE.EXE", "DELTREE"},
    {"HELP.COM", "HELP"},
};

}  // namespace ku::host
