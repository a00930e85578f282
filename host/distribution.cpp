#include "host/distribution.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "host/demo_disk.h"
#include "platform/program_registry.h"

namespace ku::host {

namespace fs = std::filesystem;

namespace {

// CR LF line ends: a lone LF gets its CR; lines that have one keep it.
std::string WithDosLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

bool IsProgramFile(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".EXE"; }

std::time_t ReleaseTime() {
    ReleaseStamp stamp;
    std::tm tm{};
    tm.tm_year = stamp.Year - 1900;
    tm.tm_mon = stamp.Month - 1;
    tm.tm_mday = stamp.Day;
    tm.tm_hour = stamp.Hour;
    tm.tm_min = stamp.Minute;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

std::string DisketteFileBytes(const std::string& name) {
    if (name == "KUDIR.HLP")
        return WithDosLineEnds(std::string_view(reinterpret_cast<const char*>(PackageManual), PackageManualSize));
    for (const PackageText& text : PackageTexts)
        if (name == text.Name)
            return WithDosLineEnds(std::string_view(reinterpret_cast<const char*>(text.Bytes), text.Size));
    if (IsProgramFile(name))
        return pc::ProgramRegistry::FileContent(name.substr(0, name.size() - 4));
    return std::string();
}

pc::Result<void, std::string> WriteDistributionDiskette(const std::string& folder, const std::string& program_folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return pc::Fail("cannot make the diskette folder " + folder + ": " + ec.message());
    }
    auto stamp = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(ReleaseTime()));
    for (const char* name : DisketteFiles) {
        fs::path path = fs::path(folder) / name;
        std::string bytes;
        if (!program_folder.empty() && IsProgramFile(name)) {
            fs::path program = fs::path(program_folder) / name;
            std::ifstream in(program, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in || bytes.empty()) {
                return pc::Fail("cannot read " + program.string());
            }
        } else {
            bytes = DisketteFileBytes(name);
        }
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
            out.close();
            if (!out) {
                return pc::Fail("cannot write " + path.string());
            }
        }
        fs::last_write_time(path, stamp, ec);
        if (ec) {
            return pc::Fail("cannot date " + path.string());
        }
    }
    return {};
}

}  // namespace ku::host
