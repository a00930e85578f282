// COPY onto its own source by another road (the same name, a hard link, a second drive on the
// same folder), joins of many sources, and joins that stop part-way.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/host_fs.h"
#include "tests/shell/shell_fixture.h"

namespace ku::test {
namespace {

namespace fs = std::filesystem;

const std::string Original = "aaa\r\n";
const std::string Lost = "Content of destination lost before copy\n";
const std::string None = "        0 file(s) copied\n";
const std::string One = "        1 file(s) copied\n";

// C: holds A.TXT, its hard link HL.TXT and B.TXT; D: is C:'s folder once more.
void Prepare(ShellPc& shell) {
    shell.File('C', "A.TXT", Original);
    shell.File('C', "B.TXT", "bbb\r\n");
    std::string folder = shell.pc().HostFolder('C');
    fs::create_hard_link(folder + "/A.TXT", folder + "/HL.TXT");
    ASSERT_TRUE(shell.pc().dos().files().drives().Map('D', folder).Ok());
}

// What `lines` write after "@ECHO OFF".
std::string RunLines(ShellPc& shell, const std::vector<std::string>& lines) {
    std::vector<std::string> all{"@ECHO OFF"};
    all.insert(all.end(), lines.begin(), lines.end());
    shell.Run(all);
    std::string out = shell.Output();
    const std::string head = "C:\\>@ECHO OFF\n";
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
    return out.substr(std::min(head.size(), out.size()));
}

// A file that grew without end would fill the log: its length is shown instead.
void ExpectFile(ShellPc& shell, const std::string& name, const std::string& bytes) {
    auto found = shell.Read('C', name);
    ASSERT_TRUE(found) << name;
    EXPECT_TRUE(*found == bytes) << name << " has " << found->size() << " bytes, not " << bytes.size();
}

// A source that is the target itself is never read into it: a join skips it and goes on, and a
// plain copy is refused; A.TXT keeps its bytes.
TEST(ShellCopy, ASourceThatIsTheTargetIsSkippedAndNothingIsLost) {
    struct Case {
        const char* line;
        std::string output;
        std::string a;  // A.TXT afterwards
    };
    const Case cases[] = {
        {"COPY A.TXT+A.TXT", "A.TXT\nA.TXT\n" + Lost + One, Original},
        {"COPY A.TXT+HL.TXT", "A.TXT\nHL.TXT\n" + Lost + One, Original},
        {"COPY A.TXT+D:A.TXT", "A.TXT\nD:A.TXT\n" + Lost + One, Original},
        {"COPY A.TXT+HL.TXT+B.TXT", "A.TXT\nHL.TXT\n" + Lost + "B.TXT\n" + One, Original + "bbb\r\n"},
        {"COPY HL.TXT+B.TXT A.TXT", "HL.TXT\nSharing violation\n" + None, Original},
        {"COPY A.TXT HL.TXT", "Sharing violation\n" + None, Original},
        {"COPY HL.TXT A.TXT", "Sharing violation\n" + None, Original},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ShellPc shell;
        Prepare(shell);
        EXPECT_EQ(RunLines(shell, {c.line}), c.output);
        ExpectFile(shell, "A.TXT", c.a);
        ExpectFile(shell, "HL.TXT", c.a);
        shell.pc().dos().files().drives().Unmap('D');
    }
}

// A host that tells DOS nothing of which names are one file: DOS cannot see that a source is
// the target, but the copy still ends, having read the source as long as it was.
class NoIdentityFs : public pc::dos::ForwardingHostFs {
public:
    NoIdentityFs() : ForwardingHostFs(pc::dos::MakeHostFs()) {}
    pc::dos::HostResult<pc::dos::HostStat> StatFile(int file) override {
        auto stat = ForwardingHostFs::StatFile(file);
        if (stat.Ok()) stat.Value().Device = stat.Value().Inode = 0;
        return stat;
    }
};

TEST(ShellCopy, ASourceIsReadOnlyAsFarAsItWentWhenOpened) {
    NoIdentityFs fs;
    ShellPc shell;
    Prepare(shell);
    auto& drives = shell.pc().dos().files().drives();
    // Of C:'s size, so that a copy that grew without end would stop at a full disk.
    pc::dos::DriveOptions options;
    options.SizeLimit = ShellPc::DiskBytes;
    ASSERT_TRUE(drives.Map('E', fs, shell.pc().HostFolder('C'), options).Ok());
    EXPECT_EQ(RunLines(shell, {"E:", "COPY A.TXT+HL.TXT"}), "A.TXT\nHL.TXT\n" + One);
    ExpectFile(shell, "A.TXT", Original + Original);
    drives.Unmap('E');
    drives.Unmap('D');
}

// Every source of a long join arrives, byte for byte, with or without blanks around the '+'.
TEST(ShellCopy, TwelveSourcesJoinByteForByte) {
    for (const char* gap : {"+", " + "}) {
        SCOPED_TRACE(gap);
        ShellPc shell;
        std::string line = "COPY /B ", listed, joined;
        for (int i = 1; i <= 12; ++i) {
            std::string name = "F" + std::to_string(i);
            // Bytes a text copy would stop at or change: NUL, Ctrl+Z, CR LF.
            std::string bytes = name + std::string(1, '\0') + "\x1A\r\n" + std::string(size_t(i) * 700, char('a' + i));
            shell.File('C', name, bytes);
            line += (i > 1 ? gap : "") + name;
            listed += name + "\n";
            joined += bytes;
        }
        line += " ALL";
        ASSERT_LE(line.size(), 127u);
        EXPECT_EQ(RunLines(shell, {line}), listed + One);
        EXPECT_EQ(shell.Read('C', "ALL"), joined);
    }
}

// A join that stops on a full disk takes back what it wrote: the file it made goes, the first
// source it appended to gets its old length back; neither counts as copied.
TEST(ShellCopy, AJoinThatStopsIsUndone) {
    struct Case {
        const char* line;
        std::string output;
    };
    const Case cases[] = {
        {"COPY A.TXT+BIG.DAT", "A.TXT\nBIG.DAT\nInsufficient disk space\n" + None},
        {"COPY A.TXT+BIG.DAT NEW.TXT", "A.TXT\nBIG.DAT\nInsufficient disk space\n" + None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ShellPc shell;
        Prepare(shell);
        // More than half the disk: a second copy of it cannot fit.
        shell.File('C', "BIG.DAT", std::string(ShellPc::DiskBytes * 6 / 10, 'x'));
        EXPECT_EQ(RunLines(shell, {c.line}), c.output);
        ExpectFile(shell, "A.TXT", Original);
        EXPECT_FALSE(shell.Read('C', "NEW.TXT"));
        shell.pc().dos().files().drives().Unmap('D');
    }
}

}  // namespace
}  // namespace ku::test
