// The start-up facts: the texts with the version number in them, the start drive and directory,
// and the options' defaults.
#include "common/bytes.h"
#include "common/dos_api.h"
#include "common/text.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

namespace {

constexpr const char* TitleTemplate =
    " KuDir(tm)  File usage directory of the KuRes(tm) monitor         Version x.xx  ";
// PutVersion replaces four characters with four, so the title keeps this width of 80 whatever the
// version is.
static_assert(__builtin_strlen(TitleTemplate) == 80);
constexpr const char* VersionMessageTemplate = "KuRes(tm) VERSION does not match KuDir Version x.xx";
constexpr const char* HelpVersionTemplate = "Help VERSION does not match KuDir Version x.xx";

// Copies `from` into `to` with the version number in place of the first "x.xx".
void PutVersion(char* to, uint16_t room, const char* from) {
    // Stops one byte short of `room` to leave space for the NUL; a longer text is cut.
    uint16_t n = 0;
    for (; from[n] != 0 && n + 1 < room; ++n) to[n] = from[n];
    to[n] = 0;
    // The bound keeps all four compared characters inside the copied text; if the cut removed the
    // placeholder, the text stays as copied.
    for (uint16_t i = 0; i + 4 <= n; ++i) {
        if (to[i] == 'x' && to[i + 1] == '.' && to[i + 2] == 'x' && to[i + 3] == 'x') {
            // Skips the first character of VersionText and takes the next four, without a NUL, so
            // the rest of the text stays in place.
            CopyBytes(to + i, VersionText + 1, 4);
            return;
        }
    }
}

void CopyText(char* to, uint16_t room, const char* from) {
    uint16_t n = 0;
    for (; from[n] != 0 && n + 1 < room; ++n) to[n] = from[n];
    to[n] = 0;
}

}  // namespace

void ViewerContext::MakeVersionTexts() {
    PutVersion(Title, sizeof Title, TitleTemplate);
    PutVersion(VersionMessage, sizeof VersionMessage, VersionMessageTemplate);
    PutVersion(HelpVersionMessage, sizeof HelpVersionMessage, HelpVersionTemplate);
}

void ViewerContext::ReadStartDirectory() {
    StartDrive = dos::CurrentDrive();
    char path[68];
    // On failure the path counts as empty, which leaves just the drive, as in the root.
    if (!dos::CurrentDirectory(0, path, sizeof path).Ok()) path[0] = 0;
    // Drive numbers start at 0 for A, so 2 gives "C:\" before the path is appended.
    StartDirectory[0] = char('A' + StartDrive);
    StartDirectory[1] = ':';
    StartDirectory[2] = '\\';
    CopyText(StartDirectory + 3, sizeof StartDirectory - 3, path);
    uint16_t n = TextLength(StartDirectory, sizeof StartDirectory);
    // Only the root still ends in a backslash here: "C:\" becomes "C:", while "C:\WORK" is
    // unchanged.
    if (n > 0 && StartDirectory[n - 1] == '\\') StartDirectory[n - 1] = 0;
}

// Needs ReadStartDirectory first, since the comparison directory defaults to StartDirectory.
void ViewerContext::DefaultOptions() {
    CopyText(Options.ComparisonDir, sizeof Options.ComparisonDir, StartDirectory);
    CopyText(Options.TargetDrive, sizeof Options.TargetDrive, "a");
    CopyText(Options.DateFormat, sizeof Options.DateFormat, "1");
    CopyText(Options.BatNames[0], sizeof Options.BatNames[0], "KuCopUs.BAT");
    CopyText(Options.BatNames[1], sizeof Options.BatNames[1], "KuCopUn.BAT");
    CopyText(Options.BatNames[2], sizeof Options.BatNames[2], "KuDelUn.BAT");
    FillBytes(Options.ExclusionList, 0, sizeof Options.ExclusionList);
}

}  // namespace ku::viewer
