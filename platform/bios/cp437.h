#pragma once
// Code page 437, the character set of the PC's text modes: each byte's Unicode character, and
// the UTF-8 text of a screen row for terminals and snapshots. Owns the table only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::cp437 {

// The character that byte `c` shows on the screen. The control range shows its graphic
// characters (01h the smiling face, 1Ah the arrow...); 00h shows as a blank, FFh as a no-break
// space.
char32_t ToUnicode(uint8_t c);
// The byte that shows `c`, if code page 437 has it.
std::optional<uint8_t> FromUnicode(char32_t c);

void AppendUtf8(std::string& out, char32_t c);
// Screen bytes (a row of ScreenText) as UTF-8.
std::string ToUtf8(std::string_view bytes);
// Decodes one UTF-8 character at `at`, moving `at` past it; nothing for a malformed sequence
// (`at` then moves one byte).
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& at);

}  // namespace pc::cp437
