#include "host/input/key_script.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "platform/bios/cp437.h"
#include "program_interface/layouts.h"
#include "program_interface/result.h"

namespace ku::host {

namespace {
// Strings are joined by appending: g++ 12 at -O2 and above warns falsely (-Wrestrict) on chains
// of operator+.
std::string Join(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size() + d.size());
    out.append(a).append(b).append(c).append(d);
    return out;
}
}  // namespace

namespace keys {

namespace {
constexpr uint8_t Shift = pc::keyboard_status::LeftShift;
constexpr uint8_t Ctrl = pc::keyboard_status::Ctrl;
constexpr uint8_t Alt = pc::keyboard_status::Alt;

// Scan codes of the US keyboard's letter keys, A to Z (IBM PC keyboard, scan code set 1).
constexpr uint8_t LetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The keys that type the ASCII punctuation: unshifted and shifted character on one key.
struct PunctuationKey {
    char Plain;
    char Shifted;
    uint8_t Scan;
};
constexpr PunctuationKey Punctuation[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06}, {'6', '^', 0x07},
    {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B}, {'-', '_', 0x0C}, {'=', '+', 0x0D},
    {'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B},
    {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x39},
};

std::vector<NamedKey> BuildTable() {
    std::vector<NamedKey> table = {
        {"Enter", {0x0D, 0x1C, 0}},     {"Esc", {0x1B, 0x01, 0}},        {"Tab", {0x09, 0x0F, 0}},
        {"Shift+Tab", {0x00, 0x0F, Shift}}, {"Backspace", {0x08, 0x0E, 0}}, {"Ctrl+Backspace", {0x7F, 0x0E, Ctrl}},
        {"Space", {0x20, 0x39, 0}},     {"Up", {0x00, 0x48, 0}},         {"Down", {0x00, 0x50, 0}},
        {"Left", {0x00, 0x4B, 0}},      {"Right", {0x00, 0x4D, 0}},      {"Home", {0x00, 0x47, 0}},
        {"End", {0x00, 0x4F, 0}},       {"PgUp", {0x00, 0x49, 0}},       {"PgDn", {0x00, 0x51, 0}},
        {"Ins", {0x00, 0x52, 0}},       {"Del", {0x00, 0x53, 0}},        {"Ctrl+Home", {0x00, 0x77, Ctrl}},
        {"Ctrl+End", {0x00, 0x75, Ctrl}}, {"Ctrl+PgUp", {0x00, 0x84, Ctrl}}, {"Ctrl+PgDn", {0x00, 0x76, Ctrl}},
        {"Ctrl+Left", {0x00, 0x73, Ctrl}}, {"Ctrl+Right", {0x00, 0x74, Ctrl}},
        {"Ctrl+Break", {0x00, 0x46, Ctrl}},
        // Shift with the cursor keys selects in an editor; Shift+Del, Shift+Ins and Ctrl+Ins are
        // its cut, paste and copy.
        {"Shift+Up", {0x00, 0x48, Shift}}, {"Shift+Down", {0x00, 0x50, Shift}},
        {"Shift+Left", {0x00, 0x4B, Shift}}, {"Shift+Right", {0x00, 0x4D, Shift}},
        {"Shift+Home", {0x00, 0x47, Shift}}, {"Shift+End", {0x00, 0x4F, Shift}},
        {"Shift+Del", {0x00, 0x53, Shift}}, {"Shift+Ins", {0x00, 0x52, Shift}},
        {"Ctrl+Ins", {0x00, 0x92, Ctrl}},
    };
    for (uint8_t i = 0; i < 10; ++i) table.push_back({Join("F", std::to_string(i + 1)), {0x00, uint8_t(0x3B + i), 0}});
    for (uint8_t i = 0; i < 26; ++i) {
        char letter[2] = {char('A' + i), 0};
        table.push_back({Join("Alt+", letter), {0x00, LetterScan[i], Alt}});
        table.push_back({Join("Ctrl+", letter), {uint8_t(i + 1), LetterScan[i], Ctrl}});
    }
    // Alt with the top-row digits: 78h for 1 up to 80h for 9, then 81h for 0.
    for (uint8_t i = 0; i < 10; ++i) {
        char digit[2] = {char('0' + i), 0};
        table.push_back({Join("Alt+", digit), {0x00, uint8_t(i == 0 ? 0x81 : 0x77 + i), Alt}});
    }
    return table;
}
}  // namespace

const std::vector<NamedKey>& All() {
    static const std::vector<NamedKey> table = BuildTable();
    return table;
}

std::optional<pc::KeyEvent> Named(std::string_view name) {
    for (const NamedKey& key : All())
        if (key.Name == name) return key.Key;
    return std::nullopt;
}

bool IsBreak(const pc::KeyEvent& key) {
    bool ctrl = (key.Shift & Ctrl) != 0;
    return (key.Char == 0x03 && key.Scan == LetterScan['C' - 'A']) || (ctrl && key.Scan == 0x46);
}

std::optional<pc::KeyEvent> FromChar(char32_t c) {
    if (c >= 'a' && c <= 'z') return pc::KeyEvent{uint8_t(c), LetterScan[c - 'a'], 0};
    if (c >= 'A' && c <= 'Z') return pc::KeyEvent{uint8_t(c), LetterScan[c - 'A'], Shift};
    if (c == '\n' || c == '\r') return Named("Enter");
    if (c == '\t') return Named("Tab");
    for (const PunctuationKey& key : Punctuation) {
        if (c == char32_t(key.Plain)) return pc::KeyEvent{uint8_t(c), key.Scan, 0};
        if (c == char32_t(key.Shifted)) return pc::KeyEvent{uint8_t(c), key.Scan, Shift};
    }
    if (c >= 0x80) {
        if (std::optional<uint8_t> byte = pc::cp437::FromUnicode(c); byte && *byte >= 0x80) return pc::KeyEvent{*byte, 0, 0};
    }
    return std::nullopt;
}

}  // namespace keys

