// The Linux terminal: termios raw mode, the alternate screen, SIGWINCH, and the restore that runs
// on exit, on std::terminate and from the handlers of the fatal signals.

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "host/terminal.h"

namespace ku::host {

namespace {

// Saved state for the restore; plain globals so that a signal handler may use them.
struct termios saved_termios;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t resized = 0;
// Keys told apart: the kitty keyboard protocol's "disambiguate" flag pushed (CSI > 1 u) and
// xterm's modifyOtherKeys at level 2 (CSI > 4 ; 2 m), then the questions whose answers say which
// of them the terminal took (CSI ? u, CSI ? 4 m). A terminal that knows neither ignores them all,
// and an Esc there is told from Alt by the time between the bytes (KeyDecoder). The kitty
// protocol keeps a stack per screen, so this is sent on the alternate screen.
constexpr char ExtendedKeysOn[] = "\x1b[>1u\x1b[>4;2m\x1b[?u\x1b[?4m";
// Pops the kitty protocol's flags and resets modifyOtherKeys on the alternate screen, then leaves
// it, resets colours and shows the cursor.
constexpr char RestoreSequence[] = "\x1b[<u\x1b[>4m\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int FatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreTerminal() {
    if (!raw_active) return;
    raw_active = 0;
    ssize_t ignored = write(STDOUT_FILENO, RestoreSequence, sizeof RestoreSequence - 1);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
}

void OnFatalSignal(int signal_number) {
    RestoreTerminal();
    // Die of the same signal, so the parent sees what happened.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void OnResize(int) { resized = 1; }

std::terminate_handler previous_terminate = nullptr;
void OnTerminate() {
    RestoreTerminal();
    if (previous_terminate) previous_terminate();
    std::abort();
}

class LinuxTerminalImpl : public Terminal {
public:
    pc::Result<void, std::string> Open() {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            return pc::Fail("standard input and output are not a terminal (use --headless)");
        }
        if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) {
            return pc::Fail(std::string("cannot read the terminal settings: ") + std::strerror(errno));
        }
        struct sigaction fatal {};
        fatal.sa_handler = OnFatalSignal;
        sigemptyset(&fatal.sa_mask);
        fatal.sa_flags = SA_RESETHAND;
        for (int s : FatalSignals) sigaction(s, &fatal, nullptr);
        struct sigaction winch {};
        winch.sa_handler = OnResize;
        sigemptyset(&winch.sa_mask);
        winch.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &winch, nullptr);
        previous_terminate = std::set_terminate(OnTerminate);
        std::atexit(RestoreTerminal);
        return {};
    }

    pc::Result<void, std::string> Enter() override {
        struct termios raw = saved_termios;
        // No echo, no line editing, no signal keys (Ctrl+C is a PC key), no CR/LF translation,
        // no flow control (Ctrl+S too): every byte reaches the PC's keyboard.
        raw.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
        raw.c_oflag &= ~tcflag_t(OPOST);
        raw.c_cflag |= CS8;
        raw.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
            return pc::Fail(std::string("cannot set raw mode: ") + std::strerror(errno));
        }
        raw_active = 1;
        Write("\x1b[?1049h\x1b[H\x1b[2J");
        // The Linux console reads CSI ? 4 m as a setting of its own (the mouse pointer's colours)
        // and knows neither mode: it is not asked.
        const char* term = std::getenv("TERM");
        if (!term || std::strcmp(term, "linux") != 0) Write(ExtendedKeysOn);
        return {};
    }

    void Leave() override { RestoreTerminal(); }

    ~LinuxTerminalImpl() override { RestoreTerminal(); }

    void Write(std::string_view bytes) override {
        while (!bytes.empty() && write_error_ == 0) {
            ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                write_error_ = errno;
                return;
            }
            bytes.remove_prefix(size_t(n));
        }
    }

    int WriteError() const override { return write_error_; }

    std::string Read(int timeout_ms) override {
        std::string out;
        struct pollfd p {};
        p.fd = STDIN_FILENO;
        p.events = POLLIN;
        int ready = poll(&p, 1, timeout_ms);
        if (ready <= 0) return out;
        char buffer[256];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) out.assign(buffer, size_t(n));
        return out;
    }

    TerminalSize Size() override {
        struct winsize ws {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return TerminalSize{};
        return TerminalSize{ws.ws_col, ws.ws_row};
    }

    bool Resized() override {
        if (!resized) return false;
        resized = 0;
        return true;
    }

private:
    int write_error_ = 0;
};

}  // namespace

pc::Result<std::unique_ptr<Terminal>, std::string> OpenLinuxTerminal() {
    auto terminal = std::make_unique<LinuxTerminalImpl>();
    auto opened = terminal->Open();
    if (!opened.Ok()) return pc::Fail(opened.Error());
    return std::unique_ptr<Terminal>(std::move(terminal));
}

}  // namespace ku::host
