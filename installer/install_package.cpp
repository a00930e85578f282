// The installation: the destination directory tested (by changing into it) or made, then the
// package files copied one by one from the root of the source diskette, byte for byte in pieces
// of the copy buffer, with their dates and times, one progress line each. Each file replaces the
// one of its name whole or not at all: one that fails leaves the old file as it was and nothing
// half-written. Esc is looked for between files.
#include "common/bytes.h"
#include "common/keys.h"
#include "common/resident_layout.h"
#include "common/text.h"
#include "common/whole_file_save.h"
#include "installer/installer.h"

namespace ku::installer {

namespace {

constexpr const char* TerminatedMessage = "Terminated per your request!  Press a key to continue";
constexpr const char* DoneMessage = "Done!  Press a key to continue";
constexpr const char* DoneWithErrorMessage = "Done; however, an error was detected during copying!  Press a key to continue";
constexpr const char* CannotCreateDirectoryText = "Cannot create directory";

constexpr const char* Copying = " -- copying....";
constexpr const char* CreatedSuccessfully = " -- created successfully!";
constexpr const char* CannotOpen = " -- Cannot open file";
constexpr const char* NotCopied = " -- not copied";

constexpr uint8_t FirstProgressRow = 3;
constexpr uint8_t LineWidth = 78;  // the interior of the frame, columns 1 to 78

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The header of a resident monitor of this version, whose lock keeps the temporary files of the
// copy out of its table; none when no such monitor answers.
pc::FarPtr MonitorOfThisVersion() {
    ProbeResult probe = MultiplexProbe();
    if (!probe.Found) return pc::FarPtr();
    char version[sizeof VersionText];
    pc::ReadBlock(probe.Header + uint16_t(offsetof(ResidentHeader, MonitorVersion)), version, sizeof version);
    return EqualBytes(version, VersionText, sizeof version) ? probe.Header : pc::FarPtr();
}

}  // namespace

void Installer::SourcePath(uint8_t k, char* out, size_t room) const {
    TextBuilder b(out, room);
    b.Add(SourceDrive).Add(":\\").Add(PackageFiles[k]);
}

void Installer::DestinationFilePath(uint8_t k, char* out, size_t room) const {
    TextBuilder b(out, room);
    b.Add(DestinationPath);
    size_t n = TextLength(DestinationPath);
    if (n > 3 && DestinationPath[n - 1] != '\\') b.Add('\\');
    b.Add(PackageFiles[k]);
}

void Installer::WriteProgressLine(uint8_t k, const char* path, const char* result, bool may_shorten) {
    char whole[140];
    TextBuilder(whole, sizeof whole).Add(path).Add(result);
    // A long line keeps its head and its tail.
    if (may_shorten) ShortenMiddle(whole, LineWidth, 25, 48);
    ui_.SetColour(colours::EntryLine);
    ui_.GotoRowCol(uint8_t(FirstProgressRow + k), 1);
    // The rest of the row is blanked, so a short result leaves nothing of the line it replaces.
    ui_.WriteRepeated(' ', LineWidth);
    ui_.WriteText(whole);
}

void Installer::CannotCreateDirectory(const char* path) {
    char whole[100];
    TextBuilder(whole, sizeof whole).Add(CannotCreateDirectoryText).Add(" - ").Add(path);
    ShortenMiddle(whole, LineWidth, 45, 28);
    ui_.ShowMessage(whole);
    KeepMessage = 1;
}

void Installer::InstallPackage() {
    char work[sizeof DestinationPath];
    CopyText(work, sizeof work, DestinationPath);
    bool accepted = IsLetter(work[0]) && work[1] == ':';
    for (const char* p = work; accepted && *p != 0; ++p)
        if (*p == ' ') accepted = false;
    if (!accepted) return CannotCreateDirectory(work);

    size_t n = TextLength(work);
    if (n > 3) {
        if (work[n - 1] == '\\') work[n - 1] = 0;
        if (work[2] != '\\') return CannotCreateDirectory(work);
        // The existence test is a change of directory; only the last level is ever made.
        dos::Status changed = Guarded([&] { return dos::ChangeDir(work); });
        if (!changed.Ok()) {
            if (ui_.critical.CritErrorFlag) return CannotCreateDirectory(work);
            if (!Guarded([&] { return dos::MakeDir(work); }).Ok()) return CannotCreateDirectory(work);
        }
    }

    for (uint8_t k = 0; k < PackageFileCount; ++k) {
        if (ui_.PollEscape()) {
            ui_.ShowMessage(TerminatedMessage);
            ui_.ReadKey();
            return;
        }
        char source[16];
        SourcePath(k, source, sizeof source);
        WriteProgressLine(k, source, Copying, true);
        if (InstallOneFile(k)) {
            char destination[72];
            DestinationFilePath(k, destination, sizeof destination);
            WriteProgressLine(k, destination, CreatedSuccessfully, true);
        } else {
            ErrorFlag = 1;
        }
    }
    ui_.ShowMessage(ErrorFlag ? DoneWithErrorMessage : DoneMessage);
    PutCursorBack();
    ui_.ReadKey();
}

bool Installer::InstallOneFile(uint8_t k) {
    char source[16];
    char destination[72];
    SourcePath(k, source, sizeof source);
    DestinationFilePath(k, destination, sizeof destination);

    dos::Status opened = Guarded([&] { return dos::Open(source, dos::OpenMode::Read); });
    if (!opened.Ok()) {
        WriteProgressLine(k, source, CannotOpen, false);
        return false;
    }
    uint16_t in = opened.Value();

    // The destination must name a drive, and below a drive root its third character is the
    // backslash of an absolute path.
    bool sound = IsLetter(destination[0]) && destination[1] == ':' &&
                 (TextLength(DestinationPath) < 3 || destination[2] == '\\');
    WholeFileSave save(ui_, WorkingMessage, MonitorOfThisVersion());
    if (!sound || !save.Create(destination)) {
        WriteProgressLine(k, destination, CannotOpen, true);
        Guarded([&] { return dos::Close(in); });
        return false;
    }
    uint16_t out = save.Handle();

    // Gives up on the new file: it is removed, the old one stays; the source is closed.
    auto abandon = [&](const char* path, const char* result) {
        save.Abandon();
        Guarded([&] { return dos::Close(in); });
        WriteProgressLine(k, path, result, true);
        return false;
    };

    pc::FarPtr buffer = dos::At(area::CopyBuffer);
    for (;;) {
        dos::Status read = Guarded([&] { return dos::Read(in, buffer, area::CopyBufferBytes); });
        if (!read.Ok()) return abandon(source, NotCopied);
        if (read.Value() == 0) break;
        dos::Status written = Guarded([&] { return dos::Write(out, buffer, read.Value()); });
        if (!written.Ok() && ui_.critical.CritErrorFlag) return abandon(source, NotCopied);
        // A short count (or a refused write) means the destination disk is full.
        if (!written.Ok() || written.Value() < read.Value()) return abandon(destination, CannotOpen);
    }

    uint16_t time = 0, date = 0;
    if (Guarded([&] { return dos::GetFileTime(in, time, date); }).Ok())
        Guarded([&] { return dos::SetFileTime(out, time, date); });
    Guarded([&] { return dos::Close(in); });
    if (!save.Commit()) {
        WriteProgressLine(k, source, NotCopied, true);
        return false;
    }
    return true;
}

}  // namespace ku::installer
