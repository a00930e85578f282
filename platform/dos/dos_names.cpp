#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bios/cp437.h"

namespace pc::dos::names {

namespace {
constexpr std::string_view Refused = "\"+,/:;<=>[\\]| .*?";

// Which bytes may stand in a name, looked up once per byte: names are checked on every call.
constexpr std::array<bool, 256> PlainBytes() {
    std::array<bool, 256> plain{};
    for (size_t c = 0x20; c < plain.size(); ++c) plain[c] = true;
    for (char c : Refused) plain[uint8_t(c)] = false;
    return plain;
}
constexpr std::array<bool, 256> Plain = PlainBytes();

bool IsPlain(uint8_t c) { return Plain[c]; }

// The upper case of every byte: letters, and the accented letters of code page 437 that have
// an upper case.
constexpr std::array<uint8_t, 256> UpperBytes() {
    std::array<uint8_t, 256> upper{};
    for (size_t c = 0; c < upper.size(); ++c) upper[c] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    upper[0x81] = 0x9A;  // u umlaut
    upper[0x82] = 0x90;  // e acute
    upper[0x84] = 0x8E;  // a umlaut
    upper[0x86] = 0x8F;  // a ring
    upper[0x87] = 0x80;  // c cedilla
    upper[0x91] = 0x92;  // ae
    upper[0x94] = 0x99;  // o umlaut
    upper[0xA4] = 0xA5;  // n tilde
    return upper;
}
constexpr std::array<uint8_t, 256> UpperOf = UpperBytes();

// Name or extension part, written at `out`, which has room for `width`: cut to `width`; "*" fills
// the rest with "?". The count written, or -1 when the part holds a byte DOS refuses.
int Part(std::string_view text, size_t width, Wildcards wildcards, char* out) {
    bool allow = wildcards == Wildcards::Allow;
    size_t n = 0;
    for (char ch : text) {
        uint8_t c = UpperOf[uint8_t(ch)];
        if (allow && c == '*') {
            while (n < width) out[n++] = '?';
            break;
        }
        if (allow && c == '?') {
            if (n < width) out[n++] = '?';
            continue;
        }
        if (!IsPlain(c)) return -1;
        if (n < width) out[n++] = char(c);
    }
    return int(n);
}

// A character of a host name as it goes into an alias basis; 0 drops it.
char BasisChar(char32_t c) {
    if (c == ' ' || c == '.') return 0;
    auto byte = c < 0x20 ? std::nullopt : cp437::FromUnicode(c);
    if (!byte) return '_';
    uint8_t b = Upper(*byte);
    return IsPlain(b) ? char(b) : '_';
}

// The characters of a host name, one at a time; a malformed UTF-8 byte is one character.
template <class F>
void ForEachChar(std::string_view text, F f) {
    for (size_t at = 0; at < text.size();) {
        auto c = cp437::DecodeUtf8(text, at);
        f(c ? *c : char32_t(0xFFFD));
    }
}
}  // namespace

uint8_t Upper(uint8_t c) { return UpperOf[c]; }

std::string DosToHost(std::string_view dos) {
    std::string out;
    out.reserve(dos.size());
    for (char c : dos) {
        if (uint8_t(c) < 0x80) out.push_back(c);
        else cp437::AppendUtf8(out, cp437::ToUnicode(uint8_t(c)));
    }
    return out;
}

std::optional<std::string> HostToDos(std::string_view host) {
    std::string out;
    out.reserve(host.size());
    for (size_t at = 0; at < host.size();) {
        if (uint8_t(host[at]) < 0x80) {
            out.push_back(host[at++]);
            continue;
        }
        auto c = cp437::DecodeUtf8(host, at);
        auto byte = c ? cp437::FromUnicode(*c) : std::nullopt;
        if (!byte || *byte < 0x80) return std::nullopt;  // the graphics of the control range are no name bytes
        out.push_back(char(*byte));
    }
    return out;
}

bool IsNameChar(uint8_t c) { return IsPlain(Upper(c)); }

std::optional<std::string> NormalizeComponent(std::string_view part, Wildcards wildcards) {
    if (part == "." || part == "..") return std::string(part);
    size_t dot = part.find('.');
    std::string_view base = part.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return std::nullopt;
    char out[12];
    int base_size = Part(base, 8, wildcards, out);
    if (base_size <= 0) return std::nullopt;
    int ext_size = Part(ext, 3, wildcards, out + base_size + 1);
    if (ext_size < 0) return std::nullopt;
    out[base_size] = '.';
    return std::string(out, size_t(base_size + (ext_size > 0 ? 1 + ext_size : 0)));
}

bool IsFileName(std::string_view dos) {
    // The name as DOS stores it is its own normal form: 1 to 8 plain upper-case bytes, and when
    // there is a dot, 1 to 3 more after it.
    size_t dot = dos.find('.');
    size_t base = dot == std::string_view::npos ? dos.size() : dot;
    size_t ext = dot == std::string_view::npos ? 0 : dos.size() - dot - 1;
    if (base == 0 || base > 8 || ext > 3 || (dot != std::string_view::npos && ext == 0)) return false;
    for (size_t i = 0; i < dos.size(); ++i) {
        if (i == dot) continue;
        uint8_t c = uint8_t(dos[i]);
        if (!IsPlain(c) || Upper(c) != c) return false;
    }
    return Device(dos) == DeviceKind::None;
}

std::optional<std::string> ShortForm(std::string_view host) {
    auto dos = HostToDos(host);
    if (!dos) return std::nullopt;
    std::string_view host_name = *dos;
    size_t dot = host_name.find('.');
    std::string_view base = host_name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
    if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "NAME." is no host name of DOS's
    std::string out;
    for (char c : host_name) {
        if (c == '.') {
            out.push_back('.');
            continue;
        }
        if (!IsPlain(Upper(uint8_t(c)))) return std::nullopt;
        out.push_back(char(Upper(uint8_t(c))));
    }
    if (ext.find('.') != std::string_view::npos) return std::nullopt;
    if (Device(out) != DeviceKind::None) return std::nullopt;
    return out;
}

std::string Alias(std::string_view host_name, int n) {
    std::string_view trimmed = host_name;
    while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
    size_t dot = trimmed.rfind('.');
    std::string_view base = dot == std::string_view::npos ? trimmed : trimmed.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : trimmed.substr(dot + 1);
    std::string tail = "~";
    tail.append(std::to_string(n));
    std::string basis;
    ForEachChar(base, [&](char32_t c) {
        if (char b = BasisChar(c); b != 0 && basis.size() + tail.size() < 8) basis.push_back(b);
    });
    if (basis.empty()) basis.push_back('_');
    std::string extension;
    ForEachChar(ext, [&](char32_t c) {
        if (char b = BasisChar(c); b != 0 && extension.size() < 3) extension.push_back(b);
    });
    std::string out = basis + tail;
    if (!extension.empty()) out.append(".").append(extension);
    return out;
}

FcbName ToFcb(std::string_view name) {
    FcbName fcb;
    fcb.fill(' ');
    if (name == "." || name == "..") {
        std::memcpy(fcb.data(), name.data(), name.size());
        return fcb;
    }
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    for (size_t i = 0; i < base.size() && i < 8; ++i) fcb[i] = base[i];
    for (size_t i = 0; i < ext.size() && i < 3; ++i) fcb[8 + i] = ext[i];
    return fcb;
}

std::string FromFcb(const FcbName& fcb) {
    std::string out;
    for (int i = 0; i < 8 && fcb[size_t(i)] != ' '; ++i) out.push_back(fcb[size_t(i)]);
    if (fcb[8] != ' ') {
        out.push_back('.');
        for (int i = 8; i < 11 && fcb[size_t(i)] != ' '; ++i) out.push_back(fcb[size_t(i)]);
    }
    return out;
}

bool Matches(const FcbName& pattern, const FcbName& name) {
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && Upper(uint8_t(pattern[i])) != Upper(uint8_t(name[i]))) return false;
    return true;
}

bool HasWildcards(std::string_view name) {
    for (char c : name)
        if (c == '*' || c == '?') return true;
    return false;
}

DeviceKind Device(std::string_view component) {
    std::string_view name = component.substr(0, component.find('.'));
    if (name.size() < 3 || name.size() > 6) return DeviceKind::None;  // CON to CLOCK$
    switch (Upper(uint8_t(name[0]))) {
    case 'A': case 'C': case 'L': case 'N': case 'P': break;
    default: return DeviceKind::None;
    }
    char upper[6];
    for (size_t i = 0; i < name.size(); ++i) upper[i] = char(Upper(uint8_t(name[i])));
    std::string_view base(upper, name.size());
    if (base == "CON") return DeviceKind::Con;
    if (base == "AUX" || base == "COM1" || base == "COM2" || base == "COM3" || base == "COM4") return DeviceKind::Aux;
    if (base == "PRN" || base == "LPT1" || base == "LPT2" || base == "LPT3") return DeviceKind::Prn;
    if (base == "NUL" || base == "CLOCK$") return DeviceKind::Nul;
    return DeviceKind::None;
}

}  // namespace pc::dos::names
