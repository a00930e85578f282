#pragma once
// Decodes the bytes a terminal sends into PC keys: plain characters, control characters, the
// escape sequences of xterm, tmux, rxvt and the Linux console, and kupc's own bindings (F12 for
// the hot key Ctrl+Left Shift+Right Shift, Ctrl+] to power the PC off). Produces key names of
// the key script; knows nothing of scan codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ku::host {

struct TerminalKey {
    enum class Kind : uint8_t {
        Char,      // a character typed: `Char` (code page 437)
        Ctrl,      // Ctrl with a letter or symbol: `Char` is the control code (01h-1Fh)
        Named,     // a key of the key script by name: `Name` ("F1", "Ctrl+Left", "Enter", "Alt+X")
        HotKey,    // the binding of the hot key
        PowerOff,  // the binding that powers the PC off
    };
    Kind kind = Kind::Char;
    uint8_t Char = 0;
    std::string Name;

    bool operator==(const TerminalKey&) const = default;
};

// Maps a Unicode code point to its code page 437 byte, if it has one.
using ReverseGlyphFn = std::optional<uint8_t> (*)(uint32_t code_point);

class KeyDecoder {
public:
    explicit KeyDecoder(ReverseGlyphFn reverse = nullptr) : reverse_(reverse) {}

    void Feed(std::string_view bytes) { pending_.append(bytes); }
    // The next complete key, if any. A lone Esc (or an unfinished sequence) waits for more bytes
    // until Flush: a terminal sends a sequence in one write, so the caller flushes after a short
    // quiet time.
    std::optional<TerminalKey> Next();
    // The bytes waiting are all there is: a lone Esc is the Esc key.
    void Flush() { flushing_ = true; }
    bool Waiting() const { return !pending_.empty(); }

private:
    enum class Parse { Done, NeedMore, Skip };
    Parse ParseEscape(TerminalKey& key, size_t& used) const;
    Parse ParseUtf8(TerminalKey& key, size_t& used) const;

    ReverseGlyphFn reverse_;
    std::string pending_;
    bool flushing_ = false;
};

}  // namespace ku::host
