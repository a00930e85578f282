#include "host/key_decoder.h"

#include <cstdlib>

namespace ku::host {

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr uint8_t PowerOffByte = 0x1D;  // Ctrl+]

TerminalKey Named(std::string name) { return TerminalKey{TerminalKey::Kind::Named, 0, std::move(name)}; }

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
std::string WithModifier(std::string_view base, int modifier) {
    bool ctrl = modifier >= 2 && ((modifier - 1) & 4) != 0;
    bool shift = modifier >= 2 && ((modifier - 1) & 1) != 0;
    if (base == "Tab" && shift) return "Shift+Tab";
    if (shift && !ctrl && (base == "Up" || base == "Down" || base == "Left" || base == "Right" || base == "Home" ||
                           base == "End" || base == "Del" || base == "Ins"))
        return "Shift+" + std::string(base);
    if (ctrl && base == "Ins") return "Ctrl+Ins";
    // The PC knows Ctrl with these keys; other combinations fall back to the plain key.
    if (ctrl && (base == "Left" || base == "Right" || base == "Home" || base == "End" || base == "PgUp" ||
                 base == "PgDn"))
        return "Ctrl+" + std::string(base);
    return std::string(base);
}

std::optional<TerminalKey> TildeKey(int number, int modifier) {
    const char* base = nullptr;
    switch (number) {
    case 1: case 7: base = "Home"; break;
    case 2: base = "Ins"; break;
    case 3: base = "Del"; break;
    case 4: case 8: base = "End"; break;
    case 5: base = "PgUp"; break;
    case 6: base = "PgDn"; break;
    case 11: base = "F1"; break;
    case 12: base = "F2"; break;
    case 13: base = "F3"; break;
    case 14: base = "F4"; break;
    case 15: base = "F5"; break;
    case 17: base = "F6"; break;
    case 18: base = "F7"; break;
    case 19: base = "F8"; break;
    case 20: base = "F9"; break;
    case 21: base = "F10"; break;
    case 23: return TerminalKey{TerminalKey::Kind::Panel, 0, {}};   // F11
    case 24: return TerminalKey{TerminalKey::Kind::HotKey, 0, {}};  // F12
    default: return std::nullopt;
    }
    return Named(WithModifier(base, modifier));
}

std::optional<TerminalKey> LetterKey(char final, int modifier) {
    const char* base = nullptr;
    switch (final) {
    case 'A': base = "Up"; break;
    case 'B': base = "Down"; break;
    case 'C': base = "Right"; break;
    case 'D': base = "Left"; break;
    case 'H': base = "Home"; break;
    case 'F': base = "End"; break;
    case 'P': base = "F1"; break;
    case 'Q': base = "F2"; break;
    case 'R': base = "F3"; break;
    case 'S': base = "F4"; break;
    case 'Z': return Named("Shift+Tab");
    default: return std::nullopt;
    }
    return Named(WithModifier(base, modifier));
}

}  // namespace

