// Drives seen as a whole: drives on overlapping host folders and the names DOS gives their files
// (60h), the free space of a drive (36h) from the host file system and the drive's limit, and
// whether a drive is a diskette drive (4408h).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "tests/platform/files_fixture.h"

namespace {

using ku::test::Call;
using ku::test::FilesTest;
namespace fs = std::filesystem;

// The host file system with a free space and listings the test sets: `Free` bytes free (nothing:
// the host cannot say), and entries named `Hidden` left out of every listing, as names DOS
// cannot see are.
class SetFs : public pc::dos::ForwardingHostFs {
public:
    SetFs() : ForwardingHostFs(pc::dos::MakeHostFs()) {}
    std::optional<uint64_t> FreeBytes(int) override { return Free; }
    pc::dos::HostResult<pc::dos::HostListing> List(int root, const std::string& directory) override {
        auto listing = ForwardingHostFs::List(root, directory);
        if (listing.Ok() && !Hidden.empty()) {
            auto& entries = listing.Value().Entries;
            std::erase_if(entries, [&](const pc::dos::HostEntry& e) { return e.Name == Hidden; });
        }
        return listing;
    }
    std::optional<uint64_t> Free;
    std::string Hidden;
};

class DrivesTest : public FilesTest {
protected:
    void TearDown() override {
        // The drives on the test's own file system go before it does.
        for (char letter : mapped_) drives().Unmap(letter);
    }
    pc::dos::Drives& drives() { return pc_.dos().files().drives(); }
    // Maps `letter` to `relative` beneath drive C:'s folder ("" the folder itself).
    void Map(char letter, const std::string& relative, pc::dos::DriveOptions options = {}, bool own_fs = false) {
        std::string folder = pc_.HostFolder('C') + (relative.empty() ? "" : "/" + relative);
        fs::create_directories(folder);
        auto mapped = own_fs ? drives().Map(letter, fs_, folder, std::move(options))
                             : drives().Map(letter, folder, std::move(options));
        ASSERT_TRUE(mapped.Ok()) << mapped.Error();
        mapped_.push_back(letter);
    }
    std::optional<std::string> OuterPath(char inner) {
        for (const pc::dos::DriveOverlap& o : drives().Overlaps())
            if (o.Inner == inner) return o.OuterPath.value_or("(hidden on " + std::string(1, o.Outer) + ":)");
        return std::nullopt;
    }
    void ExpectNames(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [in, out] : cases) EXPECT_EQ(Canonical(in), (std::variant<std::string, uint16_t>(out))) << in;
    }

    SetFs fs_;
    std::vector<char> mapped_;
};

// The same folder twice: the lower letter names the files, whatever was mapped first.
TEST_F(DrivesTest, TheSameFolderTwiceIsNamedThroughTheLowerLetter) {
    pc_.WriteHostFile('C', "FILE.TXT", "x");
    pc_.WriteHostFile('C', "DOCS/Long File Name.txt", "x");
    Map('E', "");
    Map('D', "");
    EXPECT_EQ(OuterPath('D'), "C:\\");
    EXPECT_EQ(OuterPath('E'), "C:\\");
    EXPECT_EQ(OuterPath('C'), std::nullopt);
    ASSERT_TRUE(ChangeDir("E:\\DOCS").ok);
    ExpectNames({
        {"D:\\FILE.TXT", "C:\\FILE.TXT"},
        {"d:\\docs\\longfi~1.txt", "C:\\DOCS\\LONGFI~1.TXT"},
        {"E:LONGFI~1.TXT", "C:\\DOCS\\LONGFI~1.TXT"},  // E:'s current directory
        {"D:\\", "C:\\"},
        {"D:\\DOCS\\NEW.TXT", "C:\\DOCS\\NEW.TXT"},        // not there yet: named as given
        {"D:\\NOWHERE\\DEEPER\\X.Y", "C:\\NOWHERE\\DEEPER\\X.Y"},
        {"D:\\DOCS\\*.*", "C:\\DOCS\\????????.???"},
        {"E:\\NUL", "E:\\NUL"},                            // a device is no file of the drive
        {"C:\\FILE.TXT", "C:\\FILE.TXT"},
    });
}

// A drive on a folder inside another drive's folder: the outermost drive names its files, through
// the 8.3 names and aliases that drive gives the folders on the way.
TEST_F(DrivesTest, AFolderInsideAnotherDrivesIsNamedThroughTheOutermost) {
    pc_.WriteHostFile('C', "SUB/A.TXT", "x");
    pc_.WriteHostFile('C', "Long Folder/Inner/B.TXT", "x");
    pc_.WriteHostFile('C', "Long Folder/Inner/Long Name.text", "x");
    Map('D', "SUB");
    Map('E', "Long Folder");
    Map('F', "Long Folder/Inner");
    EXPECT_EQ(OuterPath('D'), "C:\\SUB");
    EXPECT_EQ(OuterPath('E'), "C:\\LONGFO~1");
    EXPECT_EQ(OuterPath('F'), "C:\\LONGFO~1\\INNER");  // C:, not E:, which lies inside C: itself
    ExpectNames({
        {"D:\\A.TXT", "C:\\SUB\\A.TXT"},
        {"D:\\", "C:\\SUB"},
        {"D:\\NEW\\..\\B.TXT", "C:\\SUB\\B.TXT"},
        {"E:\\INNER\\B.TXT", "C:\\LONGFO~1\\INNER\\B.TXT"},
        {"F:\\LONGNA~1.TEX", "C:\\LONGFO~1\\INNER\\LONGNA~1.TEX"},
        {"C:\\SUB\\A.TXT", "C:\\SUB\\A.TXT"},
    });
    // DOS renames the folder of D: on C:, then the host does: D:'s files follow it.
    ASSERT_TRUE(Rename("C:\\SUB", "C:\\MOVED").ok);
    ExpectNames({{"D:\\A.TXT", "C:\\MOVED\\A.TXT"}});
    EXPECT_EQ(OuterPath('D'), "C:\\MOVED");
    fs::rename(pc_.HostFolder('C') + "/MOVED", pc_.HostFolder('C') + "/Long Folder/Host Moved");
    ExpectNames({{"D:\\A.TXT", "C:\\LONGFO~1\\HOSTMO~1\\A.TXT"}});
    drives().Unmap('C');
    EXPECT_EQ(OuterPath('F'), "E:\\INNER");
    ExpectNames({{"D:\\A.TXT", "E:\\HOSTMO~1\\A.TXT"}, {"F:\\B.TXT", "E:\\INNER\\B.TXT"}});
    drives().Unmap('E');
    ExpectNames({{"D:\\A.TXT", "D:\\A.TXT"}});
}