namespace {

std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (uint8_t(c) < 0x20) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(hex[uint8_t(c) >> 4]);
            out.push_back(hex[uint8_t(c) & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The item written between braces, added to `items`; fails with the message when it is none.
pc::Result<void, std::string> ParseBraced(std::string_view name, std::vector<ScriptItem>& items) {
    if (name == "Screen") {
        items.push_back(ScriptScreen{});
        return {};
    }
    if (name == "HotKey") {
        items.push_back(keys::HotKeyPress);
        items.push_back(keys::HotKeyRelease);
        return {};
    }
    if (name == "Tick") {
        items.push_back(ScriptTicks{1});
        return {};
    }
    // {Tick N} and {Wait MS}: a whole number up to a bound.
    auto number_of = [&](std::string_view number, const char* what, uint32_t most,
                         const char* unit) -> pc::Result<uint32_t, std::string> {
        uint32_t value = 0;
        auto [end, result] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (number.empty() || result != std::errc() || end != number.data() + number.size()) {
            return pc::Fail(Join("{", Printable(name), Join("}: the ", what, " must be a whole number")));
        }
        if (value > most) {
            return pc::Fail(Join(Join("{", Printable(name), "}: at most "), std::to_string(most), unit));
        }
        return value;
    };
    if (name.starts_with("Tick ")) {
        auto count = number_of(name.substr(5), "tick count", MaxScriptTicks, " ticks at a time");
        if (!count.Ok()) return pc::Fail(count.Error());
        items.push_back(ScriptTicks{count.Value()});
        return {};
    }
    if (name.starts_with("Wait ")) {
        auto ms = number_of(name.substr(5), "time", MaxScriptWaitMs, " milliseconds at a time");
        if (!ms.Ok()) return pc::Fail(ms.Error());
        items.push_back(ScriptWait{ms.Value()});
        return {};
    }
    // The devices: a drive letter (with or without its colon), then what is done with it.
    auto words_of = [](std::string_view text) {
        std::vector<std::string_view> words;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string_view::npos) end = text.size();
            if (end > at) words.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return words;
    };
    std::vector<std::string_view> words = words_of(name);
    auto device_error = [&](const char* form) { return pc::Fail(Join("{", Printable(name), "}: the form is ", form)); };
    auto letter_of = [](std::string_view word) -> std::optional<char> {
        if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
        char upper = char(std::toupper(uint8_t(word[0])));
        if (upper < 'A' || upper > 'Y') return std::nullopt;
        return upper;
    };
    if (!words.empty() && (words[0] == "Disk" || words[0] == "Eject" || words[0] == "Insert" || words[0] == "Protect")) {
        using Action = ScriptDiskette::Action;
        ScriptDiskette disk;
        std::optional<char> letter = words.size() > 1 ? letter_of(words[1]) : std::nullopt;
        if (words[0] == "Disk") {
            uint32_t number = 0;
            bool counted = false;
            if (words.size() == 3) {
                auto [end, result] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), number);
                counted = result == std::errc() && end == words[2].data() + words[2].size() && number > 0;
            }
            if (!letter || !counted) return device_error("{Disk L N}, N from 1");
            disk.Act = Action::Change;
            disk.Number = number;
        } else if (words[0] == "Protect") {
            if (!letter || words.size() != 3 || (words[2] != "on" && words[2] != "off"))
                return device_error("{Protect L on} or {Protect L off}");
            disk.Act = words[2] == "on" ? Action::Protect : Action::Unprotect;
        } else {
            if (!letter || words.size() != 2) return device_error(words[0] == "Eject" ? "{Eject L}" : "{Insert L}");
            disk.Act = words[0] == "Eject" ? Action::Eject : Action::Insert;
        }
        disk.Drive = *letter;
        items.push_back(disk);
        return {};
    }
    if (!words.empty() && words[0] == "Printer") {
        static constexpr std::pair<std::string_view, pc::PrinterSwitch> States[] = {
            {"on", pc::PrinterSwitch::On},
            {"off", pc::PrinterSwitch::Off},
            {"paper-out", pc::PrinterSwitch::PaperOut},
            {"busy", pc::PrinterSwitch::Busy},
        };
        if (words.size() == 2)
            for (const auto& [word, state] : States)
                if (words[1] == word) {
                    items.push_back(ScriptPrinter{state});
                    return {};
                }
        return device_error("{Printer on}, {Printer off}, {Printer paper-out} or {Printer busy}");
    }
    if (std::optional<pc::KeyEvent> key = keys::Named(name)) {
        items.push_back(*key);
        return {};
    }
    return pc::Fail(Join("unknown key name {", Printable(name), "}"));
}

}  // namespace

