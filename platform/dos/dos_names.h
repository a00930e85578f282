#pragma once
// DOS file names: the 8.3 form, the FCB form (11 blank-padded bytes), wildcard matching, the
// device names, the short aliases of host names that are not 8.3 names, and the two spellings of
// a name: DOS's bytes in code page 437, the host's in UTF-8. Pure functions on text; knows
// nothing of drives or the host.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::dos {

enum class DeviceKind : uint8_t { None, Con, Aux, Prn, Nul };

enum class Wildcards : uint8_t { Refuse, Allow };

namespace names {

using FcbName = std::array<char, 11>;

// A character DOS accepts in a file name (letters are taken upper case).
bool IsNameChar(uint8_t c);
// Upper case as DOS makes file names: a-z, and the accented letters of code page 437 that have
// a capital in it (\x82 e-acute to \x90, \x81 u-umlaut to \x9A ...).
uint8_t Upper(uint8_t c);

// A DOS name (code page 437) as the host spells it (UTF-8).
std::string DosToHost(std::string_view dos);
// A host name as DOS bytes, when every character of it is in code page 437; nothing otherwise.
std::optional<std::string> HostToDos(std::string_view host);

// One component of a DOS path as DOS stores it: upper case, name cut to 8 and extension to 3
// characters, "NAME.EXT" or "NAME"; "*" becomes "?"s when wildcards are allowed. Nothing when the
// component holds a character DOS refuses, more than one dot, or no name.
std::optional<std::string> NormalizeComponent(std::string_view part, Wildcards wildcards);

// A name as DOS stores it that can stand for a file: a plain 8.3 name, upper case, no "." or ".."
// and no device's.
bool IsFileName(std::string_view dos);
// The host name as a DOS name when DOS can hold it as its own: a valid 8.3 name apart from case,
// and no device's (with any extension, DOS opens the device by that name, never the file).
std::optional<std::string> ShortForm(std::string_view host_name);
// The alias NAME~n.EXT of a host name that DOS cannot hold as its own.
std::string Alias(std::string_view host_name, int n);

FcbName ToFcb(std::string_view name);  // "NAME.EXT" to "NAME    EXT"
std::string FromFcb(const FcbName& fcb);  // and back, without the blanks
bool Matches(const FcbName& pattern, const FcbName& name);
bool HasWildcards(std::string_view name);

// The device a component names (CON, AUX, PRN, NUL, COM1-4, LPT1-3, CLOCK$), whatever its
// extension.
DeviceKind Device(std::string_view component);

}  // namespace names
}  // namespace pc::dos
