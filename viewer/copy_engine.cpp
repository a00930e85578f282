// The copy engine: one file copied to the diskette in 2048-byte blocks with the overwrite
// question, the full-diskette question and the date and time carried over, never leaving a
// partial copy; and the progress lines, one per file, in the list window.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/keys.h"
#include "common/text.h"
#include "viewer/progress_texts.h"
#include "viewer/copy_job.h"

namespace ku::viewer {

namespace {

// Copies one file at a time and reports its progress in the list window. CopyOneFile takes its
// paths from SourcePath and TargetPath, which must be set before the call, moves the data through
// CopyBuffer and returns a CopyResult that tells the caller whether the file is done, has failed,
// should be tried again or the run should stop. A read or write refused during the copying goes
// through FailCopy, which removes the partial target. ProgressLine places its text by the file's
// number n, counted from 0.
constexpr uint8_t FirstRow = 3;
constexpr uint8_t LastRow = 23;
constexpr uint16_t LineWidth = 78;

// A StartsFile form opens a new line for its file and may scroll the window; the other forms
// overwrite the line that file already has.
struct ProgressForm {
    bool ShowsTarget;
    const char* Suffix;
    bool StartsFile;
    bool Cut;
};
// Indexed by ProgressKind.
constexpr ProgressForm ProgressForms[] = {
    {false, " -- copying....", true, true},
    {false, " -- deleting....", true, true},
    {true, " -- created successfully!", false, false},
    {false, " -- not copied", false, true},
    {false, " -- deleted!", false, true},
    {false, " -- not deleted", false, true},
    {false, " -- Cannot open file", false, true},
};

// The BAT file commands build their lines in this same area, so its contents must not be expected
// to last from one command to the next.
pc::FarPtr CopyBuffer() { return pc::DataArea() + data_area::CopyBuffer; }

}  // namespace

void CopyJob::ShowWorking() { ui_.ShowMessage(texts::Working); }

void CopyJob::ClearListForProgress() {
    ui_.SetColour(colours::Frame);
    ui_.DrawBox(LineStyle::Double, 2, 0, MessageRow, ScreenColumns - 1);
    // The bottom edge of the box lies on MessageRow, so the message is shown after the box is
    // drawn.
    ShowWorking();
}

void CopyJob::EndWithKey(const char* message, int16_t top) {
    ui_.ShowMessage(message);
    ui_.ReadKey();
    list_.DrawListPage(top);
}

void CopyJob::ProgressLine(uint16_t n, ProgressKind kind) {
    const ProgressForm& form = ProgressForms[uint8_t(kind)];
    // Rows 3 to 23 hold 21 files: n = 20 lands on row 23, and n = 21 first scrolls the window up
    // by one and then uses row 23 again. A result line must not scroll, or it would miss the start
    // line it replaces.
    if (form.StartsFile && n >= 21) {
        ui_.SetColour(colours::EntryLine);
        ui_.ScrollWindow(ScrollDirection::Up, 1, FirstRow, 1, LastRow, LineWidth);
    }
    char line[160];
    TextBuilder(line, sizeof line).Add(form.ShowsTarget ? TargetPath : SourcePath).Add(form.Suffix);
    if (form.Cut) ShortenMiddle(line, LineWidth, 25, 48);
    // Holds the forms that are not cut to the window's width as well; in a shorter text this zero
    // falls behind the existing end and changes nothing.
    line[LineWidth] = 0;
    // A result line covers the whole start line of its file.
    if (!form.StartsFile)
        for (size_t n_chars = TextLength(line); n_chars < LineWidth; ++n_chars) line[n_chars] = ' ', line[n_chars + 1] = 0;
    ui_.SetColour(colours::EntryLine);
    ui_.GotoRowCol(uint8_t(n < 21 ? FirstRow + n : LastRow), 1);
    ui_.WriteCount(line, LineWidth);
}

// Closes both files, deletes the partial copy and writes the not-copied line.
CopyResult CopyJob::FailCopy(uint16_t n, uint16_t source, uint16_t target) {
    // The target is closed before it is deleted, as DOS requires for an open file. The results of
    // these steps are ignored, since the copy counts as failed either way.
    ui_.DiskOpGuard([&] { return dos::Close(target); }, texts::Working);
    ui_.DiskOpGuard([&] { return dos::Delete(TargetPath); }, texts::Working);
    ui_.DiskOpGuard([&] { return dos::Close(source); }, texts::Working);
    ProgressLine(n, ProgressKind::NotCopied);
    return CopyResult::CopyFailed;
}

// On success no result line is written here, and on CopyRetry the start line is left standing;
// each other result has written its line before returning.
CopyResult CopyJob::CopyOneFile(uint16_t n) {
    dos::Status source = ui_.DiskOpGuard([&] { return dos::Open(SourcePath, dos::OpenMode::Read); }, texts::Working);
    if (!source.Ok()) {
        ProgressLine(n, ProgressKind::CannotOpen);
        return CopyResult::CopyFailed;
    }
    uint16_t in = source.Value();

    // A file is never copied onto itself: creating the target would empty the source.
    char source_name[128], target_name[128];
    // The length plus one takes in the closing zero, so a name that is only the beginning of the
    // other does not match. If either name cannot be made canonical, the test is passed over and
    // the copy goes on.
    if (dos::Canonical(SourcePath, source_name, sizeof source_name).Ok() &&
        dos::Canonical(TargetPath, target_name, sizeof target_name).Ok() &&
        EqualBytes(source_name, target_name, uint16_t(TextLength(source_name, sizeof source_name) + 1))) {
        ui_.DiskOpGuard([&] { return dos::Close(in); }, texts::Working);
        ProgressLine(n, ProgressKind::NotCopied);
        return CopyResult::CopyFailed;
    }

    // Opening for reading serves only to learn whether the target exists; the handle is closed
    // again before the question, so it is not open when Create empties the file.
    dos::Status existing = ui_.DiskOpGuard([&] { return dos::Open(TargetPath, dos::OpenMode::Read); }, texts::Working);
    if (existing.Ok()) {
        ui_.DiskOpGuard([&] { return dos::Close(existing.Value()); }, texts::Working);
        char question[64];
        TextBuilder(question, sizeof question).Add(TargetPath).Add(" already exists.  Overwrite? Y/N");
        Answer overwrite = ui_.AskYesNo(question);
        ShowWorking();
        // No declines this file alone, hence CopyFailed and not CopyStopped.
        if (overwrite == Answer::No) {
            ui_.DiskOpGuard([&] { return dos::Close(in); }, texts::Working);
            ProgressLine(n, ProgressKind::NotCopied);
            return CopyResult::CopyFailed;
        }
    }

    // Create cuts an existing file to zero length, so the overwrite question and the same-file
    // test must both come before it.
    dos::Status target = ui_.DiskOpGuard([&] { return dos::Create(TargetPath, 0); }, texts::Working);
    if (!target.Ok()) {
        ui_.DiskOpGuard([&] { return dos::Close(in); }, texts::Working);
        char question[64];
        TextBuilder(question, sizeof question).Add(TargetPath).Add(" -- ").Add("Cannot open file. Continue? Y/N");
        if (ui_.AskYesNo(question) == Answer::No) {
            ProgressLine(n, ProgressKind::NotCopied);
            return CopyResult::CopyStopped;
        }
        ShowWorking();
        ProgressLine(n, ProgressKind::NotCopied);
        return CopyResult::CopyFailed;
    }
    uint16_t out = target.Value();

    for (;;) {
        // Starts false for each block and serves both the read and the write.
        bool refused = false;
        dos::Status read = ui_.DiskOpGuard([&] { return dos::Read(in, CopyBuffer(), data_area::CopyBufferBytes); },
                                           texts::Working, &refused);
        if (refused) return FailCopy(n, in, out);
        // A read of zero bytes marks the end: a file of 5000 bytes comes as 2048, 2048 and 904,
        // then 0. An empty file ends at once and leaves an empty target.
        if (!read.Ok() || read.Value() == 0) break;
        dos::Status written =
            ui_.DiskOpGuard([&] { return dos::Write(out, CopyBuffer(), read.Value()); }, texts::Working, &refused);
        if (refused) return FailCopy(n, in, out);
        // DOS reports a full disk as a successful write with a smaller count, so the count has to
        // be compared too.
        if (!written.Ok() || written.Value() < read.Value()) {
            // The diskette is full: no part of the file stays on it.
            ui_.DiskOpGuard([&] { return dos::Close(out); }, texts::Working);
            ui_.DiskOpGuard([&] { return dos::Delete(TargetPath); }, texts::Working);
            ui_.DiskOpGuard([&] { return dos::Close(in); }, texts::Working);
            char question[80];
            TextBuilder(question, sizeof question)
                .Add("Diskette full--replace it. Could not write ")
                .Add(TargetPath)
                .Add("  Continue? Y/N");
            if (ui_.AskYesNo(question) == Answer::No) {
                ProgressLine(n, ProgressKind::NotCopied);
                return CopyResult::CopyStopped;
            }
            ShowWorking();
            // Both files are closed and the partial one is deleted, so a retry starts again from
            // the first byte.
            return CopyResult::CopyRetry;
        }
    }

    uint16_t time = 0, date = 0;
    // Done while both handles are open and after the last write, which would otherwise set a new
    // time. If the source's time cannot be read, the target keeps its own instead of getting
    // zeros.
    if (ui_.DiskOpGuard([&] { return dos::GetFileTime(in, time, date); }, texts::Working).Ok())
        ui_.DiskOpGuard([&] { return dos::SetFileTime(out, time, date); }, texts::Working);
    ui_.DiskOpGuard([&] { return dos::Close(in); }, texts::Working);
    // A copy whose close failed may not hold all its data: it does not stay.
    if (!ui_.DiskOpGuard([&] { return dos::Close(out); }, texts::Working).Ok()) {
        ui_.DiskOpGuard([&] { return dos::Delete(TargetPath); }, texts::Working);
        ProgressLine(n, ProgressKind::NotCopied);
        return CopyResult::CopyFailed;
    }
    return CopyResult::CopyDone;
}

}  // namespace ku::viewer
