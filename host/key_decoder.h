#pragma once
// Decodes the bytes a terminal sends into PC keys: plain characters, control characters, the
// escape sequences of xterm, tmux, rxvt and the Linux console, the extended keys of xterm's
// modifyOtherKeys and of CSI u (the kitty keyboard protocol), and kupc's own bindings (F12 for
// the hot key Ctrl+Left Shift+Right Shift, F11 for the panel of diskettes and the printer, Ctrl+]
// to power the PC off). Also reads the terminal's answers to the questions the terminal asks at
// start, to learn whether Esc and Alt can be told apart. Produces key names of the key script;
// knows nothing of scan codes.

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
        Panel,     // the binding that opens or closes the panel of diskettes and the printer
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

    // The terminal sends Alt with a key as a sequence of its own (it answered that it uses the
    // kitty protocol or modifyOtherKeys level 2), so an Esc followed by a character is the Esc
    // key and that character, however fast they came. Until then an Esc that a character follows
    // at once is Alt with it, as terminals send it by default.
    bool EscapeDistinct() const { return escape_distinct_; }
    void SetEscapeDistinct(bool distinct) { escape_distinct_ = distinct; }

private:
    enum class Parse { Done, NeedMore, Skip };
    // A byte that is no part of a sequence: a character, a control character or a binding.
    static Parse ByteKey(uint8_t b, TerminalKey& key);
    Parse ParseEscape(TerminalKey& key, size_t& used);
    Parse ParseCsi(TerminalKey& key, size_t& used);
    // The terminal's answer to a question (CSI with '?' or '>' first): noted, never a key.
    void NoteAnswer(char marker, std::string_view params, char final);
    Parse ParseExtended(uint32_t code, int modifier, TerminalKey& key) const;
    Parse ParseUtf8(TerminalKey& key, size_t& used) const;

    ReverseGlyphFn reverse_;
    std::string pending_;
    bool flushing_ = false;
    bool escape_distinct_ = false;
};

}  // namespace ku::host