KeyScript ParseKeyScript(std::string_view text) {
    KeyScript script;
    auto fail = [&](size_t offset, std::string message) {
        script.Items.clear();
        script.Error = KeyScriptError{offset, Join(message, " at offset ", std::to_string(offset))};
        return script;
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t start = at;
        char c = text[at];
        if (c == '{' && at + 1 < text.size() && text[at + 1] == '{') {
            script.Items.push_back(*keys::FromChar('{'));
            at += 2;
        } else if (c == '}') {
            if (at + 1 >= text.size() || text[at + 1] != '}') return fail(start, "a lone } (write }} for the character)");
            script.Items.push_back(*keys::FromChar('}'));
            at += 2;
        } else if (c == '{') {
            size_t close = text.find('}', at + 1);
            if (close == std::string_view::npos) return fail(start, "{ without its closing }");
            auto braced = ParseBraced(text.substr(at + 1, close - at - 1), script.Items);
            if (!braced.Ok()) return fail(start, braced.Error());
            at = close + 1;
        } else if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;  // CR LF is one line end
        } else {
            std::optional<char32_t> ch = pc::cp437::DecodeUtf8(text, at);
            std::optional<pc::KeyEvent> key = ch ? keys::FromChar(*ch) : std::nullopt;
            if (!key) return fail(start, Join("a character no key types (\"", Printable(text.substr(start, at - start)), "\")"));
            script.Items.push_back(*key);
        }
    }
    return script;
}

}  // namespace ku::host
