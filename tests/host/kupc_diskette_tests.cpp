// Diskettes in the user's hands through kupc headless: a set of diskettes per drive, swapped,
// write-protected, taken out and put back by the key script while programs wait for keys.

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/kupc.h"

namespace ku::host {
namespace {

namespace fs = std::filesystem;

class KupcDiskettes : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kupc-diskettes-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        data_ = pattern;
        for (const char* dir : {"c", "a1", "a2", "a1/SUB"}) fs::create_directories(data_ + "/" + dir);
        Write("c/ONE.TXT", "one\r\n");
        Write("c/TWO.TXT", "two\r\n");
    }
    void TearDown() override { fs::remove_all(data_); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(data_ + "/" + name, std::ios::binary) << bytes;
    }
    bool Exists(const std::string& name) { return fs::exists(data_ + "/" + name); }
    // C:, and A: with two diskettes; `lines` run as -c lines, `keys` the key script.
    int Run(const std::vector<std::string>& lines, const std::string& keys, std::vector<std::string> drives = {}) {
        std::vector<std::string> args = {"--headless", "--no-autoexec", "--data-dir", data_, "--time-limit", "60",
                                         "--keys", keys, "--drive", "C=" + data_ + "/c"};
        if (drives.empty()) drives = {"--drive", "A=" + data_ + "/a1,floppy", "--disk", "A=" + data_ + "/a2"};
        args.insert(args.end(), drives.begin(), drives.end());
        for (const std::string& line : lines) args.insert(args.end(), {"-c", line});
        OptionsResult parsed = ParseOptions(args);
        EXPECT_TRUE(parsed.Ok()) << parsed.Error();
        if (!parsed.Ok()) return -1;
        out_.str("");
        err_.str("");
        return RunKupc(parsed.Value(), out_, err_, nullptr);
    }
    bool Said(const std::string& text) { return out_.str().find(text) != std::string::npos; }

    std::string data_;
    std::ostringstream out_, err_;
};

TEST_F(KupcDiskettes, TheSecondDisketteTakesTheFilesAfterTheSwapAndStartsAtItsRoot) {
    EXPECT_EQ(Run({"COPY ONE.TXT A:", "CD A:\\SUB", "PAUSE", "CD A:", "COPY TWO.TXT A:", "DIR A:"}, "{Disk A 2}x"), 0)
        << err_.str();
    EXPECT_TRUE(Exists("a1/ONE.TXT"));
    EXPECT_FALSE(Exists("a1/TWO.TXT"));
    EXPECT_FALSE(Exists("a1/SUB/TWO.TXT"));
    EXPECT_TRUE(Exists("a2/TWO.TXT"));
    EXPECT_FALSE(Exists("a2/ONE.TXT"));
    EXPECT_TRUE(Said("C:\\>CD A:\nA:\\\n")) << out_.str();
    // The listing is the new diskette's, not the one DOS listed before.
    EXPECT_TRUE(Said("        1 file(s)")) << out_.str();
}

// KuDir copies the unused files to diskettes: the first one fills, the next goes in, Done!.
TEST_F(KupcDiskettes, KuDirFillsOneDisketteAndGoesOnOnTheNext) {
    fs::create_directories(data_ + "/c/FILES");
    for (const char* name : {"ONE.DAT", "TWO.DAT", "THREE.DAT"}) Write(std::string("c/FILES/") + name, std::string(600, 'x'));
    EXPECT_EQ(Run({"KURES", "KUDIR"}, "{Alt+O}{End}\\FILES{Alt+X}{Alt+A}{Alt+Y}y{Screen}{Disk A 2}y{Screen}x{Alt+X}y",
                  {"--drive", "A=" + data_ + "/a1,floppy,size=1300", "--disk", "A=" + data_ + "/a2"}),
              0)
        << err_.str();
    EXPECT_TRUE(Said("Diskette full--replace it. Could not write a:\\TWO.DAT")) << out_.str();
    EXPECT_TRUE(Said("Done!  Press a key to continue")) << out_.str();
    EXPECT_TRUE(Exists("a1/ONE.DAT") && Exists("a1/THREE.DAT"));
    EXPECT_TRUE(Exists("a2/TWO.DAT"));
    EXPECT_FALSE(Exists("a1/TWO.DAT"));
}

