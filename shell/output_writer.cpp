// The interpreter's standard output and DOS's error messages.

#include "shell/output_writer.h"

#include "common/text.h"
#include "shell/shell_transfer_area.h"

namespace ku::shell {

void OutputWriter::Write(const char* text, size_t length) {
    if (breaks_.Pending()) return;  // output stops at a Ctrl+C
    cut_line_ = false;
    pc::FarPtr out = At(area::Output);
    size_t done = 0;
    while (done < length && !breaks_.Pending()) {
        uint16_t chunk = uint16_t(length - done > area::OutputBytes ? area::OutputBytes : length - done);
        pc::WriteBlock(out, text + done, chunk);
        Status s = dos::Write(1, out, chunk);
        // A Ctrl+C seen as the write began: DOS wrote "^C" and a line end, then the whole block.
        if (breaks_.Pending()) cut_line_ = text[done + chunk - 1] != '\n';
        if (!s.Ok() || s.Value() < chunk) return;  // a full disk behind a redirection
        done += chunk;
    }
}

void OutputWriter::Write(const char* text) { Write(text, TextLength(text)); }

void OutputWriter::WriteLine(const char* text) {
    Write(text);
    NewLine();
}

void OutputWriter::NewLine() { Write("\r\n", 2); }

void OutputWriter::EndCutLine() {
    if (cut_line_) NewLine();
    cut_line_ = false;
}

void OutputWriter::StartPrompt() {
    if (command_ran_) NewLine();
    command_ran_ = false;
}

void OutputWriter::ErrorMessage(dos::DosError error) {
    // After a critical error the question was the message.
    if (critical_.Aborted() || critical_.Failed()) return;
    switch (error) {
    case dos::DosError::FileNotFound: WriteLine("File not found"); break;
    case dos::DosError::PathNotFound: WriteLine("Path not found"); break;
    case dos::DosError::AccessDenied: WriteLine("Access denied"); break;
    case dos::DosError::InsufficientMemory: WriteLine("Insufficient memory"); break;
    case dos::DosError::InvalidDrive: WriteLine("Invalid drive specification"); break;
    case dos::DosError::TooManyOpenFiles: WriteLine("Too many files open"); break;
    case dos::DosError::WriteProtect: WriteLine("Write protect error"); break;
    case dos::DosError::NotReady: WriteLine("Drive not ready"); break;
    case dos::DosError::SharingViolation: WriteLine("Sharing violation"); break;
    default: WriteLine("General failure"); break;
    }
}

}  // namespace ku::shell
