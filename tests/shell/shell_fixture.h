#pragma once
// A PC for the command interpreter's tests: COMMAND.COM on a read-only Z:, a C: of fixed size
// with the label TESTDISK, a diskette A:, three small test programs, the filters, MEM, HELP and
// FORMAT on Z:, and a way to run command lines the way kupc hands them to the shell. Files get a fixed date so listings are exact.

#include <string>
#include <vector>

#include "tests/support/test_pc.h"

namespace ku::test {

// 1994-03-15 10:30, the date the fixture's files carry.
struct FileDate {
    int Year = 1994, Month = 3, Day = 15, Hour = 10, Minute = 30;
};

class ShellPc {
public:
    static constexpr uint64_t DiskBytes = 1048576;

    ShellPc();

    TestPc& pc() { return pc_; }
    // A host file on drive `letter` at `relative` ("DOCS/A.TXT") with a fixed date.
    void File(char letter, const std::string& relative, const std::string& bytes, FileDate date = {});
    void Folder(char letter, const std::string& relative, FileDate date = {});
    std::optional<std::string> Read(char letter, const std::string& relative) { return pc_.ReadHostFile(letter, relative); }

    // Runs the shell with these lines after start-up (no AUTOEXEC.BAT unless `autoexec`), then
    // lets it exit; `keys` are typed for whatever waits for the keyboard. The result is the
    // shell's exit code; Output() has what it wrote.
    std::optional<uint16_t> Run(const std::vector<std::string>& lines, const std::string& keys = "",
                                bool autoexec = false);
    // Standard output with CR LF as LF.
    std::string Output() const;

private:
    TestPc pc_;
};

}  // namespace ku::test
