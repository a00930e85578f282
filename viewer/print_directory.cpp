// The Action menu's print command for the list: the directory list as printed lines.
#include "common/bytes.h"
#include "common/printing.h"
#include "common/text.h"
#include "viewer/directory_list.h"

namespace ku::viewer {

namespace {
constexpr uint16_t MarkPosition = 34;  // the mark's place on the screen line, and on paper
}  // namespace

void DirectoryList::PrintDirectory() {
    if (ui_.AskYesNo(PrinterOnLineQuestion) == Answer::No || !monitor_.State().MonitorUsable) return;
    ui_.ShowMessage(WorkingEscMessage);
    // One continuous run of lines in the list's order; the printer's own page length decides
    // where pages end.
    char paper[sizeof line_ + 3];
    for (int16_t i = 0; i <= LastIndex; ++i) {
        if (ui_.PollEscape()) {
            ui_.ShowMessage(TerminatedMessage);
            menus_.HoldMessage();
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

}  // namespace ku::viewer
