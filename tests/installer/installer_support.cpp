#include "tests/installer/installer_support.h"

#include <sys/stat.h>

#include <cctype>

#include "host/distribution.h"
#include "installer/installer.h"

namespace ku::test {

const char* const PackageNames[9] = {
    "KuLodDir.BAT", "KuLodP_D.BAT", "KuLodPgm.BAT", "KuSv2Dsk.BAT", "KuDir.EXE",
    "KuRes.EXE",    "KuProblm.FRM", "KuDir.HLP",    "KuRead.ME",
};

std::string HostName(const std::string& dos_name) {
    std::string out;
    for (char c : dos_name) out.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

void InstallerTest::SetUp() {
    pc_.UseBuild(build());
    pc_.programs().Register<installer::Installer>("KUINSTAL", installer::InstallerLayout);
    diskette_ = pc_.MapDrive('A', TestDrive{.Floppy = true});
    pc_.MapDrive('C');
    // The real build's diskette carries the DOS executables, as the one made for DOS does.
    auto written = host::WriteDistributionDiskette(diskette_, DisketteProgramFolder());
    ASSERT_TRUE(written.Ok()) << written.Error();
}

std::string InstallerTest::DisketteProgramFolder() const {
    return build() == Build::RealMode ? RealProgramFolder() : std::string();
}

std::optional<uint16_t> InstallerTest::RunInstaller(const std::string& tail) {
    pc_.dos().files().drives().SetDefault(0);
    return pc_.Run("A:\\KUINSTAL.EXE", tail);
}

std::string InstallerTest::ProgressLine(const ScreenState& s, int k) {
    std::string line = s.Text.at(size_t(3 + k)).substr(1, 78);
    size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

// The host name of a package file in the diskette's folder.
std::string DisketteName(const std::string& name) {
    for (const char* file : host::DisketteFiles)
        if (HostName(file) == HostName(name)) return file;
    return name;
}

void InstallerTest::ExpectInstalled(const std::string& relative, const std::string& name) {
    std::string host_name = (relative.empty() ? "" : relative + "/") + HostName(name);
    std::optional<std::string> bytes = pc_.ReadHostFile('C', host_name);
    ASSERT_TRUE(bytes) << host_name << " is missing";
    std::optional<std::string> original = pc_.ReadHostFile('A', DisketteName(name));
    ASSERT_TRUE(original) << name;
    EXPECT_FALSE(bytes->empty());
    EXPECT_EQ(*bytes, *original) << host_name << " differs from the diskette's file";
    struct stat copied {}, source {};
    ASSERT_EQ(stat((pc_.HostFolder('C') + "/" + host_name).c_str(), &copied), 0);
    ASSERT_EQ(stat((diskette_ + "/" + DisketteName(name)).c_str(), &source), 0);
    // DOS keeps times to two seconds; the diskette's files are dated on a whole minute.
    EXPECT_EQ(copied.st_mtime, source.st_mtime) << host_name << " has another date and time";
}

int InstallerTest::InstalledCount(const std::string& relative) {
    int count = 0;
    for (const char* name : PackageNames)
        if (pc_.ReadHostFile('C', (relative.empty() ? "" : relative + "/") + HostName(name))) ++count;
    return count;
}

}  // namespace ku::test
