// Find first / find next in a folder of more entries than a 16-bit position can count: every
// search walks the folder once to its end.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/platform/files_fixture.h"

namespace ku::test {
namespace {

constexpr int LargeFolderFiles = 70000;

// F00000.TXT ... F69999.TXT, all empty: made once for the whole test binary, removed at its end.
struct LargeFolderOnDisk {
    std::string path;
    LargeFolderOnDisk() {
        char pattern[] = "/tmp/kupc-large-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
        char name[32];
        for (int i = 0; i < LargeFolderFiles; ++i) {
            std::snprintf(name, sizeof name, "/F%05d.TXT", i);
            int fd = ::open((path + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) throw std::runtime_error("cannot make " + path + name);
            ::close(fd);
        }
    }
    ~LargeFolderOnDisk() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& LargeFolder() {
    static const LargeFolderOnDisk folder;
    return folder.path;
}

class LargeFolderTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ASSERT_TRUE(pc_.dos().files().drives().Map('D', LargeFolder(), {}).Ok());
    }

    // The names a search finds, stopped at `limit` so that a search that never ends fails.
    std::vector<std::string> FindAtMost(const std::string& pattern, size_t limit) {
        pc::Regs dta;
        dta.AX = 0x1A00;
        dta.DS = scratch_;
        dta.DX = 0x7000;
        Raise(dta);
        std::vector<std::string> found;
        pc::Regs r = NameCall(0x4E00, pattern);
        while (!r.CF() && found.size() < limit) {
            auto record = pc_.memory().ReadStruct<pc::FindRecord>(pc::FarPtr(scratch_, 0x7000));
            found.push_back(record.Name);
            max_position_ = std::max(max_position_, pc::FindPosition(record));
            pc::Regs next;
            next.AX = 0x4F00;
            r = Raise(next);
        }
        last_ = Result(r);
        return found;
    }

    uint32_t max_position_ = 0;
};

TEST_F(LargeFolderTest, SearchesOfSeventyThousandFilesEndWithEachFileOnce) {
    std::vector<std::string> all = FindAtMost("D:\\*.*", 2 * LargeFolderFiles);
    EXPECT_EQ(last_.ax, 18) << "the search did not end";
    EXPECT_EQ(all.size(), size_t(LargeFolderFiles));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), size_t(LargeFolderFiles));
    EXPECT_GT(max_position_, 0xFFFFu);

    std::vector<std::string> some = FindAtMost("D:\\F0999*.TXT", 100);
    EXPECT_EQ(last_.ax, 18) << "the search did not end";
    std::set<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.insert("F0999" + std::to_string(i) + ".TXT");
    EXPECT_EQ(std::set<std::string>(some.begin(), some.end()), expected);
    EXPECT_EQ(some.size(), 10u);
}

}  // namespace
}  // namespace ku::test
