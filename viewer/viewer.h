#pragma once
// KuDir, the viewer: one object per run whose members are the pieces that own the viewer's
// records: the settings, the link to the monitor, the menu bar, the list, the Options form, the
// copy job and the saved directory. The object itself holds nothing else: Main is the start-up,
// the main loop reads one key per turn and sends it to the list, a menu or the quit question,
// and the menus' commands go to the piece that owns what they change. Reads and writes the
// monitor's memory only through the far pointer of the multiplex probe; every other effect goes
// through DOS and the BIOS.

#include <stdint.h>

#include "common/line_reader.h"
#include "common/toolkit.h"
#include "program_interface/program_api.h"
#include "viewer/copy_job.h"
#include "viewer/directory_list.h"
#include "viewer/menu_bar.h"
#include "viewer/monitor_link.h"
#include "viewer/options_form.h"
#include "viewer/saved_directory.h"
#include "viewer/viewer_context.h"
#include "viewer/viewer_transfer_area.h"

namespace ku::viewer {

// The memory the viewer's image asks for: its code, the transfer area of its DOS calls, the data
// area, and the records and stack of a program of its size.
constexpr pc::ProgramLayout ViewerLayout{0xB000, area::Bytes, 0x3000, 0x1000};

class Viewer : public pc::Program {
public:
    uint8_t Main() override;

private:
    // Start-up and exit (viewer_startup.cpp).
    [[noreturn]] void ExitViewer();

    // The main loop (main_loop.cpp).
    void MainLoop();
    void FirstPassReport();
    void HandleKey();
    void DispatchMainKey();

    // The Action and Format menus and their commands (action_menu.cpp, format_menu.cpp).
    void ActionMenu();
    bool ActionCommand();
    void RunSend();
    void FormatMenu();

    Toolkit ui_;
    // The one line reader of every text file the viewer reads, its buffer at area::LineBuffer
    // (the configuration file, the saved directory, the printing and the help).
    LineReader reader_{ui_};
    ViewerContext context_{ui_, reader_};
    MonitorLink monitor_{ui_, context_.State()};
    MenuBar menus_{ui_, reader_, context_.State(), monitor_};
    DirectoryList list_{ui_, context_.State(), monitor_, menus_};
    OptionsForm form_{ui_, context_, menus_, list_};
    CopyJob copy_{ui_, context_.State(), monitor_, list_, menus_};
    SavedDirectory saved_{ui_, reader_, context_, monitor_, list_, menus_};
};

}  // namespace ku::viewer
