#pragma once
// Key scripts: text such as `dir{Enter}{Alt+F}{Tick 5}{Screen}{HotKey}` turned into the key
// events of a US PC keyboard, timer ticks and screen snapshots, for headless runs and tests.
// Also the table of named keys, shared with the terminal's key decoder. Owns no machine state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/bios/printer.h"
#include "platform/machine.h"

namespace ku::host {

namespace keys {

struct NamedKey {
    std::string Name;  // as written between braces, e.g. "F1", "Alt+X", "Ctrl+PgUp"
    pc::KeyEvent Key;
};

// The key called `name` (case as written), without the braces. {HotKey} is two events and is
// not in this table: see HotKeyPress and HotKeyRelease.
std::optional<pc::KeyEvent> Named(std::string_view name);
// Every named key, for decoders that map terminal input onto the same codes.
const std::vector<NamedKey>& All();
// A typed character: its character code, the US keyboard's scan code and Shift where the key
// needs it. Characters of code page 437 beyond ASCII come as if typed with Alt and the keypad
// (scan code 0).
std::optional<pc::KeyEvent> FromChar(char32_t c);

// Ctrl+C and Ctrl+Break: the keys DOS's break check acts on.
bool IsBreak(const pc::KeyEvent& key);

// The monitor's hot key: Ctrl, left Shift and right Shift held (a pure shift change, no
// character and no scan code), then all released.
constexpr pc::KeyEvent HotKeyPress{0, 0, 0x07};
constexpr pc::KeyEvent HotKeyRelease{0, 0, 0x00};

}  // namespace keys

// The most ticks one {Tick N} may ask for: about 15 hours of PC time, and a bounded wait.
constexpr uint32_t MaxScriptTicks = 1000000;
// The longest {Wait MS}: one hour.
constexpr uint32_t MaxScriptWaitMs = 3600000;

struct ScriptTicks {
    uint32_t Count = 1;
    bool operator==(const ScriptTicks&) const = default;
};
struct ScriptScreen {
    bool operator==(const ScriptScreen&) const = default;
};
// Wall time that passes while the PC sits at its safe point (host file activity is raised then).
struct ScriptWait {
    uint32_t Milliseconds = 0;
    bool operator==(const ScriptWait&) const = default;
};
// The user's hand on a diskette drive: another diskette of its set, the diskette taken out or put
// back, the write-protect tab.
struct ScriptDiskette {
    enum class Action : uint8_t { Change, Eject, Insert, Protect, Unprotect };
    char Drive = 'A';
    Action Act = Action::Change;
    uint32_t Number = 1;  // with Change: which diskette of the drive's set, from 1
    bool operator==(const ScriptDiskette&) const = default;
};
// The printer switched on or off, out of paper or busy.
struct ScriptPrinter {
    pc::PrinterSwitch Switch = pc::PrinterSwitch::On;
    bool operator==(const ScriptPrinter&) const = default;
};
using ScriptItem = std::variant<pc::KeyEvent, ScriptTicks, ScriptScreen, ScriptWait, ScriptDiskette, ScriptPrinter>;

struct KeyScriptError {
    size_t Offset = 0;  // byte offset in the script text where the bad item starts
    std::string Message;
};

struct KeyScript {
    std::vector<ScriptItem> Items;
    std::optional<KeyScriptError> Error;  // set when the text is not a valid script
    bool Ok() const { return !Error; }
};

// Parses a script. Plain characters are typed keys (a line end is Enter, a tab is Tab); `{Name}`
// is a named key, `{Tick N}` N timer ticks ({Tick} one), `{Wait MS}` MS milliseconds of wall time
// at the PC's safe point, `{Screen}` a snapshot of the screen,
// `{HotKey}` the hot key press and release; `{Disk L N}`, `{Eject L}`, `{Insert L}` and
// `{Protect L on|off}` act on diskette drive L, `{Printer on|off|paper-out|busy}` on the printer; `{{` and `}}` type a brace. `{Ctrl+C}` and
// `{Ctrl+Break}` are keys like the others, but reach a program that runs on without waiting too
// (see ScriptInput).
KeyScript ParseKeyScript(std::string_view text);

}  // namespace ku::host
