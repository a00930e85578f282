#pragma once
// KuInstal, the installer: one object per run whose members are the installer's global records,
// grouped by the file that owns them. Main shows the opening screen and then the start menu, a
// small form in the screen cells whose commands copy the package from the distribution diskette
// into a destination directory. Starts none of the package's programs; every effect goes through
// DOS and the BIOS.

#include <stddef.h>
#include <stdint.h>

#include "common/dos_api.h"
#include "common/help_viewer.h"
#include "common/line_reader.h"
#include "common/form_field.h"
#include "common/toolkit.h"
#include "program_interface/program_api.h"

namespace ku::installer {

constexpr char VersionText[6] = {' ', '1', '.', '0', '2', 0};

// The installer's own places in its transfer area, after those of the DOS calls: the copy
// buffer, which DOS reads into and writes from; the print commands' line reader uses it too.
namespace area {
constexpr uint16_t CopyBuffer = dos::area::CallBytes;
constexpr uint16_t CopyBufferBytes = 2048;
constexpr uint16_t Bytes = CopyBuffer + CopyBufferBytes;
static_assert(CopyBufferBytes >= LineReader::BufferBytes);
}  // namespace area

// The memory the installer's image asks for: its code (with the toolkit, help and printing about
// 31 KB as 16-bit code), the transfer area with the copy buffer, a small data area, and its
// records (the toolkit's screen save areas take most of their 13 KB) with the stack.
constexpr pc::ProgramLayout InstallerLayout{0x9000, area::Bytes, 0x0100, 0x4800};

// The package files, copied in this order; file k has its progress line on row 3 + k.
constexpr uint8_t PackageFileCount = 9;
constexpr const char* PackageFiles[PackageFileCount] = {
    "KuLodDir.BAT", "KuLodP_D.BAT", "KuLodPgm.BAT", "KuSv2Dsk.BAT", "KuDir.EXE",
    "KuRes.EXE",    "KuProblm.FRM", "KuDir.HLP",    "KuRead.ME",
};

constexpr const char* WorkingMessage = "Working....   Press ESC to terminate operation";

class Installer : public pc::Program {
public:
    uint8_t Main() override;

private:
    // Start-up and exit (installer_startup.cpp).
    void MakeVersionTexts();
    void ReadStartDirectory();
    void DrawFrame();
    void DrawOpeningScreen();
    [[noreturn]] void ExitInstaller();

    // The start menu (start_menu.cpp).
    void DrawStartMenu();
    void ReadBackFields();
    void FormLoop();
    bool HandleFormKey();  // false when the quit question was answered Yes
    bool Quit();
    void NextField(int8_t step);
    void GoToField(uint8_t field);
    void StartInstallation();
    void PutCursorBack() { ui_.GotoRowCol(place_row_, place_col_); }
    const FormField& Field() const;

    // Help and printing (help_and_print.cpp).
    void ShowHelp();
    void PrintFile(const char* name, uint16_t page_length);
    void FreeHelp();

    // The installation (install_package.cpp).
    void InstallPackage();
    bool InstallOneFile(uint8_t k);
    void SourcePath(uint8_t k, char* out, size_t room) const;
    void DestinationFilePath(uint8_t k, char* out, size_t room) const;
    void WriteProgressLine(uint8_t k, const char* path, const char* result, bool may_shorten);
    void CannotCreateDirectory(const char* path);
    // A file call in the disk bracket; after a critical error and a Yes the Working message is
    // written again and the same call is made once more.
    template <class Call>
    dos::Status Guarded(Call call) {
        return ui_.DiskOpGuard(call, WorkingMessage);
    }

    Toolkit ui_;

    // Start-up (installer_startup.cpp).
    char title_[81] = {};
    char help_version_message_[64] = {};
    char DestinationPath[55] = {};
    char SourceDrive = 'a';
    char StartDirectory[80] = {};

    // The start menu (start_menu.cpp).
    uint8_t CurrentField = 0;
    bool InsertMode = true;
    uint16_t KeepMessage = 0;
    uint8_t place_row_ = 3;
    uint8_t place_col_ = 23;

    // Help and printing (help_and_print.cpp).
    HelpFile help_;
    LineReader reader_{ui_};

    // The installation (install_package.cpp).
    uint16_t ErrorFlag = 0;
};

}  // namespace ku::installer
