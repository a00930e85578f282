// PrintLine with its silent retries and questions, and PrintTextFile.
#include "common/printing.h"

#include "common/keys.h"
#include "common/text.h"

namespace ku {

namespace {

// Printer status bits that mean trouble (IBM PC technical reference, INT 17h): time-out, I/O
// error, out of paper. Busy, selected and acknowledge are not looked at.
constexpr uint8_t TimeOut = 0x01;
constexpr uint8_t IoError = 0x08;
constexpr uint8_t OutOfPaper = 0x20;
constexpr uint8_t Trouble = TimeOut | IoError | OutOfPaper;
// A time-out on its own is tried again this often in one line before the user is asked.
constexpr uint16_t SilentRetries = 2;

constexpr const char* PaperQuestion = "Printer out of paper - Continue?  (Y/N)";
constexpr const char* ErrorQuestion = "Printer Error - Abort printing? Ignore & continue? Retry?  (A/I/R)";

// INT 17h function 0 for printer 0; the status masked to the trouble bits.
uint8_t SendCharacter(uint8_t c) {
    pc::Regs r;
    r.AX = c;
    r.DX = 0;
    pc::Interrupt(0x17, r);
    return uint8_t(r.AH() & Trouble);
}

enum class PrinterChoice : uint8_t { Retry, Ignore, Abort };

bool Letter(const Toolkit& ui, char letter) { return ui.KeyIs(uint8_t(letter)) || ui.ScanIs(key::Alt(letter)); }

// Asks the question that fits `status` and reads keys until one of its answers comes.
PrinterChoice AskPrinter(Toolkit& ui, uint8_t status) {
    bool paper = (status & OutOfPaper) != 0;
    bool error = (status & (TimeOut | IoError)) != 0;
    ui.ShowMessage(paper ? PaperQuestion : ErrorQuestion);
    for (;;) {
        ui.ReadKey();
        if (ui.KeyIs(key::Esc) || (paper && Letter(ui, 'N')) || (error && Letter(ui, 'A'))) return PrinterChoice::Abort;
        if ((paper && Letter(ui, 'Y')) || (error && Letter(ui, 'R'))) return PrinterChoice::Retry;
        if (error && Letter(ui, 'I')) return PrinterChoice::Ignore;
    }
}

}  // namespace

PrintAnswer PrintLine(Toolkit& ui, const char* text) {
    uint16_t silent = 0;
    for (const char* p = text; *p != 0;) {
        uint8_t status = SendCharacter(uint8_t(*p));
        if (status == 0) {
            ++p;
            continue;
        }
        if (status == TimeOut) {
            if (silent < SilentRetries) {
                ++silent;
                continue;
            }
            // The count starts again only after a time-out has been asked about.
            silent = 0;
        }
        PrinterChoice choice = AskPrinter(ui, status);
        ui.ShowMessage(WorkingEscMessage);
        if (choice == PrinterChoice::Abort) return PrintAnswer::PrinterAbort;
        if (choice == PrinterChoice::Ignore) return PrintAnswer::Continue;
    }
    return PrintAnswer::Continue;
}

void JoinPath(char* out, uint16_t room, const char* directory, const char* name) {
    TextBuilder path(out, room);
    path.Add(directory).Add('\\').Add(name);
}

void ShowCannotOpen(Toolkit& ui, const char* path, MessageForm form) {
    constexpr size_t Room = ScreenColumns - 2;  // columns 1 to 78 of the message line
    constexpr size_t Head = 45;
    constexpr size_t Tail = 28;
    char whole[160];
    TextBuilder message(whole, sizeof whole);
    message.Add("Cannot open file").Add(" - ").Add(path);
    if (form == MessageForm::Whole || message.Size() <= Room) {
        ui.ShowMessage(whole);
        return;
    }
    char shortened[Room + 1];
    TextBuilder cut(shortened, sizeof shortened);
    cut.Add(whole, Head).Add(" ... ").Add(whole + message.Size() - Tail);
    ui.ShowMessage(shortened);
}

void PrintTextFile(Toolkit& ui, const PrintSetup& setup, const char* file_name, uint16_t page_length) {
    char path[128];
    JoinPath(path, sizeof path, setup.StartDirectory, file_name);
    LineReader& reader = *setup.Reader;
    reader.Reset(setup.ReaderBuffer);
    dos::Status opened = ui.DiskOpGuard([&] { return dos::Open(path, dos::OpenMode::Read); });
    if (!opened.Ok()) {
        ShowCannotOpen(ui, path, setup.OpenMessage);
        *setup.KeepMessage = 1;
        return;
    }
    uint16_t handle = opened.Value();
    if (ui.AskYesNo(PrinterOnLineQuestion) == Answer::Yes) {
        ui.ShowMessage(WorkingEscMessage);
        constexpr uint16_t Longest = 80;
        char line[Longest + 3];  // the line, CR LF, NUL
        uint16_t lines = 0;
        bool page_ended = false;
        bool aborted = false;
        for (;;) {
            if (ui.PollEscape()) {
                ui.ShowMessage(TerminatedMessage);
                *setup.KeepMessage = 1;
                aborted = true;
                break;
            }
            if (reader.ReadLine(handle, line, Longest, WorkingEscMessage) == 0) break;
            page_ended = false;
            TextBuilder(line + TextLength(line), 3).Add("\r\n");
            if (PrintLine(ui, line) == PrintAnswer::PrinterAbort) {
                aborted = true;
                break;
            }
            if (++lines == page_length) {
                page_ended = true;
                lines = 0;
                if (PrintLine(ui, FormFeed) == PrintAnswer::PrinterAbort) {
                    aborted = true;
                    break;
                }
            }
        }
        if (!aborted && !page_ended) PrintLine(ui, FormFeed);
    }
    ui.DiskOpGuard([&] { return dos::Close(handle); });
}

}  // namespace ku
