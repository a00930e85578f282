// Start-up and exit: DOS version, the DOS screen saved, the critical-error handler, pre-typed
// keys, text mode, the title line, the opening screen and its first key; and the one exit
// sequence, which gives the DOS screen back.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/keys.h"
#include "common/text.h"
#include "installer/installer.h"

namespace ku::installer {

namespace {

constexpr const char* TitleTemplate =
    " KuInstal(tm)  Installation of the KuRes(tm)/KuDir(tm) package    Version x.xx  ";
// The title is exactly one 80-column row, so writing it at column 0 covers row 0; title_ has 81
// bytes to hold it with its terminating zero.
static_assert(__builtin_strlen(TitleTemplate) == 80);
constexpr const char* HelpVersionTemplate = "Help VERSION does not match KuDir Version x.xx";
constexpr const char* OldDosMessage = "DOS Version must be 3 or above.  Bye....";
constexpr const char* AltLetterLabel = "[Press ALT & letter]";

struct OpeningLine {
    uint8_t Row;
    const char* Text;
};
constexpr OpeningLine OpeningText[] = {
    {9, "Press \"S\" to display the Start Installation menu"},
    {11, "Press ESC to exit KuInstal"},
    {13, "Press any other key to display KuInstal Help instructions,"},
    {14, "  which is the full user manual and contains the license terms,"},
};
constexpr uint8_t OpeningColumn = 10;

// Copies `from` into `to` with the version number in place of the first "x.xx".
void PutVersion(char* to, uint16_t room, const char* from) {
    size_t n = CopyText(to, room, from);
    // Testing i + 4 against n keeps all four compared characters inside the text, even when it is
    // shorter than four.
    for (size_t i = 0; i + 4 <= n; ++i) {
        if (to[i] == 'x' && to[i + 1] == '.' && to[i + 2] == 'x' && to[i + 3] == 'x') {
            // VersionText is " 1.02": skipping its leading blank and copying four bytes turns
            // "x.xx" into "1.02". The terminator is not copied, so the text after the number
            // survives and the length stays the same.
            CopyBytes(to + i, VersionText + 1, 4);
            return;
        }
    }
}

}  // namespace

uint8_t Installer::Main() {
    dos::ShrinkProgramBlock();
    // Made before the DOS test, because the refusal below already prints title_.
    MakeVersionTexts();
    // The low byte of the DOS version is the major number, so 3.0 passes whatever its minor number
    // in the high byte.
    if ((dos::Version() & 0xFF) < 3) {
        dos::WriteStdout(title_);
        dos::WriteStdout("\n\r");
        dos::WriteStdout(OldDosMessage);
        dos::WriteStdout("\n\r");
        return 1;
    }
    ui_.Init();
    // Only the first proposal: the form shows it in the destination field, and the user can edit
    // it there.
    CopyText(DestinationPath, sizeof DestinationPath, "c:\\Ku");
    ui_.StartProgramScreen();
    ui_.SetCursorShape(CursorShape::Hidden);

    ui_.SetColour(colours::Title);
    ui_.GotoRowCol(0, 0);
    ui_.WriteText(title_);
    ui_.SetColour(colours::MenuText);
    ui_.GotoRowCol(1, 0);
    ui_.WriteRepeated(' ', ScreenColumns);

    ReadStartDirectory();
    DrawOpeningScreen();

    ui_.ReadKey();
    DrawFrame();
    ui_.SetColour(colours::Hot);
    ui_.GotoRowCol(1, 1);
    ui_.WriteText(AltLetterLabel);
    if (ui_.KeyIs(key::Esc)) ExitInstaller();
    // S or Alt+S goes straight to the form; after any other key but Esc the help comes first and
    // the form follows.
    bool start_menu = ui_.KeyIs('S') || ui_.ScanIs(key::Alt('S'));
    if (!start_menu) ShowHelp();

    FormLoop();
    // FormLoop returns only once the quit question was answered Yes, with the menu box already
    // closed. This call does not return, so Main needs no return value here.
    ExitInstaller();
}

void Installer::MakeVersionTexts() {
    PutVersion(title_, sizeof title_, TitleTemplate);
    PutVersion(help_version_message_, sizeof help_version_message_, HelpVersionTemplate);
}

void Installer::ReadStartDirectory() {
    uint8_t drive = dos::CurrentDrive();
    SourceDrive = char('a' + drive);
    char path[68];
    // Drive 0 means the current drive. A failed call is treated as the root, which leaves an empty
    // path.
    if (!dos::CurrentDirectory(0, path, sizeof path).Ok()) path[0] = 0;
    StartDirectory[0] = char('A' + drive);
    StartDirectory[1] = ':';
    StartDirectory[2] = '\\';
    CopyText(StartDirectory + 3, sizeof StartDirectory - 3, path);
    size_t n = TextLength(StartDirectory);
    // DOS gives the path without a leading backslash, so drive 2 with "KU" becomes "C:\KU". At the
    // root of drive 0 the text is "A:\" and is cut here to "A:".
    if (n > 0 && StartDirectory[n - 1] == '\\') StartDirectory[n - 1] = 0;
}

void Installer::DrawFrame() {
    ui_.SetColour(colours::Frame);
    // Starts at row 2, so the title on row 0 and the line below it stay as they are.
    ui_.DrawBox(LineStyle::Double, 2, 0, ScreenRows - 1, ScreenColumns - 1);
}

void Installer::DrawOpeningScreen() {
    DrawFrame();
    for (const OpeningLine& line : OpeningText) {
        ui_.GotoRowCol(line.Row, OpeningColumn);
        ui_.WriteText(line.Text);
    }
}

void Installer::ExitInstaller() {
    FreeHelp();
    // The DOS screen comes back before anything is written, so the title lands on it and remains
    // visible after the exit.
    ui_.RestoreDosScreen();
    dos::WriteStdout("\r\n");
    dos::WriteStdout(title_);
    dos::WriteStdout("\r\n");
    pc::Terminate(0);
}

}  // namespace ku::installer