// A drive in a folder the outer drive does not show DOS keeps its own names: there is no outer
// name for its files. A drive further in that the outer drive does see is named through it, but
// for what lies in a folder hidden there.
TEST_F(DrivesTest, AFolderTheOuterDriveHidesKeepsItsOwnLetter) {
    pc_.WriteHostFile('C', "SECRET/A.TXT", "x");
    pc_.WriteHostFile('C', "PLAIN/B.TXT", "x");
    pc_.WriteHostFile('C', "PLAIN/SECRET/C.TXT", "x");
    fs_.Hidden = "SECRET";
    Map('G', "", {}, true);
    Map('D', "SECRET");
    Map('E', "PLAIN");
    drives().Unmap('C');  // G: is the outer drive now
    EXPECT_EQ(OuterPath('D'), "(hidden on G:)");
    EXPECT_EQ(OuterPath('E'), "G:\\PLAIN");
    ExpectNames({
        {"D:\\A.TXT", "D:\\A.TXT"},
        {"E:\\B.TXT", "G:\\PLAIN\\B.TXT"},
        {"E:\\SECRET\\C.TXT", "E:\\SECRET\\C.TXT"},
        {"E:\\SECRET\\NEW.TXT", "E:\\SECRET\\NEW.TXT"},
    });
}

// 36h: sectors per cluster, free clusters, bytes per sector, total clusters; DOS 5 says at most
// 65535 clusters of 32 KB, 2 GB less 32 KB.
TEST_F(DrivesTest, FreeSpaceIsTheHostsOrWhatIsLeftOfTheDrivesSizeAtMost2GB) {
    constexpr uint64_t Most = 64ull * 512 * 0xFFFF;
    pc_.WriteHostFile('C', "LIMITED/USED.DAT", std::string(1275, 'u'));
    struct Case {
        const char* what;
        std::optional<uint64_t> host_free;
        std::optional<uint64_t> limit;
        uint64_t free;
        uint64_t total;
    };
    const Case cases[] = {
        {"host's figure, to whole clusters", 10'000'000, std::nullopt, 305 * 32768, Most},
        {"host's figure above DOS's largest", 5ull << 40, std::nullopt, Most, Most},
        {"host that cannot say", std::nullopt, std::nullopt, Most, Most},
        {"host full", 0, std::nullopt, 0, Most},
        {"left of the limit", 100'000'000, 1 << 20, (1 << 20) - 1536, 1 << 20},
        {"host has less than the limit leaves", 4096, 1 << 20, 4096, 1 << 20},
        {"limit past DOS's largest", 3ull << 30, 8ull << 30, Most, Most},
    };
    for (const Case& c : cases) {
        fs_.Free = c.host_free;
        pc::dos::DriveOptions options;
        options.SizeLimit = c.limit;
        Map('L', "LIMITED", options, true);
        pc::Regs r;
        r.AX = 0x3600;
        r.DX = 'L' - 'A' + 1;
        r = Raise(r);
        uint64_t cluster = uint64_t(r.AX) * r.CX;
        EXPECT_EQ(r.CX, 512) << c.what;
        EXPECT_LE(r.AX, 64) << c.what;
        EXPECT_EQ(cluster * r.BX, c.free) << c.what;
        EXPECT_EQ(cluster * r.DX, c.total) << c.what;
        // What a program computes in 32 bits does not wrap.
        EXPECT_EQ(uint64_t(uint32_t(r.AX) * r.BX * r.CX), c.free) << c.what;
    }
    pc::Regs r;
    r.AX = 0x3600;
    r.DX = 'Q' - 'A' + 1;
    EXPECT_EQ(Raise(r).AX, 0xFFFF);
}

// 4408h: AX 0 for a diskette drive, 1 for a fixed disk; BL 0 is the default drive.
TEST_F(DrivesTest, IoctlTellsDisketteDrivesFromFixedDisks) {
    pc::dos::DriveOptions diskette;
    diskette.Removable = true;
    Map('A', "FLOPPY", diskette);
    struct Case {
        uint8_t drive;
        Call result;
    };
    const Case cases[] = {
        {1, {true, 0}},                        // A:
        {3, {true, 1}},                        // C:
        {0, {true, 1}},                        // the default, C:
        {'Q' - 'A' + 1, {false, 0x000F}},      // no such drive
    };
    for (const Case& c : cases) {
        pc::Regs r;
        r.AX = 0x4408;
        r.BX = c.drive;
        Call got = Result(Raise(r));
        EXPECT_EQ(got.ok, c.result.ok) << int(c.drive);
        EXPECT_EQ(got.ax, c.result.ax) << int(c.drive);
    }
}

}  // namespace
