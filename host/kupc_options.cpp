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

std::optional<DriveOption> ParseDrive(std::string_view text, std::string& error) {
    DriveOption drive;
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        error = "--drive wants L=DIR[,floppy][,ro][,size=BYTES], got \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    drive.Letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (drive.Letter == 'Z') {
        error = "--drive: Z: is the built-in system drive";
        return std::nullopt;
    }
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
        if (!std::filesystem::is_directory(drive.HostDir, ec)) {
            error = "--drive: unknown flag \"" + drive.HostDir.substr(last_comma + 1) + "\" (flags: floppy, ro, size=BYTES)";
            return std::nullopt;
        }
    }
    if (drive.HostDir.empty()) {
        error = "--drive " + std::string(1, drive.Letter) + ": no folder given";
        return std::nullopt;
    }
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
            if (!ParseNumber(flag.substr(5), bytes) || bytes == 0) {
                error = "--drive: size wants a number of bytes above 0, got \"" + std::string(flag.substr(5)) + "\"";
                return std::nullopt;
            }
            drive.SizeLimit = bytes;
        } else {
            error = "--drive: unknown flag \"" + std::string(flag) + "\"";
            return std::nullopt;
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

ParseResult ParseOptions(const std::vector<std::string>& args) {
    KupcOptions o;
    ParseResult result;
    auto fail = [&](std::string message) {
        result.Error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inline_value;
        if (arg.starts_with("--")) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&](std::string& out) {
            if (inline_value) {
                out = *inline_value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        auto flag_only = [&] { return !inline_value; };
        std::string v;
        if (arg == "--drive") {
            if (!value(v)) return fail("--drive wants L=DIR");
            std::string error;
            auto drive = ParseDrive(v, error);
            if (!drive) return fail(error);
            for (const DriveOption& d : o.Drives)
                if (d.Letter == drive->Letter) return fail("--drive: " + std::string(1, d.Letter) + ": is mapped twice");
            o.Drives.push_back(*drive);
        } else if (arg == "-c") {
            if (!value(v)) return fail("-c wants a command line");
            o.Lines.push_back(v);
        } else if (arg == "--keys") {
            if (!value(v)) return fail("--keys wants a key script");
            o.Keys = v;
        } else if (arg == "--date") {
            if (!value(v)) return fail("--date wants YYYY-MM-DD");
            o.Date = ParseDate(v);
            if (!o.Date) return fail("--date wants a date YYYY-MM-DD from 1980 to 2099, got \"" + v + "\"");
        } else if (arg == "--time") {
            if (!value(v)) return fail("--time wants HH:MM");
            o.Time = ParseTime(v);
            if (!o.Time) return fail("--time wants a time HH:MM, got \"" + v + "\"");
        } else if (arg == "--dos-version") {
            if (!value(v) || !ParseVersion(v, o.DosMajor, o.DosMinor))
                return fail("--dos-version wants N.M from 2.0 to 9.99");
        } else if (arg == "--printer") {
            if (!value(v) || v.empty()) return fail("--printer wants a file name");
            o.PrinterFile = v;
        } else if (arg == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir wants a folder");
            o.DataDir = v;
        } else if (arg == "--time-limit") {
            uint32_t seconds = 0;
            if (!value(v) || !ParseNumber(std::string_view(v), seconds) || seconds == 0 || seconds > MaxTimeLimit)
                return fail("--time-limit wants a number of seconds from 1 to " + std::to_string(MaxTimeLimit) + ", got \"" + v + "\"");
            o.TimeLimitSeconds = seconds;
        } else if (arg == "--watch") {
            if (!value(v) || v.size() > 2 || v.empty() || !std::isalpha(uint8_t(v[0])) || (v.size() == 2 && v[1] != ':'))
                return fail("--watch wants a drive letter, got \"" + v + "\"");
            char letter = char(std::toupper(uint8_t(v[0])));
            if (letter == 'Z') return fail("--watch: Z: is the built-in system drive");
            if (std::find(o.Watch.begin(), o.Watch.end(), letter) == o.Watch.end()) o.Watch.push_back(letter);
        } else if (arg == "--watch-with") {
            if (!value(v) || (v != "fanotify" && v != "inotify"))
                return fail("--watch-with wants fanotify or inotify, got \"" + v + "\"");
            o.WatchWith = v;
        } else if (arg == "--no-autoexec" && flag_only()) {
            o.NoAutoexec = true;
        } else if (arg == "--headless" && flag_only()) {
            o.Headless = true;
        } else if (arg == "--screen-at-exit" && flag_only()) {
            o.ScreenAtExit = true;
        } else if (arg == "--mono" && flag_only()) {
            o.Mono = true;
        } else if (arg == "--allow-system-folder" && flag_only()) {
            o.AllowSystemFolder = true;
        } else if ((arg == "--help" || arg == "-h") && flag_only()) {
            o.Help = true;
        } else if (arg == "--version" && flag_only()) {
            o.Version = true;
        } else {
            return fail("unknown option \"" + args[i] + "\" (kupc --help lists the options)");
        }
    }
    // DOS programs create, overwrite and delete files in a drive's folder: the host's own folders
    // only when asked for twice.
    if (!o.AllowSystemFolder)
        for (const DriveOption& d : o.Drives)
            if (IsSystemFolder(d.HostDir))
                return fail("--drive " + std::string(1, d.Letter) + "=" + d.HostDir +
                            ": a system folder of the host, where DOS programs would create and delete "
                            "files (--allow-system-folder maps it all the same)");
    // Each watched drive is one that the run maps: given with --drive, or C: and A: of the
    // demo disk.
    for (char letter : o.Watch) {
        bool mapped = o.Drives.empty() ? (letter == 'C' || letter == 'A')
                                       : std::any_of(o.Drives.begin(), o.Drives.end(),
                                                     [&](const DriveOption& d) { return d.Letter == letter; });
        if (!mapped) return fail("--watch " + std::string(1, letter) + ": is not a mapped drive");
    }
    if (o.WatchWith && o.Watch.empty()) return fail("--watch-with: no drive is watched (--watch L)");
    result.Options = std::move(o);
    return result;
}

const char* UsageText() {
    return "usage: kupc [options]\n"
           "Runs the simulated PC with DOS and the Ku package. Without --drive it starts on the\n"
           "demo disk (C: and the diskette A: in the data folder).\n"
           "\n"
           "  --drive L=DIR[,floppy][,ro][,size=BYTES]  map drive L to a host folder (repeatable)\n"
           "  -c LINE                 a command line run after AUTOEXEC.BAT (repeatable, in order)\n"
           "  --no-autoexec           do not run C:\\AUTOEXEC.BAT\n"
           "  --headless              no terminal; DOS standard output goes to stdout; the PC\n"
           "                          powers off after the last -c line; the exit code is the\n"
           "                          ERRORLEVEL of the last program\n"
           "  --keys SCRIPT           keys for programs: text and {Enter} {F1} {Alt+X} {HotKey}\n"
           "                          {Tick N} {Wait MS} {Screen} ...; {Ctrl+C} and\n"
           "                          {Ctrl+Break} also reach a program that runs on without\n"
           "                          waiting for a key\n"
           "  --screen-at-exit        print the last screen when the PC powers off\n"
           "  --time-limit SECONDS    end the run after this much wall-clock time: the screen,\n"
           "                          a message and exit code 97\n"
           "  --date YYYY-MM-DD       start date of the virtual clock\n"
           "  --time HH:MM            start time of the virtual clock\n"
           "  --mono                  monochrome adapter (mode 7)\n"
           "  --dos-version N.M       the DOS version programs see (default 5.0)\n"
           "  --printer FILE          where printer output goes (default: PRINTER.TXT next to\n"
           "                          the demo disk's drives, or in the data folder)\n"
           "  --data-dir DIR          the data folder (default $XDG_DATA_HOME/kupc or\n"
           "                          ~/.local/share/kupc)\n"
           "  --watch L               raise the file use of host programs beneath drive L's\n"
           "                          folder in the PC, as DOS calls a resident monitor records\n"
           "                          (repeatable); {Wait MS} in --keys lets time pass for it\n"
           "  --watch-with fanotify|inotify  how (default: fanotify where kupc may use it,\n"
           "                          which names the programs; else inotify, which cannot)\n"
           "  --allow-system-folder   let --drive map the host's root or a system folder (/dev,\n"
           "                          /etc, /usr, ...), which kupc otherwise refuses\n"
           "  --version               print kupc's version and exit\n"
           "\n"
           "Exit codes: the ERRORLEVEL of the last program; 2 a bad option or a drive that\n"
           "cannot be set up; 97 the time limit is over; 98 the PC stopped on a fault; 99 a\n"
           "program waits for a key and the key script is spent; 128+N signal N stopped kupc.\n"
           "\n"
           "In the terminal: F12 is the hot key Ctrl+Left Shift+Right Shift; Ctrl+\\ is Ctrl+Break;\n"
           "Ctrl+] powers the PC off (so does EXIT at the first prompt).\n";
}

}  // namespace ku::host