TEST_F(KupcDiskettes, AProtectedDisketteAsksAndTakesTheWriteOnceTheTabIsOff) {
    EXPECT_EQ(Run({"PAUSE", "COPY ONE.TXT A:"}, "{Protect A on}x{Protect A off}r"), 0) << err_.str();
    EXPECT_TRUE(Said("Write protect error writing drive A\nAbort, Retry, Ignore, Fail?r")) << out_.str();
    EXPECT_TRUE(Said("        1 file(s) copied")) << out_.str();
    EXPECT_TRUE(Exists("a1/ONE.TXT"));
    // The tab is the diskette's: the second diskette was never protected.
    EXPECT_EQ(Run({"PAUSE", "PAUSE", "COPY TWO.TXT A:"}, "{Protect A on}x{Disk A 2}x"), 0) << err_.str();
    EXPECT_FALSE(Said("Write protect")) << out_.str();
    EXPECT_TRUE(Exists("a2/TWO.TXT"));
}

TEST_F(KupcDiskettes, NoDisketteIsNotReadyUntilItGoesBackIn) {
    Write("a1/OLD.TXT", "old");
    EXPECT_EQ(Run({"PAUSE", "DIR A:"}, "{Eject A}x{Insert A}r"), 0) << err_.str();
    EXPECT_TRUE(Said("Not ready reading drive A\nAbort, Retry, Ignore, Fail?r")) << out_.str();
    EXPECT_TRUE(Said("OLD      TXT")) << out_.str();
}

TEST_F(KupcDiskettes, KuDirAsksAboutThePrinterUntilItIsOnAndThenPrints) {
    struct PrinterCase {
        const char* state;
        const char* question;
        const char* answer;  // once the printer is on
    };
    const PrinterCase cases[] = {
        {"off", "Printer Error - Abort printing? Ignore & continue? Retry?  (A/I/R)", "r"},
        {"paper-out", "Printer out of paper - Continue?  (Y/N)", "y"},
    };
    for (const PrinterCase& c : cases) {
        std::string paper = data_ + "/PRINTER-" + c.state + ".TXT";
        std::string keys = std::string("{Printer ") + c.state + "}{Alt+A}{Alt+P}y{Screen}{Printer on}" + c.answer + "x{Alt+X}y";
        EXPECT_EQ(Run({"KURES", "KUDIR"}, keys, {"--printer", paper}), 0) << err_.str();
        EXPECT_TRUE(Said(c.question)) << out_.str();
        std::ifstream in(paper);
        std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(printed.find("Z:\\KUDIR.EXE"), std::string::npos) << c.state << ": " << printed;
    }
}

TEST_F(KupcDiskettes, AScriptForDisketteDrivesKupcDoesNotHaveOrAMissingDisketteIsRefused) {
    const char* scripts[] = {"{Disk A 3}", "{Eject C}", "{Protect B on}"};
    for (const char* keys : scripts) {
        EXPECT_EQ(Run({"DIR A:"}, keys), 2) << keys;
        std::string said = err_.str();
        EXPECT_EQ(said.find("kupc: --keys: "), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // So is a further diskette whose folder is not there.
    EXPECT_EQ(Run({"DIR A:"}, "", {"--drive", "A=" + data_ + "/a1,floppy", "--disk", "A=" + data_ + "/missing"}), 2);
    EXPECT_NE(err_.str().find("the diskette folder " + data_ + "/missing cannot be read"), std::string::npos) << err_.str();
}

TEST_F(KupcDiskettes, AReadOnlyDisketteLeavesItsFolderAsItWas) {
    // A long host name needs an alias, which a writable drive would keep beside its files.
    Write("a1/A long name.text", "x");
    // ATTRIB is refused on the read-only diskette and leaves its ERRORLEVEL 1.
    EXPECT_EQ(Run({"DIR A:", "ATTRIB +H A:\\ALONGN~1.TEX", "TYPE A:\\ALONGN~1.TEX"}, "",
                  {"--drive", "A=" + data_ + "/a1,floppy,ro"}),
              1)
        << err_.str();
    EXPECT_TRUE(Said("ALONGN~1 TEX")) << out_.str();
    EXPECT_TRUE(Said("Access denied - A:\\ALONGN~1.TEX")) << out_.str();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data_ + "/a1")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A long name.text", "SUB"}));
    char list[256];
    EXPECT_LE(listxattr((data_ + "/a1/A long name.text").c_str(), list, sizeof list), 0);
}

}  // namespace
}  // namespace ku::host
