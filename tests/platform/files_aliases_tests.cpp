// Aliases of host names that are not 8.3 names stay bound to their files across runs of the PC:
// files added, renamed or removed beside them on the host, or saved by writing a new file over
// the name, change no alias, on a file system with extended attributes and on one without (the
// drive's own store). A host name that DOS can hold names its own file, and one that is a
// device's does not.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/files_fixture.h"

namespace {

using ku::test::Call;
using ku::test::FilesTest;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

// The host file system of a disk that keeps no extended attributes.
class NoAttributesFs : public pc::dos::ForwardingHostFs {
public:
    NoAttributesFs() : ForwardingHostFs(pc::dos::MakeHostFs()) {}
    std::optional<std::string> GetAttribute(int, const std::string&, const std::string&) override { return std::nullopt; }
    bool SetAttribute(int, const std::string&, const std::string&, const std::string&) override { return false; }
    void RemoveAttribute(int, const std::string&, const std::string&) override {}
    std::vector<std::optional<std::string>> GetAttributes(int, const std::string&, const std::vector<std::string>& e,
                                                          const std::string&) override {
        return std::vector<std::optional<std::string>>(e.size());
    }
};

enum class Disk { WithAttributes, WithoutAttributes };

class AliasTest : public FilesTest, public ::testing::WithParamInterface<Disk> {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        folder_ = pc_.HostFolder('C');
        NextRun();
    }
    void TearDown() override { pc_.dos().files().drives().Unmap('C'); }  // before bare_ goes
    // The drive as a new run of the PC finds it: nothing remembered but what the disk keeps.
    void NextRun(pc::dos::DriveOptions options = {}) {
        auto& drives = pc_.dos().files().drives();
        drives.Unmap('C');
        auto mapped = GetParam() == Disk::WithAttributes ? drives.Map('C', folder_, options)
                                                         : drives.Map('C', bare_, folder_, options);
        ASSERT_TRUE(mapped.Ok()) << mapped.Error();
    }
    // As an editor saves: the text goes to a new file, which then takes the name of the old.
    void SaveOver(const std::string& name, const std::string& text) {
        pc_.WriteHostFile('C', ".saving", text);
        fs::rename(folder_ + "/.saving", folder_ + "/" + name);
    }
    uint64_t Inode(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(stat((folder_ + "/" + name).c_str(), &st), 0) << name;
        return uint64_t(st.st_ino);
    }
    std::string ReadAll(const std::string& name) {
        Call c = Open(name);
        if (!c.ok) return "(error " + std::to_string(c.ax) + ")";
        auto bytes = Read(c.ax, 100);
        Close(c.ax);
        return bytes.value_or("?");
    }
    V Sorted(const std::string& pattern) {
        V v = FindAll(pattern);
        std::sort(v.begin(), v.end());
        return v;
    }

    NoAttributesFs bare_;
    std::string folder_;
};

