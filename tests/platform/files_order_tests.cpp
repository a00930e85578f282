// The order in which find first / find next list a directory: by DOS name when DOS first lists
// it, whatever order the host keeps; files that come later after those, and a deletion moves no
// other file.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/files_fixture.h"

namespace {

using ku::test::FilesTest;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

class ListingOrderTest : public FilesTest {
protected:
    void Make(const std::vector<std::string>& names) {
        for (const std::string& name : names) pc_.WriteHostFile('C', name, name);
    }
    void MakeByDos(const std::string& name) {
        ku::test::Call made = Create(name);
        ASSERT_TRUE(made.ok) << name;
        Close(made.ax);
    }
    std::string Host(const std::string& name) { return pc_.HostFolder('C') + "/" + name; }
};

// Byte order of the upper-case names: "." (2Eh) before letters, "~" (7Eh) after them, a code
// page 437 letter (90h) after every ASCII one.
TEST_F(ListingOrderTest, AFolderMadeOnTheHostListsInNameOrderWithDotsFirstInASubdirectory) {
    Make({"zeta.txt", "Long File Name.txt", "b", "cafz.txt", "a.txt", "CONFIG.SYS", "caf\xC3\xA9.txt", "longfile", "ab"});
    fs::create_directory(Host("Sub"));
    Make({"Sub/y", "Sub/x.dat", "Sub/W"});
    EXPECT_EQ(FindAll("*.*", 0x10), (V{"A.TXT", "AB", "B", "CAFZ.TXT", "CAF\x90.TXT", "CONFIG.SYS", "LONGFILE",
                                       "LONGFI~1.TXT", "SUB", "ZETA.TXT"}));
    EXPECT_EQ(FindAll("SUB\\*.*", 0x10), (V{".", "..", "W", "X.DAT", "Y"}));
    // A pattern walks the same order.
    EXPECT_EQ(FindAll("CAF*.*"), (V{"CAFZ.TXT", "CAF\x90.TXT"}));
}

TEST_F(ListingOrderTest, FilesMadeLaterListAfterTheOthersAndDeletionsMoveNoOtherFile) {
    Make({"c.txt", "a.txt", "b.txt"});
    ASSERT_EQ(FindAll("*.*"), (V{"A.TXT", "B.TXT", "C.TXT"}));
    // Made by DOS: after the files listed before, though its name sorts first.
    MakeByDos("AA.TXT");
    EXPECT_EQ(FindAll("*.*"), (V{"A.TXT", "B.TXT", "C.TXT", "AA.TXT"}));
    // Made on the host: after those, in name order among themselves.
    Make({"zz.txt", "0.txt"});
    EXPECT_EQ(FindAll("*.*"), (V{"A.TXT", "B.TXT", "C.TXT", "AA.TXT", "0.TXT", "ZZ.TXT"}));
    // Deleted by DOS and on the host, made by DOS: the others keep their order.
    ASSERT_TRUE(Delete("B.TXT").ok);
    fs::remove(Host("0.txt"));
    MakeByDos("AB.TXT");
    EXPECT_EQ(FindAll("*.*"), (V{"A.TXT", "C.TXT", "AA.TXT", "ZZ.TXT", "AB.TXT"}));
}

}  // namespace
