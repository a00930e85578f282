// COPY through kupc headless on host folders: copies onto their own source by a hard link or a
// second drive on the same folder end with DOS's message, and Ctrl+C stops a large copy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/kupc.h"

namespace ku::host {
namespace {

namespace fs = std::filesystem;

class KupcCopy : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kupc-copy-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        data_ = pattern;
        folder_ = data_ + "/c";
        fs::create_directories(folder_);
        Write("A.TXT", "aaa\r\n");
        fs::create_hard_link(folder_ + "/A.TXT", folder_ + "/HL.TXT");
    }
    void TearDown() override { fs::remove_all(data_); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // C: and D: both on the one folder, of a size that a copy growing without end would fill
    // soon; a run that hangs is ended.
    int Run(std::vector<std::string> args) {
        const std::string drive = folder_ + ",size=16777216";
        args.insert(args.begin(), {"--headless", "--data-dir", data_, "--drive", "C=" + drive, "--drive",
                                   "D=" + drive, "--time-limit", "60"});
        OptionsResult parsed = ParseOptions(args);
        EXPECT_TRUE(parsed.Ok()) << parsed.Error();
        if (!parsed.Ok()) return -1;
        out_.str("");
        err_.str("");
        return RunKupc(parsed.Value(), out_, err_, nullptr);
    }

    std::string data_, folder_;
    std::ostringstream out_, err_;
};

TEST_F(KupcCopy, ACopyOntoItsOwnSourceEndsWithDosMessage) {
    EXPECT_EQ(Run({"-c", "COPY A.TXT+HL.TXT", "-c", "COPY A.TXT+D:A.TXT", "-c", "COPY A.TXT HL.TXT"}), 0)
        << err_.str();
    EXPECT_EQ(out_.str(),
              "C:\\>COPY A.TXT+HL.TXT\nA.TXT\nHL.TXT\nContent of destination lost before copy\n"
              "        1 file(s) copied\n\n"
              "C:\\>COPY A.TXT+D:A.TXT\nA.TXT\nD:A.TXT\nContent of destination lost before copy\n"
              "        1 file(s) copied\n\n"
              "C:\\>COPY A.TXT HL.TXT\nSharing violation\n        0 file(s) copied\n");
    EXPECT_EQ(Read("A.TXT"), "aaa\r\n");
}

TEST_F(KupcCopy, CtrlCStopsALargeCopyAndTheNextLineRuns) {
    Write("BIG.DAT", std::string(4 << 20, 'b'));
    EXPECT_EQ(Run({"-c", "COPY BIG.DAT OUT.DAT", "-c", "ECHO after", "--keys", "{Ctrl+C}"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "C:\\>COPY BIG.DAT OUT.DAT\n^C\n\nC:\\>ECHO after\nafter\n");
    EXPECT_FALSE(fs::exists(folder_ + "/OUT.DAT"));
}

}  // namespace
}  // namespace ku::host