KeyDecoder::Parse KeyDecoder::ByteKey(uint8_t b, TerminalKey& key) {
    if (b == 0x7F) key = Named("Backspace");  // what a terminal's Backspace key sends
    else if (b == 0x08) key = Named("Ctrl+Backspace");  // Ctrl+H, what a terminal sends for Ctrl+Backspace
    else if (b == '\r' || b == '\n') key = Named("Enter");
    else if (b == '\t') key = Named("Tab");
    else if (b == PowerOffByte) key = TerminalKey{TerminalKey::Kind::PowerOff, 0, {}};
    else if (b == 0) return Parse::Skip;  // Ctrl+Space: no PC key
    else if (b < 0x20) key = TerminalKey{TerminalKey::Kind::Ctrl, b, {}};
    else key = TerminalKey{TerminalKey::Kind::Char, b, {}};
    return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::ParseCsi(TerminalKey& key, size_t& used) {
    // pending_ starts with Esc [; parameters and intermediates run to the final byte.
    size_t i = 2;
    while (i < pending_.size() && uint8_t(pending_[i]) >= 0x20 && uint8_t(pending_[i]) <= 0x3F) ++i;
    if (i >= pending_.size()) return Parse::NeedMore;
    used = i + 1;
    char final = pending_[i];
    std::string params = pending_.substr(2, i - 2);
    if (!params.empty() && (params[0] == '?' || params[0] == '>')) {
        NoteAnswer(params[0], std::string_view(params).substr(1), final);
        return Parse::Skip;
    }
    // Up to three numbers: the key, the modifier and (modifyOtherKeys) the character.
    int numbers[3] = {1, 1, 0};
    const char* at = params.c_str();
    for (int n = 0; n < 3 && *at; ++n) {
        if (*at != ';' && *at != ':') numbers[n] = std::atoi(at);
        while (*at && *at != ';') ++at;
        if (*at == ';') ++at;
    }
    if (final == 'u') return ParseExtended(uint32_t(numbers[0]), numbers[1], key);
    if (final == '~' && numbers[0] == 27) return ParseExtended(uint32_t(numbers[2]), numbers[1], key);
    std::optional<TerminalKey> found = final == '~' ? TildeKey(numbers[0], numbers[1]) : LetterKey(final, numbers[1]);
    if (!found) return Parse::Skip;
    key = *found;
    return Parse::Done;
}

void KeyDecoder::NoteAnswer(char marker, std::string_view params, char final) {
    // The kitty protocol's flags (CSI ? flags u): bit 0, keys told apart, is what kupc asked for.
    if (marker == '?' && final == 'u') escape_distinct_ = (std::atoi(std::string(params).c_str()) & 1) != 0;
    // modifyOtherKeys (CSI > 4 ; level m): at level 2 Alt with a character comes as a sequence.
    if (marker == '>' && final == 'm' && params.substr(0, 2) == "4;")
        escape_distinct_ = std::atoi(std::string(params.substr(2)).c_str()) >= 2;
}

KeyDecoder::Parse KeyDecoder::ParseExtended(uint32_t code, int modifier, TerminalKey& key) const {
    // The modifier as in xterm's sequences: 1 + (Shift 1, Alt 2, Ctrl 4); the kitty protocol adds
    // further bits (Super, Caps Lock, Num Lock), which the PC's keys do not have.
    int bits = modifier >= 1 ? modifier - 1 : 0;
    bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
    if (code == 27) key = ctrl ? TerminalKey{TerminalKey::Kind::Ctrl, 0x1B, {}} : Named("Esc");
    else if (code == 13) key = Named("Enter");
    else if (code == 9) key = Named(shift ? "Shift+Tab" : "Tab");
    else if (code == 127) key = Named(ctrl ? "Ctrl+Backspace" : "Backspace");
    else if (code == 8) key = Named("Ctrl+Backspace");
    else if (code >= 0x80) {
        // A character beyond ASCII; keys of the kitty protocol's private area are no PC keys.
        std::optional<uint8_t> byte = reverse_ ? reverse_(code) : std::nullopt;
        if (!byte) return Parse::Skip;
        key = TerminalKey{TerminalKey::Kind::Char, *byte, {}};
    } else if (code < 0x20) {
        return ByteKey(uint8_t(code), key);
    } else {
        char c = char(code);
        char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (alt && ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'))) {
            key = Named(std::string("Alt+") + upper);
        } else if (ctrl && ((upper >= '@' && upper <= '_'))) {
            // Ctrl with a letter or one of @ [ \ ] ^ _: its control code, as a terminal sends
            // it without extended keys (Ctrl+] is still the power-off binding).
            return ByteKey(uint8_t(upper & 0x1F), key);
        } else {
            key = TerminalKey{TerminalKey::Kind::Char, uint8_t(shift && upper != c ? upper : c), {}};
        }
    }
    return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::ParseEscape(TerminalKey& key, size_t& used) {
    // pending_[0] is Esc.
    if (pending_.size() < 2) return Parse::NeedMore;
    uint8_t second = uint8_t(pending_[1]);
    if (second == '[') {
        if (pending_.size() < 3) return Parse::NeedMore;
        if (pending_[2] == '[') {  // Linux console F1-F5: Esc [ [ A..E
            if (pending_.size() < 4) return Parse::NeedMore;
            used = 4;
            char f = pending_[3];
            if (f < 'A' || f > 'E') return Parse::Skip;
            key = Named("F" + std::to_string(f - 'A' + 1));
            return Parse::Done;
        }
        return ParseCsi(key, used);
    }
    if (second == 'O') {  // SS3: application cursor keys and F1-F4
        if (pending_.size() < 3) return Parse::NeedMore;
        used = 3;
        std::optional<TerminalKey> found = LetterKey(pending_[2], 1);
        if (!found) return Parse::Skip;
        key = *found;
        return Parse::Done;
    }
    used = 1;
    key = Named("Esc");
    // Esc Esc is one Esc and the start of another key; where the terminal sends Alt apart, an
    // Esc is always the Esc key.
    if (second == Esc || escape_distinct_) return Parse::Done;
    // Esc before a character is how terminals send Alt with it.
    char c = char(second);
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        used = 2;
        key = Named(std::string("Alt+") + c);
    }
    // Alt with anything else: the PC sees the Esc and the key.
    return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::ParseUtf8(TerminalKey& key, size_t& used) const {
    uint8_t lead = uint8_t(pending_[0]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1) {  // a stray continuation byte
        used = 1;
        return Parse::Skip;
    }
    if (pending_.size() < length) return Parse::NeedMore;
    used = length;
    uint32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        uint8_t b = uint8_t(pending_[i]);
        if ((b & 0xC0) != 0x80) {
            used = i;
            return Parse::Skip;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    std::optional<uint8_t> byte = reverse_ ? reverse_(cp) : std::nullopt;
    if (!byte) return Parse::Skip;
    key = TerminalKey{TerminalKey::Kind::Char, *byte, {}};
    return Parse::Done;
}

std::optional<TerminalKey> KeyDecoder::Next() {
    while (!pending_.empty()) {
        uint8_t b = uint8_t(pending_[0]);
        TerminalKey key;
        size_t used = 1;
        Parse parse = Parse::Done;
        if (b == Esc) {
            parse = ParseEscape(key, used);
            if (parse == Parse::NeedMore && flushing_) {
                // What came was all there is: an Esc, and what follows it as keys of their own.
                key = Named("Esc");
                used = 1;
                parse = Parse::Done;
            }
        } else if (b >= 0x80) {
            parse = ParseUtf8(key, used);
            if (parse == Parse::NeedMore && flushing_) {
                used = pending_.size();
                parse = Parse::Skip;
            }
        } else {
            parse = ByteKey(b, key);
        }
        if (parse == Parse::NeedMore) return std::nullopt;
        pending_.erase(0, used);
        if (parse == Parse::Done) {
            if (pending_.empty()) flushing_ = false;
            return key;
        }
    }
    flushing_ = false;
    return std::nullopt;
}

}  // namespace ku::host
