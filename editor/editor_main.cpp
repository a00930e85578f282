// Start-up, the main loop and exit. EDIT [name] [/B]: the file named is read (a name not found
// is a new file of that name), /B asks for the monochrome attributes, /? shows the usage. The
// main loop draws the window and the status line, reads one key and sends it to the cursor, the
// text, the menus or a command's own key.
#include "common/keys.h"
#include "common/resident_layout.h"
#include "common/text.h"
#include "editor/editor.h"

namespace ku::editor {

namespace {

constexpr const char* Usage =
    "Edits text files in a full screen.\r\n\r\n"
    "EDIT [[drive:][path]filename] [/B]\r\n\r\n"
    "  /B  Uses the monochrome attributes on any screen.\r\n\r\n"
    "F10 or Alt with F, E or S opens the menus; Shift with the cursor keys selects.\r\n";

// A monitor of the package's own version, whose lock keeps a save's temporary file out of its
// table; none when there is no such monitor.
pc::FarPtr FindMonitor() {
    ProbeResult probe = MultiplexProbe();
    if (!probe.Found) return pc::FarPtr();
    char version[sizeof resident::MonitorVersionText];
    pc::ReadBlock(probe.Header + uint16_t(offsetof(ResidentHeader, MonitorVersion)), version, sizeof version);
    for (uint16_t i = 0; i < sizeof version; ++i)
        if (version[i] != resident::MonitorVersionText[i]) return pc::FarPtr();
    return probe.Header;
}

// The command tail's words: the first that is not a switch is the file's name.
struct Arguments {
    char Name[NameRoom] = {};
    bool Mono = false;
    bool Help = false;
    bool Bad = false;
    bool TooLong = false;
};

Arguments ParseArguments() {
    Arguments a;
    char tail[128];
    dos::CommandTail(tail, sizeof tail);
    for (const char* p = SkipSpaces(tail); *p; p = SkipSpaces(p)) {
        char word[NameRoom];
        uint16_t n = 0;
        bool fits = true;
        for (; *p && !IsSpace(*p) && !(n > 0 && *p == '/'); ++p) {
            if (n + 1u < sizeof word) word[n++] = *p;
            else fits = false;
        }
        word[n] = 0;
        // A name cut short would be another file's name.
        if (!fits) a.TooLong = true;
        if (word[0] == '/') {
            char s = Upper(word[1]);
            if (s == 'B' && word[2] == 0) a.Mono = true;
            else if (s == '?') a.Help = true;
            else a.Bad = true;
        } else if (a.Name[0] == 0) {
            CopyText(a.Name, sizeof a.Name, word);
        } else {
            a.Bad = true;
        }
    }
    return a;
}

}  // namespace

uint8_t Editor::Main() {
    dos::ShrinkProgramBlock();
    Arguments arguments = ParseArguments();
    if (arguments.TooLong) {
        dos::WriteStdout("File name too long\r\n");
        return 1;
    }
    if (arguments.Help || arguments.Bad) {
        if (arguments.Bad) dos::WriteStdout("Invalid switch or too many file names\r\n");
        dos::WriteStdout(Usage);
        return arguments.Bad ? 1 : 0;
    }
    if (!text_.Allocate(TextCapacity) || !clipboard_.Allocate(ClipboardCapacity)) {
        text_.Release();
        dos::WriteStdout("Not enough memory for EDIT\r\n");
        return 1;
    }
    monitor_ = FindMonitor();
    ui_.Init();
    ui_.SaveDosScreen();
    ui_.critical.Install();
    // DOS puts the previous INT 23h back from the PSP when the editor ends; INT 1Bh is given
    // back by Finish.
    pc::HookVector(0x23, break_hook_, &Editor::OnBreak, this);
    pc::HookVector(0x1B, ctrl_break_hook_, &Editor::OnCtrlBreak, this);
    ui_.ClearKeyQueue();
    ui_.MonoScreen = arguments.Mono || ui_.SavedDosScreen.Mode == 7 ? 1 : 0;
    ui_.SelectMode(ui_.SavedDosScreen.Mode == 7 ? 7 : 3);
    DrawMenuBar(-1);
    DrawFrame();
    if (arguments.Name[0] != 0) LoadFile(arguments.Name);
    DrawTitle();
    MainLoop();
    Finish();
    return 0;
}

// Runs inside DOS: it only notes the break and tells DOS to go on with the call.
pc::HandlerResult Editor::OnBreak(void* self, pc::Regs& regs) {
    static_cast<Editor*>(self)->break_seen_ = true;
    regs.SetCF(false);
    return pc::HandlerResult::Answered;
}

// The keyboard BIOS saw Ctrl+Break: nothing is passed on for DOS to act on later.
pc::HandlerResult Editor::OnCtrlBreak(void*, pc::Regs&) { return pc::HandlerResult::Answered; }

void Editor::MainLoop() {
    while (!leaving_) {
        if (break_seen_) {
            break_seen_ = false;
            DrawMenuBar(-1);
            DrawFrame();
        }
        KeepCursorVisible();
        DrawText();
        DrawStatus();
        PlaceCursor();
        ReadEditKey();
        note_ = nullptr;
        Dispatch();
    }
}

void Editor::Dispatch() {
    if (MoveCursorKey()) return;
    if (ui_.KeyChar == 0) {
        uint8_t scan = uint8_t(ui_.KeyScan);
        if (scan == key::F10) RunCommand(MenuBar(-1));
        else if (scan == key::Alt('F')) RunCommand(MenuBar(0));
        else if (scan == key::Alt('E')) RunCommand(MenuBar(1));
        else if (scan == key::Alt('S')) RunCommand(MenuBar(2));
        else if (scan == key::Del && Shifted()) RunCommand(Command::Cut);
        else if (scan == key::Ins && Shifted()) RunCommand(Command::Paste);
        else if (scan == key::CtrlIns) RunCommand(Command::Copy);
        else if (scan == key::F3) RunCommand(Command::RepeatFind);
        else EditKey();
        return;
    }
    EditKey();
}

void Editor::RunCommand(Command command) {
    switch (command) {
    case Command::None: break;
    case Command::New: NewCommand(); break;
    case Command::Open: OpenCommand(); break;
    case Command::Save: SaveCommand(); break;
    case Command::SaveAs: SaveAsCommand(); break;
    case Command::Exit: leaving_ = AskUnsaved() != Unsaved::Cancel; break;
    case Command::Cut:
        if (CopySelection()) DeleteSelection();
        break;
    case Command::Copy: CopySelection(); break;
    case Command::Paste: Paste(); break;
    case Command::Clear: DeleteSelection(); break;
    case Command::Find: FindCommand(); break;
    case Command::RepeatFind: RepeatFind(); break;
    case Command::Change: ChangeCommand(); break;
    }
    DrawTitle();
}

void Editor::Finish() {
    pc::UnhookVector(0x1B, ctrl_break_hook_);
    clipboard_.Release();
    text_.Release();
    ui_.RestoreDosScreen();
}

}  // namespace ku::editor
