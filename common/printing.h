#pragma once
// Printing of the interactive programs. PrintLine sends one text to the first parallel printer
// through the BIOS printer service, character by character, and turns printer trouble into the
// printer questions on the message line; PrintTextFile prints a text file of the program's start
// directory with a form feed after every page. Draws through the toolkit; the file is read with
// the line reader.

#include <stdint.h>

#include "common/line_reader.h"
#include "common/toolkit.h"

namespace ku {

// PrintLine's answer, and the state of a print command after the user chose to stop.
enum class PrintAnswer : uint16_t { Continue = 0, PrinterAbort = 1 };

constexpr const char* WorkingEscMessage = "Working....   Press ESC to terminate operation";
constexpr const char* PrinterOnLineQuestion = "Put printer on-line. Continue? Y/N";
constexpr const char* TerminatedMessage = "Terminated per your request!";
constexpr const char* FormFeed = "\f";

// Sends the NUL-terminated `text` (the caller puts in its CR LF) to printer 0.
PrintAnswer PrintLine(Toolkit& ui, const char* text);

// The "Cannot open file" message: the viewer shortens a long one to fit the message line, the
// installer writes it whole.
enum class MessageForm : uint8_t { Shortened, Whole };
void ShowCannotOpen(Toolkit& ui, const char* path, MessageForm form);
// `directory`, a backslash and `name` into `out` (room bytes).
void JoinPath(char* out, uint16_t room, const char* directory, const char* name);

// What PrintTextFile needs of its program.
struct PrintSetup {
    const char* StartDirectory;
    MessageForm OpenMessage;
    uint16_t* KeepMessage;
    LineReader* Reader;
    pc::FarPtr ReaderBuffer;  // LineReader::BufferBytes of the program's transfer area
};

// Prints `file_name` of the start directory, `page_length` lines to a page.
void PrintTextFile(Toolkit& ui, const PrintSetup& setup, const char* file_name, uint16_t page_length);

}  // namespace ku