TEST_P(AliasTest, AnAliasNamesTheSameFileInTheNextRunAfterFilesAreAddedBesideIt) {
    pc_.WriteHostFile('C', "LongFileName0.txt", "zero");
    EXPECT_EQ(Sorted("*.*"), V{"LONGFI~1.TXT"});
    // A name that sorts first and shortens alike: it must not take ~1 in the next run.
    pc_.WriteHostFile('C', "LongFileName.txt", "plain");
    NextRun();
    EXPECT_EQ(Sorted("*.*"), (V{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
    EXPECT_EQ(ReadAll("LONGFI~1.TXT"), "zero");
    EXPECT_EQ(ReadAll("LONGFI~2.TXT"), "plain");
    // A host file made with an alias's own name is reached by it; the file that held it moves on
    // to another alias, at once and in the next run.
    pc_.WriteHostFile('C', "LONGFI~1.TXT", "eight-three");
    EXPECT_EQ(Sorted("*.*").size(), 3u);
    EXPECT_EQ(ReadAll("LONGFI~1.TXT"), "eight-three");
    EXPECT_EQ(ReadAll("LONGFI~3.TXT"), "zero");
    NextRun();
    EXPECT_EQ(ReadAll("LONGFI~1.TXT"), "eight-three");
    EXPECT_EQ(ReadAll("LONGFI~2.TXT"), "plain");
    EXPECT_EQ(ReadAll("LONGFI~3.TXT"), "zero");
    // The store of names is never shown to DOS.
    EXPECT_EQ(Sorted("*.*"), (V{"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}));
    EXPECT_EQ(Open(".KU-NAMES").ok, false);
}

// Each run lists the folder in the order of the DOS names: an alias kept from an earlier run puts
// its file where that alias sorts, not where the host name would.
TEST_P(AliasTest, EachRunListsTheFolderInTheOrderOfItsDosNames) {
    pc_.WriteHostFile('C', "Long name zed.txt", "zed");
    pc_.WriteHostFile('C', "mid.txt", "m");
    EXPECT_EQ(FindAll("*.*"), (V{"LONGNA~1.TXT", "MID.TXT"}));
    pc_.WriteHostFile('C', "Long name abc.txt", "abc");
    pc_.WriteHostFile('C', "a.txt", "a");
    NextRun();
    V listed = FindAll("*.*");
    EXPECT_EQ(listed, (V{"A.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT", "MID.TXT"}));
    EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "zed");
    EXPECT_EQ(ReadAll("LONGNA~2.TXT"), "abc");
    NextRun();
    EXPECT_EQ(FindAll("*.*"), listed);
}

TEST_P(AliasTest, RenamesAndRemovalsBesideAnAliasLeaveItBound) {
    pc_.WriteHostFile('C', "Quarterly Report.doc", "q");
    pc_.WriteHostFile('C', "Quarterly Review.doc", "r");
    pc_.WriteHostFile('C', "Quarterly Summary.doc", "s");
    ASSERT_EQ(ReadAll("QUARTE~1.DOC"), "q");
    ASSERT_EQ(ReadAll("QUARTE~3.DOC"), "s");
    fs::rename(folder_ + "/Quarterly Review.doc", folder_ + "/Quarterly Annex.doc");
    fs::remove(folder_ + "/Quarterly Report.doc");
    pc_.WriteHostFile('C', "Quarterly Appendix.doc", "a");
    NextRun();
    // The renamed file keeps its alias, and no new file takes it while the file exists.
    EXPECT_EQ(ReadAll("QUARTE~2.DOC"), "r");
    EXPECT_EQ(ReadAll("QUARTE~3.DOC"), "s");
    EXPECT_EQ(Sorted("*.*").size(), 3u);
    EXPECT_NE(ReadAll("QUARTE~2.DOC"), "a");
    // Within one run a removed alias stays free while the files listed with it exist.
    pc_.WriteHostFile('C', "Quarterly Zeta.doc", "z");
    EXPECT_EQ(Sorted("QUARTE~3.DOC"), V{"QUARTE~3.DOC"});
    EXPECT_EQ(ReadAll("QUARTE~3.DOC"), "s");
}

TEST_P(AliasTest, ADosRenameGivesTheFileItsNewNameInLaterRuns) {
    pc_.WriteHostFile('C', "Long Notes.txt", "n");
    ASSERT_TRUE(Rename("LONGNO~1.TXT", "NOTES.TXT").ok);
    pc_.WriteHostFile('C', "Long Notes.txt", "again");
    NextRun();
    EXPECT_EQ(Sorted("*.*"), (V{"LONGNO~1.TXT", "NOTES.TXT"}));
    EXPECT_EQ(ReadAll("NOTES.TXT"), "n");
    EXPECT_EQ(ReadAll("LONGNO~1.TXT"), "again");
    // Deleted through DOS, its alias goes with it.
    ASSERT_TRUE(Delete("LONGNO~1.TXT").ok);
    NextRun();
    EXPECT_EQ(Sorted("*.*"), V{"NOTES.TXT"});
}

TEST_P(AliasTest, TwoLinksOfOneFileKeepTheirOwnAliases) {
    pc_.WriteHostFile('C', "Shared Name B.txt", "data");
    fs::create_hard_link(folder_ + "/Shared Name B.txt", folder_ + "/Shared Name C.txt");
    ASSERT_EQ(Sorted("*.*"), (V{"SHARED~1.TXT", "SHARED~2.TXT"}));
    pc_.WriteHostFile('C', "Shared Name A.txt", "first");
    NextRun();
    EXPECT_EQ(Sorted("*.*"), (V{"SHARED~1.TXT", "SHARED~2.TXT", "SHARED~3.TXT"}));
    EXPECT_EQ(ReadAll("SHARED~3.TXT"), "first");
}

// The saved file is a new one, without the attribute of the old: its name keeps the alias, also
// against a name new beside it that would otherwise take that alias first.
TEST_P(AliasTest, AFileSavedOverItsNameKeepsItsAliasInTheNextRun) {
    pc_.WriteHostFile('C', "Long Name Zeta.txt", "zeta");
    ASSERT_EQ(Sorted("*.*"), V{"LONGNA~1.TXT"});
    SaveOver("Long Name Zeta.txt", "zeta saved");
    pc_.WriteHostFile('C', "Long Name Alpha.txt", "alpha");
    NextRun();
    EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "zeta saved");
    EXPECT_EQ(ReadAll("LONGNA~2.TXT"), "alpha");
    SaveOver("Long Name Alpha.txt", "alpha saved");
    SaveOver("Long Name Zeta.txt", "zeta again");
    NextRun();
    EXPECT_EQ(Sorted("*.*"), (V{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
    EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "zeta again");
    EXPECT_EQ(ReadAll("LONGNA~2.TXT"), "alpha saved");
}

TEST_P(AliasTest, AFileSavedOverItsNameKeepsItsAliasWithinARunAndAfter) {
    pc_.WriteHostFile('C', "Long Name Zeta.txt", "zeta");
    ASSERT_EQ(Sorted("*.*"), V{"LONGNA~1.TXT"});
    SaveOver("Long Name Zeta.txt", "saved");
    pc_.WriteHostFile('C', "Long Name Alpha.txt", "alpha");
    EXPECT_EQ(Sorted("*.*"), (V{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
    EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "saved");
    // Saved by removing the file and writing it anew, seen gone by a listing in between; a new
    // name beside it comes in the same listing as the name's return.
    fs::remove(folder_ + "/Long Name Zeta.txt");
    ASSERT_EQ(Sorted("*.*"), V{"LONGNA~2.TXT"});
    pc_.WriteHostFile('C', "Long Name Beta.txt", "beta");
    pc_.WriteHostFile('C', "Long Name Zeta.txt", "rewritten");
    EXPECT_EQ(Sorted("*.*"), (V{"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}));
    EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "rewritten");
    EXPECT_EQ(ReadAll("LONGNA~3.TXT"), "beta");
    NextRun();
    EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "rewritten");
    EXPECT_EQ(ReadAll("LONGNA~2.TXT"), "alpha");
    EXPECT_EQ(ReadAll("LONGNA~3.TXT"), "beta");
}

// A binding kept for another file never takes a name that DOS finds on the host as a file's own
// (in any case), not even one recorded for that other file's very inode.
TEST_P(AliasTest, AnEightThreeHostNameAlwaysNamesItsOwnFile) {
    pc_.WriteHostFile('C', "A.TXT", "a");
    pc_.WriteHostFile('C', "b.txt", "b");
    pc_.WriteHostFile('C', "long name.txt", "long");
    pc_.WriteHostFile('C', "other long.txt", "other");
    std::string a = "A.TXT " + std::to_string(Inode("long name.txt"));
    std::string b = "B.TXT " + std::to_string(Inode("other long.txt"));
    pc_.WriteHostFile('C', ".ku-names", "long name.txt\t" + a + "\nother long.txt\t" + b + "\n");
    if (GetParam() == Disk::WithAttributes) {
        ASSERT_EQ(setxattr((folder_ + "/long name.txt").c_str(), "user.DOSNAME", a.data(), a.size(), 0), 0);
        ASSERT_EQ(setxattr((folder_ + "/other long.txt").c_str(), "user.DOSNAME", b.data(), b.size(), 0), 0);
    }
    for (int run = 0; run < 2; ++run) {
        NextRun();
        EXPECT_EQ(Sorted("*.*"), (V{"A.TXT", "B.TXT", "LONGNA~1.TXT", "OTHERL~1.TXT"})) << "run " << run;
        EXPECT_EQ(ReadAll("A.TXT"), "a");
        EXPECT_EQ(ReadAll("B.TXT"), "b");
        EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "long");
        EXPECT_EQ(ReadAll("OTHERL~1.TXT"), "other");
    }
}

// A read-only drive keeps its aliases for the run and writes nothing of them to the disk.
TEST_P(AliasTest, AReadOnlyDriveKeepsAliasesWithoutWritingThem) {
    pc_.WriteHostFile('C', "Long Name Zeta.txt", "zeta");
    NextRun({.ReadOnly = true});
    ASSERT_EQ(Sorted("*.*"), V{"LONGNA~1.TXT"});
    fs::remove(folder_ + "/Long Name Zeta.txt");
    ASSERT_EQ(Sorted("*.*"), V{});
    pc_.WriteHostFile('C', "Long Name Alpha.txt", "alpha");
    pc_.WriteHostFile('C', "Long Name Zeta.txt", "rewritten");
    EXPECT_EQ(Sorted("*.*"), (V{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
    EXPECT_EQ(ReadAll("LONGNA~1.TXT"), "rewritten");
    EXPECT_FALSE(fs::exists(folder_ + "/.ku-names"));
    for (const char* name : {"Long Name Zeta.txt", "Long Name Alpha.txt"})
        EXPECT_LT(getxattr((folder_ + "/" + name).c_str(), "user.DOSNAME", nullptr, 0), 0) << name;
}

std::string DiskName(const ::testing::TestParamInfo<Disk>& disk) {
    return disk.param == Disk::WithAttributes ? "WithAttributes" : "WithoutAttributes";
}
INSTANTIATE_TEST_SUITE_P(Disks, AliasTest, ::testing::Values(Disk::WithAttributes, Disk::WithoutAttributes), DiskName);

TEST_F(FilesTest, ACopyThatTookTheAttributesAlongDoesNotTakeTheAlias) {
    std::string folder = pc_.HostFolder('C');
    pc_.WriteHostFile('C', "Zebra Stripes.txt", "original");
    ASSERT_EQ(FindAll("*.*"), V{"ZEBRAS~1.TXT"});
    // As `cp -a` does: the copy's name sorts first and carries the binding of the original.
    char value[64];
    ssize_t n = getxattr((folder + "/Zebra Stripes.txt").c_str(), "user.DOSNAME", value, sizeof value);
    ASSERT_GT(n, 0) << "the host's file system keeps no extended attributes";
    pc_.WriteHostFile('C', "Zebra Copy.txt", "copy");
    ASSERT_EQ(setxattr((folder + "/Zebra Copy.txt").c_str(), "user.DOSNAME", value, size_t(n), 0), 0);
    auto& drives = pc_.dos().files().drives();
    drives.Unmap('C');
    ASSERT_TRUE(drives.Map('C', folder).Ok());
    Call c = Open("ZEBRAS~1.TXT");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(Read(c.ax, 100), "original");
    Close(c.ax);
}

// DOS opens a device by its name whatever the extension, so host files and folders named like
// devices are known to DOS by aliases; the device names still reach the devices.
TEST_F(FilesTest, HostFilesNamedLikeDevicesAreKnownByAliases) {
    struct Case {
        const char* host;
        const char* dos;
    };
    const Case cases[] = {
        {"CON", "CON~1"},         {"aux", "AUX~1"},   {"nul.txt", "NUL~1.TXT"},
        {"LPT1", "LPT1~1"},       {"clock$", "CLOCK$~1"}, {"COM1.TXT", "COM1~1.TXT"},
        {"PRN", "PRN~1"},         {"AUX.DAT", "AUX~1.DAT"},
    };
    V expected{"LPT2~1"};
    for (const Case& c : cases) {
        pc_.WriteHostFile('C', c.host, c.host);
        expected.push_back(c.dos);
    }
    pc_.WriteHostFile('C', "lpt2/inner.txt", "inside");
    std::sort(expected.begin(), expected.end());
    V found = FindAll("*.*", 0x10);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    auto read_all = [&](const std::string& name, uint8_t mode = 0) {
        Call c = Open(name, mode);
        if (!c.ok) return "(error " + std::to_string(c.ax) + ")";
        auto bytes = Read(c.ax, 100);
        Close(c.ax);
        return bytes.value_or("?");
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(c.dos), c.host) << c.dos;
    EXPECT_EQ(read_all("LPT2~1\\INNER.TXT"), "inside");
    EXPECT_EQ(pc_.dos().files().drives().ByLetter('C')->DosPathOf("aux"), "\\AUX~1");
    // The devices: nothing is read from the files, and nothing written or emptied.
    EXPECT_EQ(read_all("NUL.TXT"), "");
    EXPECT_EQ(read_all("AUX.DAT"), "");
    Call prn = Open("PRN", 1);
    ASSERT_TRUE(prn.ok);
    Write(prn.ax, "x");
    Close(prn.ax);
    Call made = Create("COM1.TXT");
    ASSERT_TRUE(made.ok);
    Close(made.ax);
    EXPECT_EQ(pc_.ReadHostFile('C', "PRN"), "PRN");
    EXPECT_EQ(pc_.ReadHostFile('C', "COM1.TXT"), "COM1.TXT");
}

// Kept names reach nothing outside the drive's folder: neither a store line for a path out of it
// nor one for a link that leads out gives DOS a file, and nothing outside is written.
TEST_F(FilesTest, KeptNamesReachNothingOutsideTheDrive) {
    char pattern[] = "/tmp/kupc-outside-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string outside = pattern, folder = pc_.HostFolder('C');
    pc_.WriteHostFile('C', "long name.txt", "inside");
    { std::ofstream(outside + "/secret file.txt") << "secret"; }
    fs::create_symlink(outside + "/secret file.txt", folder + "/long link.txt");
    pc_.WriteHostFile('C', ".ku-names",
                      "../" + fs::path(outside).filename().string() + "/secret file.txt\tSECRET~1.TXT 1\n"
                      "long link.txt\tLONGLI~1.TXT 1\n/etc/passwd\tPASSWD~1 1\nlong name.txt\t..\\X 1\n");
    auto& drives = pc_.dos().files().drives();
    drives.Unmap('C');
    ASSERT_TRUE(drives.Map('C', folder).Ok());
    EXPECT_EQ(FindAll("*.*"), V{"LONGNA~1.TXT"});
    for (const char* name : {"SECRET~1.TXT", "LONGLI~1.TXT", "PASSWD~1", "..\\X"}) EXPECT_FALSE(Open(name).ok) << name;
    std::vector<std::string> there;
    for (const auto& e : fs::directory_iterator(outside)) there.push_back(e.path().filename().string());
    EXPECT_EQ(there, V{"secret file.txt"});
    EXPECT_LT(getxattr((outside + "/secret file.txt").c_str(), "user.DOSNAME", nullptr, 0), 0);
    fs::remove_all(outside);
}

// Host paths back to DOS paths, for the host's reports of file use: the names DOS lists, aliases
// included, and nothing for what DOS cannot reach by a name.
TEST_F(FilesTest, AHostPathHasTheDosPathOfTheNamesDosGivesItsParts) {
    pc_.WriteHostFile('C', "Work Files/report 2026.txt", "r");
    pc_.WriteHostFile('C', "Work Files/notes.md", "n");
    pc_.WriteHostFile('C', "src/main.c", "m");
    ASSERT_EQ(FindAll("WORKFI~1\\*.*"), (V{"NOTES.MD", "REPORT~1.TXT"}));
    pc::dos::Drive& drive = *pc_.dos().files().drives().ByLetter('C');
    struct Case {
        std::string host;
        std::optional<std::string> dos;
    };
    const Case cases[] = {
        {"Work Files/report 2026.txt", "\\WORKFI~1\\REPORT~1.TXT"},
        {"Work Files/notes.md", "\\WORKFI~1\\NOTES.MD"},
        {"src/main.c", "\\SRC\\MAIN.C"},
        {"src", std::nullopt},                 // a directory, not a file
        {"src/gone.c", std::nullopt},          // not there
        {".ku-names", std::nullopt},           // the drive's own store, never listed
        {"src//main.c", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(drive.DosPathOf(c.host), c.dos) << c.host;
    // A file made on the host after the listing: its name comes with the next look.
    pc_.WriteHostFile('C', "src/new file.c", "x");
    EXPECT_EQ(drive.DosPathOf("src/new file.c"), "\\SRC\\NEWFIL~1.C");
}

}  // namespace
