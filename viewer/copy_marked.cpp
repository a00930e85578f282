// Copying the files of the marked entries into the root of the diskette, walking the list in its
// order; each entry handled gets the mark "#".
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/text.h"
#include "viewer/progress_texts.h"
#include "viewer/copy_job.h"

namespace ku::viewer {

// TargetDrive, ":\", the name up to its first NUL and, with an extension, "." and the extension.
void CopyJob::MakeTargetPath(const char* name, uint16_t name_room, const char* extension, uint16_t extension_room) {
    TextBuilder b(TargetPath, sizeof TargetPath);
    b.Add(settings_.Options.TargetDrive[0] ? settings_.Options.TargetDrive[0] : ' ').Add(":\\").Add(name, name_room);
    if (extension[0] != 0) b.Add('.').Add(extension, extension_room);
}

void CopyJob::CopyMarkedFiles() {
    const ListState& list = list_.State();
    if (list.LastIndex < 0 || list.MarkedCount == 0) return;
    char question[64];
    TextBuilder(question, sizeof question)
        .Add("Insert formatted diskette in drive \"")
        .Add(settings_.Options.TargetDrive[0] ? settings_.Options.TargetDrive[0] : ' ')
        .Add("\".  Continue? Y/N");
    if (ui_.AskYesNo(question) == Answer::No) return;
    int16_t top = list.ListTop;
    ClearListForProgress();
    uint16_t n = 0;
    bool error = false;
    for (int16_t i = 0; i <= list.LastIndex; ++i) {
        if (ui_.PollEscape()) {
            EndWithKey(texts::Terminated, top);
            return;
        }
        if (list.MarkTable[i] != '*') continue;
        DirEntry e;
        list_.ReadEntry(i, e);
        FormatEntryPath(e, SourcePath);
        MakeTargetPath(e.FileName, sizeof e.FileName, e.Extension, sizeof e.Extension);
        ProgressLine(n, ProgressKind::CopyStart);
        CopyResult result;
        while ((result = CopyOneFile(n)) == CopyResult::CopyRetry) {}
        if (result == CopyResult::CopyStopped) {
            error = true;
            break;
        }
        if (result == CopyResult::CopyDone) ProgressLine(n, ProgressKind::Copied);
        else error = true;
        ++n;
        list_.MarkCopied(i);
    }
    EndWithKey(error ? texts::DoneWithError : texts::Done, top);
}

}  // namespace ku::viewer
