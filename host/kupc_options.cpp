#include "host/kupc_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>

namespace ku::host {

namespace {

// A day: enough for any run, and far from overflowing the clock arithmetic.
constexpr uint32_t MaxTimeLimit = 86400;

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool IsFlagWord(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '=') return false;
    return true;
}

pc::Result<DriveOption, std::string> ParseDrive(std::string_view text) {
    DriveOption drive;
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0])))
        return pc::Fail("--drive wants L=DIR[,floppy][,ro][,size=BYTES], got \"" + std::string(text) + "\"");
    drive.Letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (drive.Letter == 'Z')
        return pc::Fail("--drive: Z: is the built-in system drive");
    std::string_view rest = text.substr(2);
    // The folder runs to the first comma that starts a known flag, so folders with commas work.
    size_t pos = 0;
    size_t cut = std::string_view::npos;
    while ((pos = rest.find(',', pos)) != std::string_view::npos) {
        std::string_view tail = rest.substr(pos + 1);
        if (tail.starts_with("floppy") || tail.starts_with("ro") || tail.starts_with("size=")) {
            cut = pos;
            break;
        }
        ++pos;
    }
    drive.HostDir = std::string(rest.substr(0, cut));
    // A misspelt flag would otherwise become part of the folder's name; a folder that exists
    // with a comma in its name is still taken as it is.
    size_t last_comma = drive.HostDir.rfind(',');
    if (last_comma != std::string::npos && IsFlagWord(std::string_view(drive.HostDir).substr(last_comma + 1))) {
        std::error_code ec;
        if (!std::filesystem::is_directory(drive.HostDir, ec))
            return pc::Fail("--drive: unknown flag \"" + drive.HostDir.substr(last_comma + 1) +
                            "\" (flags: floppy, ro, size=BYTES)");
    }
    if (drive.HostDir.empty())
        return pc::Fail("--drive " + std::string(1, drive.Letter) + ": no folder given");
    std::string_view flags = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    while (!flags.empty()) {
        size_t comma = flags.find(',');
        std::string_view flag = flags.substr(0, comma);
        flags = comma == std::string_view::npos ? std::string_view() : flags.substr(comma + 1);
        if (flag == "floppy") {
            drive.Floppy = true;
        } else if (flag == "ro") {
            drive.ReadOnly = true;
        } else if (flag.starts_with("size=")) {
            uint64_t bytes = 0;
            if (!ParseNumber(flag.substr(5), bytes) || bytes == 0)
                return pc::Fail("--drive: size wants a number of bytes above 0, got \"" +
                                std::string(flag.substr(5)) + "\"");
            drive.SizeLimit = bytes;
        } else {
            return pc::Fail("--drive: unknown flag \"" + std::string(flag) + "\"");
        }
    }
    return drive;
}

std::optional<pc::DateTime> ParseDate(std::string_view text) {
    // YYYY-MM-DD
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    pc::DateTime d;
    unsigned year = 0, month = 0, day = 0;
    if (!ParseNumber(text.substr(0, 4), year) || !ParseNumber(text.substr(5, 2), month) ||
        !ParseNumber(text.substr(8, 2), day))
        return std::nullopt;
    // DOS keeps dates from 1980 to 2099.
    if (year < 1980 || year > 2099 || !pc::Clock::ValidDate(uint16_t(year), uint8_t(month), uint8_t(day)))
        return std::nullopt;
    d.Year = uint16_t(year);
    d.Month = uint8_t(month);
    d.Day = uint8_t(day);
    return d;
}

std::optional<pc::DateTime> ParseTime(std::string_view text) {
    // HH:MM
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3) return std::nullopt;
    unsigned hour = 0, minute = 0;
    if (!ParseNumber(text.substr(0, colon), hour) || !ParseNumber(text.substr(colon + 1), minute)) return std::nullopt;
    if (hour > 23 || minute > 59) return std::nullopt;
    pc::DateTime t;
    t.Hour = uint8_t(hour);
    t.Minute = uint8_t(minute);
    return t;
}

bool ParseVersion(std::string_view text, uint8_t& major, uint8_t& minor) {
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    unsigned a = 0, b = 0;
    if (!ParseNumber(text.substr(0, dot), a) || !ParseNumber(text.substr(dot + 1), b)) return false;
    if (a < 2 || a > 9 || b > 99) return false;
    major = uint8_t(a);
    minor = uint8_t(b);
    return true;
}

}  // namespace

bool IsSystemFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text == "/") return true;
    // The kernel's own file systems: nothing in them is a folder of files.
    for (std::string_view tree : {"/dev", "/proc", "/sys"})
        if (text == tree || (text.starts_with(tree) && text[tree.size()] == '/')) return true;
    for (std::string_view system : {"/bin", "/boot", "/etc", "/lib", "/run", "/sbin", "/usr", "/var"})
        if (text == system) return true;
    return false;
}

