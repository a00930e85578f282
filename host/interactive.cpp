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
    // The notice and the panel go into the frame on its way to the terminal: video memory never
    // holds them.
    ScreenFrame frame = CaptureScreen(machine);
    DrawNotice(frame);
    if (panel_.IsOpen()) panel_.Draw(frame, Devices(machine));
    std::string bytes = renderer_.Render(frame);
    if (!bytes.empty()) terminal_.Write(bytes);
}

int InteractiveSession::Deliver(pc::Machine& machine, int wait_ms, Moment moment) {
    int delivered = 0;
    std::string typed = terminal_.Read(wait_ms);
    auto now = now_();
    if (!typed.empty()) {
        notice_.clear();  // read: the user has gone on
        decoder_.Feed(typed);
        last_input_ = now;
    } else if (decoder_.Waiting() && now - last_input_ >= EscapeWait) {
        decoder_.Flush();
    }
    while (std::optional<TerminalKey> key = decoder_.Next()) Route(machine, *key);
    delivered += DeliverKeys(machine, moment);
    now = now_();
    if (now - next_tick_ > TickPeriod * MaxCatchUpTicks) next_tick_ = now;
    while (now >= next_tick_) {
        machine.TimerTick();
        next_tick_ += TickPeriod;
        ++delivered;
    }
    return delivered;
}

void InteractiveSession::Notify(std::vector<std::string> lines) {
    notice_ = std::move(lines);
    notice_until_ = now_() + NoticeTime;
}

void InteractiveSession::DrawNotice(ScreenFrame& frame) {
    if (notice_.empty()) return;
    if (now_() >= notice_until_) notice_.clear();
    // Black on light grey, reverse video on a monochrome adapter.
    constexpr uint8_t NoticeAttribute = 0x70;
    size_t shown = std::min<size_t>(notice_.size(), ScreenRows);
    for (size_t k = 0; k < shown; ++k) {
        const std::string& line = notice_[notice_.size() - shown + k];
        int row = ScreenRows - int(shown) + int(k);
        for (int col = 0; col < ScreenColumns; ++col) {
            size_t i = size_t((row * ScreenColumns + col) * 2);
            frame.Cells[i] = col < int(line.size()) ? uint8_t(line[size_t(col)]) : uint8_t(' ');
            frame.Cells[i + 1] = NoticeAttribute;
        }
    }
}

void InteractiveSession::PreScript(const ScriptItem& item) {
    if (std::holds_alternative<ScriptTicks>(item) || std::holds_alternative<ScriptScreen>(item)) return;
    queue_.push_back(item);
}

void InteractiveSession::Route(pc::Machine& machine, const TerminalKey& key) {
    if (key.kind == TerminalKey::Kind::PowerOff) throw pc::PowerOff(0, "powered off");
    if (panel_.IsOpen()) {
        if (std::optional<ScriptItem> item = panel_.Key(key, Devices(machine))) ApplyDevice(machine, *item);
        return;
    }
    if (key.kind == TerminalKey::Kind::Panel) {
        panel_.Open();
    } else if (key.kind == TerminalKey::Kind::HotKey) {
        queue_.push_back(keys::HotKeyPress);
        queue_.push_back(keys::HotKeyRelease);
    } else if (std::optional<pc::KeyEvent> event = ToPcKey(key)) {
        queue_.push_back(*event);
    }
}

void InteractiveSession::ApplyDevice(pc::Machine& machine, const ScriptItem& item) {
    if (diskettes_) {
        diskettes_->Apply(machine, item);
    } else if (const ScriptPrinter* printer = std::get_if<ScriptPrinter>(&item)) {
        machine.bios().printer().SetSwitch(printer->Switch);
    }
}

DeviceState InteractiveSession::Devices(pc::Machine& machine) const {
    DeviceState state;
    if (diskettes_) state.Drives = diskettes_->States();
    state.Printer = machine.bios().printer().Switch();
    return state;
}

int InteractiveSession::DeliverKeys(pc::Machine& machine, Moment moment) {
    int delivered = 0;
    while (!queue_.empty()) {
        if (paused_until_ && now_() < *paused_until_) break;
        paused_until_.reset();
        ScriptItem item = queue_.front();
        // A script's wait and its hand on the devices come once the program has read every key
        // before them and waits for the next, as in a headless run.
        bool is_key = std::holds_alternative<pc::KeyEvent>(item);
        if (!is_key && (moment != Moment::ProgramWaits || !machine.bios().keyboard().ring().Empty())) break;
        if (const ScriptWait* wait = std::get_if<ScriptWait>(&item)) {
            queue_.pop_front();
            paused_until_ = now_() + std::chrono::milliseconds(wait->Milliseconds);
            continue;
        }
        if (!is_key) {
            queue_.pop_front();
            ApplyDevice(machine, item);
            continue;
        }
        pc::KeyEvent key = std::get<pc::KeyEvent>(item);
        // A key with neither character nor scan code only changes the shift state.
        if ((key.Char != 0 || key.Scan != 0) && machine.bios().keyboard().ring().Full()) break;
        // A program reads the shift state of a key from the status byte: a key pressed with
        // another state waits until the keys before it have been read. Ctrl+C and Ctrl+Break
        // do not wait: they are there to stop what runs.
        uint8_t shift_now = machine.memory.Read8(pc::FarPtr(pc::bda::Segment, pc::bda::KeyboardStatus));
        if (key.Shift != shift_now && !keys::IsBreak(key) && !machine.bios().keyboard().ring().Empty()) break;
        queue_.pop_front();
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
        if (Deliver(machine, wait, Moment::ProgramWaits) > 0) return;
    }
}

void InteractiveSession::Poll(pc::Machine& machine) {
    auto now = now_();
    if (now < next_poll_) return;
    next_poll_ = now + PollInterval;
    Deliver(machine, 0, Moment::ProgramRuns);
    if (now >= next_render_) {
        Render(machine);
        next_render_ = now + RenderInterval;
        CheckTerminal();
    }
}

}  // namespace ku::host
