// kupc: the simulated PC with DOS and the Ku package, in a terminal or headless.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kupc.h"
#include "host/options.h"
#include "host/run_guard.h"
#include "host/terminal.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ku::host::ParseResult parsed = ku::host::ParseOptions(args);
    if (!parsed.Options) {
        std::cerr << "kupc: " << parsed.Error << "\n";
        return ku::host::SetupFailed;
    }
    if (parsed.Options->Help) {
        std::cout << ku::host::UsageText();
        return 0;
    }
    if (parsed.Options->Version) {
        std::cout << ku::host::VersionText() << "\n";
        return 0;
    }
    // Headless, a signal ends the run at the PC's next safe point with its output intact; the
    // terminal of an interactive run has handlers of its own that restore it.
    if (parsed.Options->Headless) ku::host::InstallStopSignals();
    std::unique_ptr<ku::host::Terminal> terminal;
    if (!parsed.Options->Headless) {
        std::string error;
        terminal = ku::host::OpenLinuxTerminal(error);
        if (!terminal) {
            std::cerr << "kupc: " << error << "\n";
            return ku::host::SetupFailed;
        }
    }
    // Messages of an interactive run wait until the terminal is itself again.
    std::ostringstream held;
    std::ostream& err = terminal ? static_cast<std::ostream&>(held) : std::cerr;
    int code = ku::host::RunKupc(*parsed.Options, std::cout, err, terminal.get());
    terminal.reset();
    std::cerr << held.str();
    return code;
}
