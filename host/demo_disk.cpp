#include "host/demo_disk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/distribution.h"
#include "platform/program_registry.h"

namespace ku::host {

namespace fs = std::filesystem;

namespace {

pc::Result<void, std::string> WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) {
        return pc::Fail("cannot write " + path.string());
    }
    return {};
}

// Writes `bytes` to `path` unless the file holds them already, as it does on every start but
// the first: a file left alone keeps its time, and a start costs no writes.
pc::Result<void, std::string> WriteFileIfChanged(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == bytes.size() && !ec) {
        std::ifstream in(path, std::ios::binary);
        std::string held(bytes.size(), '\0');
        if (in.read(held.data(), std::streamsize(held.size())) && held == bytes) return {};
    }
    return WriteFile(path, bytes);
}

// Text with DOS line ends.
std::string Dos(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct DemoFile {
    const char* Path;
    const char* Text;
};

constexpr DemoFile DemoFiles[] = {
    {"AUTOEXEC.BAT",
     "@ECHO OFF\n"
     "PROMPT $P$G\n"
     "PATH Z:\\;C:\\KU;C:\\DOS;C:\\UTIL\n"
     "C:\\KU\\KURES\n"
     "ECHO.\n"
     "ECHO Try DIR, TYPE C:\\DOCS\\LETTER.TXT, COPY C:\\DOS\\EDIT.COM A: or CLEANUP.\n"
     "ECHO F12 is the hot key (Ctrl + both Shift keys); EXIT or Ctrl+] powers off.\n"
     "ECHO To see which files are used: CD \\KU, then KUDIR (F1 there is the manual).\n"},
    {"CONFIG.SYS", "FILES=30\nBUFFERS=20\n"},
    {"DOS/README.TXT",
     "This folder stands for the DOS utilities of the demo PC.\n"
     "Copy a file to the diskette with:  COPY C:\\DOS\\EDIT.COM A:\n"},
    {"DOS/EDIT.COM", nullptr},
    {"DOS/FORMAT.COM", nullptr},
    {"DOCS/LETTER.TXT",
     "Dear Sir or Madam,\n\nthank you for your letter of the 3rd. The disk is full again.\n\nYours faithfully\n"},
    {"DOCS/REPORT.TXT", "Quarterly report\n================\n\nSales rose by 4 per cent.\n"},
    {"DOCS/NOTES.TXT", "- back up the accounts\n- ask about the new hard disk\n"},
    {"WORK/BUDGET.DAT", "1994;rent;1200\n1994;power;310\n1994;phone;95\n"},
    {"WORK/TODO.TXT", "Clean up the hard disk: run KUDIR and see what is never used.\n"},
    {"WORK/OLD/ARCHIVE.TXT", "Nobody has opened this file in years.\n"},
    {"UTIL/CLEANUP.BAT", "@ECHO OFF\nECHO Files in C:\\WORK:\nDIR C:\\WORK /W\n"},
};

}  // namespace

std::string DataDirectory(const std::optional<std::string>& option) {
    if (option) return *option;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "kupc").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "kupc").string();
}

pc::Result<DemoDisk, std::string> EnsureDemoDisk(const std::string& data_dir) {
    fs::path root = fs::path(data_dir) / "demo";
    DemoDisk disk{(root / "C").string(), (root / "A").string()};
    std::error_code ec;
    std::string manual(reinterpret_cast<const char*>(PackageManual), PackageManualSize);
    if (fs::exists(root, ec)) {
        fs::create_directories(disk.C, ec);
        fs::create_directories(disk.A, ec);
        // A demo disk made before the manual was shipped gets it beside the programs.
        fs::path manual_path = fs::path(disk.C) / "KU" / "KUDIR.HLP";
        if (fs::is_directory(manual_path.parent_path(), ec) && !fs::exists(manual_path, ec))
            (void)WriteFile(manual_path, manual);  // the disk serves without it
        return disk;
    }
    // Made in a scratch folder and renamed, so a half-made demo disk is never taken for one.
    fs::path scratch = fs::path(data_dir) / "demo.new";
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch / "C" / "KU", ec);
    fs::create_directories(scratch / "A", ec);
    if (ec) {
        return pc::Fail("cannot make the demo disk in " + scratch.string() + ": " + ec.message());
    }
    for (const DemoFile& file : DemoFiles) {
        fs::path path = scratch / "C" / file.Path;
        fs::create_directories(path.parent_path(), ec);
        std::string bytes = file.Text ? Dos(file.Text) : pc::ProgramRegistry::FileContent(path.stem().string());
        if (auto written = WriteFile(path, bytes); !written.Ok()) return pc::Fail(written.Error());
    }
    for (const auto& program : PackageProgramFiles)
        if (auto written = WriteFile(scratch / "C" / "KU" / program[0], pc::ProgramRegistry::FileContent(program[1]));
            !written.Ok())
            return pc::Fail(written.Error());
    // The manual lies beside the programs, so that KuDir started in C:\KU finds its help.
    if (auto written = WriteFile(scratch / "C" / "KU" / "KUDIR.HLP", manual); !written.Ok())
        return pc::Fail(written.Error());
    fs::rename(scratch, root, ec);
    if (ec) {
        return pc::Fail("cannot make the demo disk " + root.string() + ": " + ec.message());
    }
    return disk;
}

std::string InstalledShareFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    fs::path share = exe.parent_path().parent_path() / "share" / "kupc";
    if (exe.parent_path().filename() != "bin" || !fs::is_directory(share / "diskette", ec)) return std::string();
    return share.string();
}

pc::Result<std::string, std::string> PrepareDistributionDrive(const std::string& data_dir) {
    std::string folder = (fs::path(data_dir) / "demo" / "B").string();
    std::string share = InstalledShareFolder();
    std::string programs = share.empty() ? std::string() : (fs::path(share) / "diskette").string();
    if (auto written = WriteDistributionDiskette(folder, programs); !written.Ok())
        return pc::Fail(written.Error());
    return folder;
}

pc::Result<std::string, std::string> PrepareSystemDrive(const std::string& data_dir) {
    fs::path z = fs::path(data_dir) / "system";
    std::error_code ec;
    fs::create_directories(z, ec);
    if (ec) {
        return pc::Fail("cannot make the system drive folder " + z.string() + ": " + ec.message());
    }
    if (auto written = WriteFileIfChanged(z / "COMMAND.COM", pc::ProgramRegistry::FileContent("COMMAND")); !written.Ok())
        return pc::Fail(written.Error());
    for (const auto& program : PackageProgramFiles)
        if (auto written = WriteFileIfChanged(z / program[0], pc::ProgramRegistry::FileContent(program[1])); !written.Ok())
            return pc::Fail(written.Error());
    for (const auto& program : SystemProgramFiles)
        if (auto written = WriteFileIfChanged(z / program[0], pc::ProgramRegistry::FileContent(program[1])); !written.Ok())
            return pc::Fail(written.Error());
    return z.string();
}

}  // namespace ku::host
