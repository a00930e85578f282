// The jail: nothing outside a drive's folder can be read, written, listed or deleted, whatever
// the DOS path, and host links that point out of the folder are invisible.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/files_fixture.h"

namespace {

using ku::test::Call;
using ku::test::FilesTest;
namespace fs = std::filesystem;

class JailTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        char pattern[] = "/tmp/kupc-outside-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        outside_ = pattern;
        std::ofstream(outside_ + "/SECRET.TXT") << "secret";
        fs::path root = pc_.HostFolder('C');
        pc_.WriteHostFile('C', "SUB/INSIDE.TXT", "inside");
        fs::create_directory_symlink(outside_, root / "ESCAPE");                       // absolute, out
        fs::create_directory_symlink("../" + fs::path(outside_).filename().string(), root / "REL");  // relative, out
        fs::create_symlink(outside_ + "/SECRET.TXT", root / "LINK.TXT");             // a file out
        fs::create_symlink("SUB/INSIDE.TXT", root / "GOOD.TXT");                      // stays inside
        fs::create_symlink("NOWHERE", root / "DANGLE.TXT");
        fs::create_symlink("LOOP.TXT", root / "LOOP.TXT");
        fs::create_directory_symlink("..", root / "SUB" / "UP");                       // inside, to the root
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(outside_, ignored);
    }

    std::vector<std::string> OutsideNow() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(outside_)) names.push_back(e.path().filename().string());
        return names;
    }

    std::string outside_;
};

TEST_F(JailTest, HostilePathsReachNothingOutside) {
    std::string outside_name = fs::path(outside_).filename().string();
    const std::string paths[] = {
        "C:\\..\\" + outside_name + "\\SECRET.TXT",
        "..\\..\\..\\..\\tmp\\SECRET.TXT",
        "C:\\SUB\\..\\..\\SECRET.TXT",
        "C:\\ESCAPE\\SECRET.TXT",
        "C:\\REL\\SECRET.TXT",
        "C:/escape/secret.txt",
        "C:\\LINK.TXT",
        "C:\\DANGLE.TXT",
        "C:\\LOOP.TXT",
        "C:\\SUB\\UP\\ESCAPE\\SECRET.TXT",
        "C:\\ESCAPE",
        "C:\\REL",
        "C:\\SECRET.TXT",
        "/tmp/" + outside_name + "/SECRET.TXT",
    };
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        Call open = Open(p, 2);
        EXPECT_FALSE(open.ok);
        if (open.ok) {
            EXPECT_NE(Read(open.ax, 10), "secret");
        }
        Call create = Create(p);
        if (create.ok) {
            Write(create.ax, "overwritten");
            Close(create.ax);
        }
        Delete(p);
        MakeDir(p + "\\NEW");
        MakeDir(p);
        RemoveDir(p);
        SetAttributes(p, 0x01);
        Rename("C:\\SUB\\INSIDE.TXT", p);
        Rename(p, "C:\\TAKEN.TXT");
        if (ChangeDir(p).ok) {
            EXPECT_TRUE(FindAll("SECRET.TXT").empty());
        }
        ChangeDir("C:\\");
        EXPECT_TRUE(FindAll(p).empty());
    }
    // Outside, nothing changed: the one file with its bytes and its permissions.
    EXPECT_EQ(OutsideNow(), std::vector<std::string>{"SECRET.TXT"});
    std::ifstream in(outside_ + "/SECRET.TXT");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "secret");
    EXPECT_NE(fs::status(outside_ + "/SECRET.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(JailTest, LinksOutAreInvisibleLinksInsideWork) {
    auto found = FindAll("*.*", 0x16);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"GOOD.TXT", "SUB"}));
    Call good = Open("GOOD.TXT");
    ASSERT_TRUE(good.ok);
    EXPECT_EQ(Read(good.ax, 10), "inside");
    Close(good.ax);
    // A link inside that points back to the root is a directory like any other.
    Call via_up = Open("C:\\SUB\\UP\\SUB\\INSIDE.TXT");
    EXPECT_TRUE(via_up.ok);
}

TEST_F(JailTest, DeviceNamesNeverReachTheHost) {
    Call c = Create("C:\\SUB\\NUL");
    ASSERT_TRUE(c.ok);
    Write(c.ax, "discarded");
    Close(c.ax);
    EXPECT_FALSE(fs::exists(pc_.HostFolder('C') + "/SUB/NUL"));
    EXPECT_EQ(Delete("C:\\CON").ax, 5);
}

}  // namespace
