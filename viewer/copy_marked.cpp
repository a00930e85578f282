// Copying the files of the marked entries into the root of the diskette, walking the list in its
// order; each entry handled gets the mark "#".
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/text.h"
#include "viewer/progress_texts.h"
#include "viewer/viewer.h"

namespace ku::viewer {

// TargetDrive, ":\", the name up to its first NUL and, with an extension, "." and the extension.
void Viewer::MakeTargetPath(const char* name, uint16_t name_room, const char* extension, uint16_t extension_room) {
    TextBuilder b(TargetPath, sizeof TargetPath);
    b.Add(options_.TargetDrive[0] ? options_.TargetDrive[0] : ' ').Add(":\\").Add(name, name_room);
    if (extension[0] != 0) b.Add('.').Add(extension, extension_room);
}

void Viewer::CopyMarkedFiles() {
    if (LastIndex < 0 || MarkedCount == 0) return;
    char question[64];
    TextBuilder(question, sizeof question)
        .Add("Insert formatted diskette in drive \"")
        .Add(options_.TargetDrive[0] ? options_.TargetDrive[0] : ' ')
        .Add("\".  Continue? Y/N");
    if (ui_.AskYesNo(question) == Answer::No) return;
    int16_t top = ListTop;
    ClearListForProgress();
    uint16_t n = 0;
    bool error = false;
    for (int16_t i = 0; i <= LastIndex; ++i) {
        if (ui_.PollEscape()) {
            EndWithKey(texts::Terminated, top);
            return;
        }
        if (MarkTable[i] != '*') continue;
        DirEntry e;
        pc::ReadBlock(pc::FarPtr(local_segment_, uint16_t(i * resident::EntryBytes)), &e, sizeof e);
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
        MarkTable[i] = '#';
        --MarkedCount;
    }
    EndWithKey(error ? texts::DoneWithError : texts::Done, top);
}

}  // namespace ku::viewer
