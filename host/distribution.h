#pragma once
// The distribution diskette of the package: the nine package files that KuInstal copies (the
// four batch files, the two programs, the problem form, the manual and the read-me) and
// KUINSTAL.EXE itself, written into a host folder with the release date and time. The texts are
// the files of package/, built in; the program files are those of the PC or the real DOS
// executables. Host file system only.

#include <cstddef>
#include <string>

#include "program_interface/result.h"

namespace ku::host {

// A text file of package/ as the build took it; the manual is kupc's PackageManual.
struct PackageText {
    const char* Name;
    const unsigned char* Bytes;
    size_t Size;
};
constexpr size_t PackageTextCount = 6;
extern const PackageText PackageTexts[PackageTextCount];

// The date and time every file of the diskette carries: the release, 1 June 1994, 1:02.
struct ReleaseStamp {
    int Year = 1994, Month = 6, Day = 1, Hour = 1, Minute = 2;
};

// The files of the diskette in the order KuInstal copies them, then KUINSTAL.EXE.
constexpr const char* DisketteFiles[] = {
    "KuLodDir.BAT", "KuLodP_D.BAT", "KuLodPgm.BAT", "KuSv2Dsk.BAT", "KUDIR.EXE",
    "KURES.EXE",    "KuProblm.FRM", "KUDIR.HLP",    "KuRead.ME",    "KUINSTAL.EXE",
};

// The bytes of diskette file `name`: a text with DOS line ends, or a program file. Empty for
// a name that is not on the diskette.
std::string DisketteFileBytes(const std::string& name);

// Writes the diskette's files into `folder` (made when missing), each dated with the release
// stamp. The program files are the marks of the PC's programs, or, with `program_folder`, the
// real DOS executables of that folder (KURES.EXE, KUDIR.EXE, KUINSTAL.EXE), which carry the
// same marks. Fails with the message when a file cannot be read or written.
pc::Result<void, std::string> WriteDistributionDiskette(const std::string& folder,
                                                        const std::string& program_folder = std::string());

}  // namespace ku::host
