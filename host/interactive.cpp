#include "host/interactive.h"

#include <string>

#include "platform/bios/bios.h"
#include "platform/bios/cp437.h"
#include "host/input/key_script.h"
#include "program_interface/layouts.h"

namespace ku::host {

namespace {
constexpr auto PollInterval = std::chrono::milliseconds(10);
constexpr auto RenderInterval = std::chrono::milliseconds(33);
// A lone Esc: no more bytes of a sequence came within this time.
constexpr auto EscapeWait = std::chrono::milliseconds(30);
// After a pause longer than this (the process was stopped) the clock does not catch up.
constexpr int MaxCatchUpTicks = 18;

std::optional<uint8_t> ReverseGlyph(uint32_t code_point) { return pc::cp437::FromUnicode(char32_t(code_point)); }
}  // namespace

std::optional<pc::KeyEvent> ToPcKey(const TerminalKey& key) {
    switch (key.kind) {
    case TerminalKey::Kind::Char:
        return keys::FromChar(key.Char < 0x80 ? char32_t(key.Char) : pc::cp437::ToUnicode(key.Char));
    case TerminalKey::Kind::Ctrl: {
        // Ctrl+\ stands for Ctrl+Break, which no terminal sends (Ctrl+\ is the terminal's own
        // "quit" key).
        if (key.Char == 0x1C) return keys::Named("Ctrl+Break");
        // Ctrl with a letter or one of [ ] ^ _: the control code and that key's scan code.
        char base = char(key.Char + 0x40);
        if (base >= 'A' && base <= 'Z') base = char(base - 'A' + 'a');
        std::optional<pc::KeyEvent> plain = keys::FromChar(char32_t(base));
        if (!plain) return std::nullopt;
        return pc::KeyEvent{key.Char, plain->Scan, pc::keyboard_status::Ctrl};
    }
    case TerminalKey::Kind::Named: return keys::Named(key.Name);
    default: return std::nullopt;
    }
}

InteractiveSession::InteractiveSession(Terminal& terminal, NowFn now_fn)
    : terminal_(terminal), now_(std::move(now_fn)), renderer_(&Cp437Glyph), decoder_(&ReverseGlyph) {
    auto now = now_();
    next_tick_ = now + TickPeriod;
    next_poll_ = now;
    next_render_ = now;
    last_input_ = now;
}

void InteractiveSession::Render(pc::Machine& machine) {
    // The speaker reaches the terminal as its bell, once each time it starts to sound.
    const std::vector<pc::SpeakerEvent>& sounds = machine.bios().SpeakerLog();
    for (; sounds_seen_ < sounds.size(); ++sounds_seen_) {
        if (sounds[sounds_seen_].On && !sounding_) terminal_.Write("\a");
        sounding_ = sounds[sounds_seen_].On;
    }
    TerminalSize size = terminal_.Size();
    bool small = size.Columns < ScreenColumns || size.Rows < ScreenRows;
    if (terminal_.Resized() || small != too_small_) {
        renderer_.Invalidate();
        terminal_.Write("\x1b[0m\x1b[H\x1b[2J");
    }
    too_small_ = small;
    if (small) {
        std::string message = "\x1b[H\x1b[0mkupc needs a terminal of at least 80x25 characters; this one is " +
                              std::to_string(size.Columns) + "x" + std::to_string(size.Rows) +
                              ".\r\nMake it larger to see the PC's screen. (Ctrl+] powers the PC off.)\x1b[K";
        terminal_.Write(message);
        return;
    }
    std::string bytes = renderer_.Render(CaptureScreen(machine));
    if (!bytes.empty()) terminal_.Write(bytes);
}

int InteractiveSession::Deliver(pc::Machine& machine, int wait_ms) {
    int delivered = 0;
    std::string typed = terminal_.Read(wait_ms);
    auto now = now_();
    if (!typed.empty()) {
        decoder_.Feed(typed);
        last_input_ = now;
    } else if (decoder_.Waiting() && now - last_input_ >= EscapeWait) {
        decoder_.Flush();
    }
    while (std::optional<TerminalKey> key = decoder_.Next()) {
        if (key->kind == TerminalKey::Kind::PowerOff) throw pc::PowerOff(0, "powered off");
        if (key->kind == TerminalKey::Kind::HotKey) {
            keys_.push_back(keys::HotKeyPress);
            keys_.push_back(keys::HotKeyRelease);
        } else if (std::optional<pc::KeyEvent> event = ToPcKey(*key)) {
            keys_.push_back(*event);
        }
    }
    delivered += DeliverKeys(machine);
    now = now_();
    if (now - next_tick_ > TickPeriod * MaxCatchUpTicks) next_tick_ = now;
    while (now >= next_tick_) {
        machine.TimerTick();
        next_tick_ += TickPeriod;
        ++delivered;
    }
    return delivered;
}

int InteractiveSession::DeliverKeys(pc::Machine& machine) {
    int delivered = 0;
    while (!keys_.empty()) {
        pc::KeyEvent key = keys_.front();
        // A key with neither character nor scan code only changes the shift state.
        if ((key.Char != 0 || key.Scan != 0) && machine.bios().keyboard().ring().Full()) break;
        // A program reads the shift state of a key from the status byte: a key pressed with
        // another state waits until the keys before it have been read.
        uint8_t shift_now = machine.memory.Read8(pc::FarPtr(pc::bda::Segment, pc::bda::KeyboardStatus));
        if (key.Shift != shift_now && !machine.bios().keyboard().ring().Empty()) break;
        keys_.pop_front();
        machine.PressKey(key);
        ++delivered;
    }
    return delivered;
}

void InteractiveSession::CheckTerminal() {
    int error = terminal_.WriteError();
    if (error == 0) return;
    OutputFailure noted;
    OutputFailure& failure = output_failure_ ? *output_failure_ : noted;
    failure.Note("the terminal", error);
    throw pc::PowerOff(failure.ExitCode(), failure.Message());
}

void InteractiveSession::WaitForInput(pc::Machine& machine) {
    for (;;) {
        Render(machine);
        CheckTerminal();
        next_render_ = now_() + RenderInterval;
        auto until_tick = std::chrono::duration_cast<std::chrono::milliseconds>(next_tick_ - now_()).count();
        int wait = int(std::clamp<long long>(until_tick, 0, 55));
        if (decoder_.Waiting()) wait = std::min(wait, int(EscapeWait.count()));
        if (Deliver(machine, wait) > 0) return;
    }
}

void InteractiveSession::Poll(pc::Machine& machine) {
    auto now = now_();
    if (now < next_poll_) return;
    next_poll_ = now + PollInterval;
    Deliver(machine, 0);
    if (now >= next_render_) {
        Render(machine);
        next_render_ = now + RenderInterval;
        CheckTerminal();
    }
}

}  // namespace ku::host
