#pragma once
// The saved directory KuDir.SAV in the start directory: the local copy written as one text record
// per entry, and read back into both the local copy and the monitor's table. Holds no state of
// its own; the list takes the loaded entries.

#include <stdint.h>

#include "common/line_reader.h"
#include "common/toolkit.h"
#include "viewer/directory_list.h"
#include "viewer/menu_bar.h"
#include "viewer/monitor_link.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

class SavedDirectory {
public:
    SavedDirectory(Toolkit& ui, LineReader& reader, const ViewerContext& context, MonitorLink& monitor,
                   DirectoryList& list, MenuBar& menus)
        : ui_(ui), reader_(reader), context_(context), monitor_(monitor), list_(list), menus_(menus) {}

    // The Action commands Alt+S and Alt+L.
    void RunSave();
    void RunLoad();

private:
    void SaveDirectory();
    void LoadDirectory();
    void ShowFileMessage(const char* file_name);

    Toolkit& ui_;
    LineReader& reader_;
    const ViewerContext& context_;
    MonitorLink& monitor_;
    DirectoryList& list_;
    MenuBar& menus_;
};

}  // namespace ku::viewer
