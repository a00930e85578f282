// The Action menu's print commands: the directory list as printed lines, and the manual.
#include "common/bytes.h"
#include "common/printing.h"
#include "common/text.h"
#include "viewer/viewer.h"

namespace ku::viewer {

namespace {
constexpr uint16_t MarkPosition = 34;  // the mark's place on the screen line, and on paper
constexpr uint16_t ManualPageLines = 56;
}  // namespace

void Viewer::PrintDirectory() {
    if (ui_.AskYesNo(PrinterOnLineQuestion) == Answer::No || !MonitorUsable) return;
    ui_.ShowMessage(WorkingEscMessage);
    // One continuous run of lines in the list's order; the printer's own page length decides
    // where pages end.
    char paper[sizeof line_ + 3];
    for (int16_t i = 0; i <= LastIndex; ++i) {
        if (ui_.PollEscape()) {
            ui_.ShowMessage(TerminatedMessage);
            KeepMessage = 1;
            return;
        }
        FormatEntryLine(i);
        uint16_t n = uint16_t(TextLength(line_, sizeof line_));
        CopyBytes(paper, line_, n);
        paper[n] = '\r';
        paper[n + 1] = '\n';
        paper[n + 2] = 0;
        paper[MarkPosition] = MarkTable[i];
        if (PrintLine(ui_, paper) == PrintAnswer::PrinterAbort) return;
    }
    PrintLine(ui_, FormFeed);
}

void Viewer::PrintManual() {
    PrintSetup setup{StartDirectory, MessageForm::Shortened, &KeepMessage, &reader_, dos::At(area::LineBuffer)};
    PrintTextFile(ui_, setup, "KuDir.HLP", ManualPageLines);
}

}  // namespace ku::viewer