std::string VersionText() { return std::string("kupc ") + KU_VERSION; }

namespace {

using Step = pc::Result<void, std::string>;

// One option of the command line: what parses it and what --help says of it.
struct OptionSpec {
    const char* Name;
    const char* OtherName;  // a second spelling, or nullptr
    // The form of its value as --help shows it; nullptr for a flag, which takes none.
    const char* Value;
    // Said when the value is missing; nullptr when a missing value is checked as an empty one.
    const char* Missing;
    // The lines of --help after the name; none for an option --help leaves out.
    std::vector<const char*> Usage;
    Step (*Apply)(const std::string& value, KupcOptions& o);
};

Step ApplyDrive(const std::string& value, KupcOptions& o) {
    auto drive = ParseDrive(value);
    if (!drive.Ok()) return pc::Fail(drive.Error());
    for (const DriveOption& d : o.Drives)
        if (d.Letter == drive.Value().Letter) return pc::Fail("--drive: " + std::string(1, d.Letter) + ": is mapped twice");
    o.Drives.push_back(drive.Value());
    return {};
}

Step ApplyDisk(const std::string& value, KupcOptions& o) {
    if (value.size() < 3 || !std::isalpha(uint8_t(value[0])) || value[1] != '=')
        return pc::Fail("--disk wants L=DIR, got \"" + value + "\"");
    o.Disks.push_back({char(std::toupper(uint8_t(value[0]))), value.substr(2)});
    return {};
}

Step ApplyDate(const std::string& value, KupcOptions& o) {
    o.Date = ParseDate(value);
    if (!o.Date) return pc::Fail("--date wants a date YYYY-MM-DD from 1980 to 2099, got \"" + value + "\"");
    return {};
}

Step ApplyTime(const std::string& value, KupcOptions& o) {
    o.Time = ParseTime(value);
    if (!o.Time) return pc::Fail("--time wants a time HH:MM, got \"" + value + "\"");
    return {};
}

Step ApplyTimeLimit(const std::string& value, KupcOptions& o) {
    uint32_t seconds = 0;
    if (!ParseNumber(std::string_view(value), seconds) || seconds == 0 || seconds > MaxTimeLimit)
        return pc::Fail("--time-limit wants a number of seconds from 1 to " + std::to_string(MaxTimeLimit) + ", got \"" +
                        value + "\"");
    o.TimeLimitSeconds = seconds;
    return {};
}

Step ApplyWatch(const std::string& value, KupcOptions& o) {
    if (value.size() > 2 || value.empty() || !std::isalpha(uint8_t(value[0])) || (value.size() == 2 && value[1] != ':'))
        return pc::Fail("--watch wants a drive letter, got \"" + value + "\"");
    char letter = char(std::toupper(uint8_t(value[0])));
    if (letter == 'Z') return pc::Fail("--watch: Z: is the built-in system drive");
    if (std::find(o.Watch.begin(), o.Watch.end(), letter) == o.Watch.end()) o.Watch.push_back(letter);
    return {};
}

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& Options() {
    static const std::vector<OptionSpec> options = {
        {"--drive", nullptr, "L=DIR[,floppy][,ro][,size=BYTES]", "--drive wants L=DIR",
         {"map drive L to a host folder (repeatable)"}, ApplyDrive},
        {"--disk", nullptr, "L=DIR", "--disk wants L=DIR",
         {"a further diskette of the diskette drive L (repeatable, in", "order; the key script's {Disk L N} puts it in)"},
         ApplyDisk},
        {"-c", nullptr, "LINE", "-c wants a command line",
         {"a command line run after AUTOEXEC.BAT (repeatable, in order)"},
         [](const std::string& v, KupcOptions& o) -> Step {
             o.Lines.push_back(v);
             return {};
         }},
        {"--no-autoexec", nullptr, nullptr, nullptr, {"do not run C:\\AUTOEXEC.BAT"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.NoAutoexec = true;
             return {};
         }},
        {"--headless", nullptr, nullptr, nullptr,
         {"no terminal; DOS standard output goes to stdout; the PC",
          "powers off after the last -c line; the exit code is the", "ERRORLEVEL of the last program"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.Headless = true;
             return {};
         }},
        {"--keys", nullptr, "SCRIPT", "--keys wants a key script",
         {"keys for programs: text and {Enter} {F1} {Alt+X} {HotKey}",
          "{Tick N} {Wait MS} {Screen} ...; {Ctrl+C} and", "{Ctrl+Break} also reach a program that runs on without",
          "waiting for a key; the diskettes and the printer:",
          "{Disk A N} {Eject A} {Insert A} {Protect A on|off}", "{Printer on|off|paper-out|busy} (in a terminal too,",
          "before its own keys)"},
         [](const std::string& v, KupcOptions& o) -> Step {
             o.Keys = v;
             return {};
         }},
        {"--screen-at-exit", nullptr, nullptr, nullptr, {"print the last screen when the PC powers off"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.ScreenAtExit = true;
             return {};
         }},
        {"--time-limit", nullptr, "SECONDS", nullptr,
         {"end the run after this much wall-clock time: the screen,", "a message and exit code 97"}, ApplyTimeLimit},
        {"--date", nullptr, "YYYY-MM-DD", "--date wants YYYY-MM-DD", {"start date of the virtual clock"}, ApplyDate},
        {"--time", nullptr, "HH:MM", "--time wants HH:MM", {"start time of the virtual clock"}, ApplyTime},
        {"--mono", nullptr, nullptr, nullptr, {"monochrome adapter (mode 7)"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.Mono = true;
             return {};
         }},
        {"--real-mode-package", nullptr, nullptr, nullptr,
         {"run the package's real DOS executables (KURES.EXE, KUDIR.EXE,", "KUINSTAL.EXE built for DOS) on the PC's x86 processor"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.RealModePackage = true;
             return {};
         }},
        {"--dos-version", nullptr, "N.M", nullptr, {"the DOS version programs see (default 5.0)"},
         [](const std::string& v, KupcOptions& o) -> Step {
             if (!ParseVersion(v, o.DosMajor, o.DosMinor)) return pc::Fail("--dos-version wants N.M from 2.0 to 9.99");
             return {};
         }},
        {"--printer", nullptr, "FILE", nullptr,
         {"where printer output goes (default: PRINTER.TXT next to", "the demo disk's drives, or in the data folder)"},
         [](const std::string& v, KupcOptions& o) -> Step {
             if (v.empty()) return pc::Fail("--printer wants a file name");
             o.PrinterFile = v;
             return {};
         }},
        {"--data-dir", nullptr, "DIR", nullptr,
         {"the data folder (default $XDG_DATA_HOME/kupc or", "~/.local/share/kupc)"},
         [](const std::string& v, KupcOptions& o) -> Step {
             if (v.empty()) return pc::Fail("--data-dir wants a folder");
             o.DataDir = v;
             return {};
         }},
        {"--watch", nullptr, "L", nullptr,
         {"raise the file use of host programs beneath drive L's",
          "folder in the PC, as DOS calls a resident monitor records", "(repeatable); {Wait MS} in --keys lets time pass for it"},
         ApplyWatch},
        {"--watch-with", nullptr, "fanotify|inotify", nullptr,
         {"how (default: fanotify where kupc may use it,", "which names the programs; else inotify, which cannot)"},
         [](const std::string& v, KupcOptions& o) -> Step {
             if (v != "fanotify" && v != "inotify") return pc::Fail("--watch-with wants fanotify or inotify, got \"" + v + "\"");
             o.WatchWith = v;
             return {};
         }},
        {"--watch-exact", nullptr, nullptr, nullptr,
         {"count every open of a file, however fast they come", "(fanotify; each open on the host then waits for kupc)"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.WatchExact = true;
             return {};
         }},
        {"--allow-system-folder", nullptr, nullptr, nullptr,
         {"let --drive map the host's root or a system folder (/dev,", "/etc, /usr, ...), which kupc otherwise refuses"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.AllowSystemFolder = true;
             return {};
         }},
        {"--version", nullptr, nullptr, nullptr, {"print kupc's version and exit"},
         [](const std::string&, KupcOptions& o) -> Step {
             o.Version = true;
             return {};
         }},
        {"--help", "-h", nullptr, nullptr, {},
         [](const std::string&, KupcOptions& o) -> Step {
             o.Help = true;
             return {};
         }},
    };
    return options;
}

const OptionSpec* FindOption(const std::string& name) {
    for (const OptionSpec& option : Options())
        if (name == option.Name || (option.OtherName && name == option.OtherName)) return &option;
    return nullptr;
}

// One option of `args` at `i`, applied to `o`; `i` moves past a value given as the next argument.
Step ApplyArgument(const std::vector<std::string>& args, size_t& i, KupcOptions& o) {
    std::string name = args[i];
    std::optional<std::string> inline_value;  // --name=value
    if (name.starts_with("--")) {
        size_t eq = name.find('=');
        if (eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
    }
    const OptionSpec* option = FindOption(name);
    // A flag given a value is no option kupc knows.
    if (!option || (!option->Value && inline_value))
        return pc::Fail("unknown option \"" + args[i] + "\" (kupc --help lists the options)");
    std::string value;
    if (option->Value) {
        if (inline_value) value = *inline_value;
        else if (i + 1 < args.size()) value = args[++i];
        else if (option->Missing) return pc::Fail(option->Missing);
    }
    return option->Apply(value, o);
}

// The checks of the options together, once each has been read.
Step CheckCombination(KupcOptions& o) {
    // The further diskettes join the set of their drive, which must be a diskette drive.
    for (const DiskOption& disk : o.Disks) {
        auto drive = std::find_if(o.Drives.begin(), o.Drives.end(), [&](const DriveOption& d) { return d.Letter == disk.Letter; });
        std::string name = "--disk " + std::string(1, disk.Letter) + "=" + disk.HostDir;
        if (drive == o.Drives.end()) return pc::Fail(name + ": drive " + std::string(1, disk.Letter) + ": is not given with --drive");
        if (!drive->Floppy) return pc::Fail(name + ": drive " + std::string(1, disk.Letter) + ": is not a diskette drive (,floppy)");
        if (!o.AllowSystemFolder && IsSystemFolder(disk.HostDir))
            return pc::Fail(name + ": a system folder of the host, where DOS programs would create and delete "
                                   "files (--allow-system-folder maps it all the same)");
        drive->Disks.push_back(disk.HostDir);
    }
    // DOS programs create, overwrite and delete files in a drive's folder: the host's own folders
    // only when asked for twice.
    if (!o.AllowSystemFolder)
        for (const DriveOption& d : o.Drives)
            if (IsSystemFolder(d.HostDir))
                return pc::Fail("--drive " + std::string(1, d.Letter) + "=" + d.HostDir +
                                ": a system folder of the host, where DOS programs would create and delete "
                                "files (--allow-system-folder maps it all the same)");
    // Each watched drive is one that the run maps: given with --drive, or C: and A: of the
    // demo disk.
    for (char letter : o.Watch) {
        bool mapped = o.Drives.empty() ? (letter == 'C' || letter == 'A')
                                       : std::any_of(o.Drives.begin(), o.Drives.end(),
                                                     [&](const DriveOption& d) { return d.Letter == letter; });
        if (!mapped) return pc::Fail("--watch " + std::string(1, letter) + ": is not a mapped drive");
    }
    if (o.WatchWith && o.Watch.empty()) return pc::Fail("--watch-with: no drive is watched (--watch L)");
    if (o.WatchExact && o.Watch.empty()) return pc::Fail("--watch-exact: no drive is watched (--watch L)");
    if (o.WatchExact && o.WatchWith == "inotify") return pc::Fail("--watch-exact: inotify cannot count every open");
    return {};
}

// --help's lines of the options: the name and value form, then the text from column 26 (on the
// same line when the form leaves room, else after two spaces).
std::string OptionsUsage() {
    constexpr size_t TextColumn = 26;
    std::string text;
    for (const OptionSpec& option : Options()) {
        if (option.Usage.empty()) continue;
        std::string line = std::string("  ") + option.Name;
        if (option.Value) line += std::string(" ") + option.Value;
        line += line.size() < TextColumn ? std::string(TextColumn - line.size(), ' ') : std::string("  ");
        text += line + option.Usage[0] + "\n";
        for (size_t k = 1; k < option.Usage.size(); ++k) text += std::string(TextColumn, ' ') + option.Usage[k] + "\n";
    }
    return text;
}

}  // namespace

OptionsResult ParseOptions(const std::vector<std::string>& args) {
    KupcOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        Step applied = ApplyArgument(args, i, o);
        if (!applied.Ok()) return pc::Fail(applied.Error());
    }
    Step checked = CheckCombination(o);
    if (!checked.Ok()) return pc::Fail(checked.Error());
    return o;
}

const char* UsageText() {
    static const std::string text =
        "usage: kupc [options]\n"
        "Runs the simulated PC with DOS and the Ku package. Without --drive it starts on the\n"
        "demo disk (C: and the diskette A: in the data folder).\n"
        "\n" +
        OptionsUsage() +
        "\n"
        "Exit codes: the ERRORLEVEL of the last program; 2 a bad option or a drive that\n"
        "cannot be set up; 97 the time limit is over; 98 the PC stopped on a fault; 99 a\n"
        "program waits for a key and the key script is spent; 128+N signal N stopped kupc.\n"
        "\n"
        "In the terminal: F12 is the hot key Ctrl+Left Shift+Right Shift; F11 opens the panel of\n"
        "the diskettes and the printer (swap, take out, put back, write-protect; printer on, off,\n"
        "out of paper); Ctrl+\\ is Ctrl+Break; Ctrl+] powers the PC off (so does EXIT at the\n"
        "first prompt).\n";
    return text.c_str();
}

}  // namespace ku::host
