#include "host/package_programs.h"

#include "common/call_counter.h"
#include "editor/editor.h"
#include "installer/installer.h"
#include "monitor/monitor.h"
#include "shell/demo_tools.h"
#include "shell/filters.h"
#include "shell/help_program.h"
#include "shell/interpreter.h"
#include "shell/mem.h"
#include "utilities/utilities.h"
#include "viewer/viewer.h"

namespace ku::host {

void RegisterPackagePrograms(pc::ProgramRegistry& registry) {
    registry.Register<ku::CallCounter>("CALLCNT");
    // COMMAND.COM: code and records, the transfer area its DOS calls need, a small stack.
    registry.Register<ku::shell::CommandInterpreter>(
        "COMMAND", pc::ProgramLayout{0x6000, ku::shell::area::Bytes, 0x0100, 0x0800});
    registry.Register<ku::shell::MoreProgram>("MORE", ku::shell::FilterLayout);
    registry.Register<ku::shell::FindProgram>("FIND", ku::shell::FilterLayout);
    registry.Register<ku::shell::SortProgram>("SORT", ku::shell::FilterLayout);
    registry.Register<ku::shell::MemProgram>("MEM", ku::shell::MemLayout);
    registry.Register<ku::shell::HelpProgram>("HELP", ku::shell::HelpLayout);
    registry.Register<ku::editor::Editor>("EDIT", ku::editor::EditorLayout);
    registry.Register<ku::shell::FormatProgram>("FORMAT", ku::shell::DemoToolLayout);
    registry.Register<ku::utilities::AttribProgram>("ATTRIB", ku::utilities::UtilityLayout);
    registry.Register<ku::utilities::XcopyProgram>("XCOPY", ku::utilities::UtilityLayout);
    registry.Register<ku::utilities::TreeProgram>("TREE", ku::utilities::UtilityLayout);
    registry.Register<ku::utilities::ChkdskProgram>("CHKDSK", ku::utilities::UtilityLayout);
    registry.Register<ku::utilities::MoveProgram>("MOVE", ku::utilities::UtilityLayout);
    registry.Register<ku::utilities::DeltreeProgram>("DELTREE", ku::utilities::UtilityLayout);
    registry.Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
    registry.Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
    registry.Register<ku::installer::Installer>("KUINSTAL", ku::installer::InstallerLayout);
}

}  // namespace ku::host
