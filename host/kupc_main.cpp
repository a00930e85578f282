// kupc: the simulated PC with DOS and the Ku package, in a terminal or headless.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/kupc.h"
#include "host/kupc_options.h"
#include "host/run_guard.h"
#include "host/terminal.h"

namespace {

// A standard handle the caller closed gets /dev/null, so that no file kupc opens later takes its
// number (and a drive's file the messages meant for it). False when standard output was closed:
// nothing kupc writes could reach anyone.
bool StandardHandlesOpen() {
    bool output_open = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) output_open = false;
        int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return output_open;
}

int OutputLost(int error) {
    ku::host::OutputFailure failure;
    failure.Note("standard output", error);
    if (!failure.Message().empty()) std::cerr << "kupc: " << failure.Message() << "\n";
    return failure.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
    if (!StandardHandlesOpen()) return OutputLost(EBADF);
    // A reader that closes its end of kupc's output ends the run at the PC's next safe point, with
    // the output so far, instead of killing kupc in the middle of a write.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    ku::host::OptionsResult parsed = ku::host::ParseOptions(args);
    if (!parsed.Ok()) {
        std::cerr << "kupc: " << parsed.Error() << "\n";
        return ku::host::SetupFailed;
    }
    if (parsed.Value().Help) {
        errno = 0;
        std::cout << ku::host::UsageText() << std::flush;
        return std::cout ? 0 : OutputLost(errno);
    }
    if (parsed.Value().Version) {
        std::cout << ku::host::VersionText() << "\n";
        return 0;
    }
    // Headless, a signal ends the run at the PC's next safe point with its output intact; the
    // terminal of an interactive run has handlers of its own that restore it.
    if (parsed.Value().Headless) ku::host::InstallStopSignals();
    std::unique_ptr<ku::host::Terminal> terminal;
    if (!parsed.Value().Headless) {
        auto opened = ku::host::OpenLinuxTerminal();
        if (!opened.Ok()) {
            std::cerr << "kupc: " << opened.Error() << "\n";
            return ku::host::SetupFailed;
        }
        terminal = std::move(opened.Value());
    }
    // An interactive run takes the terminal over once the PC is set up, and says what its run
    // had to say once it has given the terminal back.
    int code = ku::host::RunKupc(parsed.Value(), std::cout, std::cerr, terminal.get());
    terminal.reset();
    return code;
}
