// One name looked up in a folder DOS has not listed yet: the host file that can hold it as its own
// answers without a listing of the folder, with the very file, name and attributes that the
// listing gives; an alias, or a name two host spellings claim, lists the folder. What DOS makes
// before the first listing lists after the files already there.

#include <filesystem>
#include <functional>

#include "tests/platform/files_fixture.h"

namespace ku::test {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// The host file system, counting the listings of whole directories and the passes over them;
// it can pass every stamp off as just changed, and its clock can be put forward.
class CountingFs : public pc::dos::ForwardingHostFs {
public:
    CountingFs() : ForwardingHostFs(pc::dos::MakeHostFs()) {}
    pc::dos::HostResult<pc::dos::HostListing> List(int root, const std::string& directory) override {
        ++Lists;
        return ForwardingHostFs::List(root, directory);
    }
    pc::dos::HostResult<pc::dos::HostListing> ListMatching(
        int root, const std::string& directory, const std::function<bool(const std::string&)>& wanted) override {
        ++Passes;
        auto listing = ForwardingHostFs::ListMatching(root, directory, wanted);
        if (listing.Ok()) Adjust(listing.Value().Stamp);
        return listing;
    }
    pc::dos::HostResult<pc::dos::DirStamp> Stamp(int root, const std::string& directory) override {
        auto stamp = ForwardingHostFs::Stamp(root, directory);
        if (stamp.Ok()) Adjust(stamp.Value());
        return stamp;
    }
    int Lists = 0;
    int Passes = 0;
    bool Unsettled = false;
    int64_t Later = 0;

private:
    void Adjust(pc::dos::DirStamp& stamp) const {
        stamp.ReadNanos += Later;
        if (Unsettled) stamp.Settled = false;
    }
};

class UnlistedTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        folder_ = pc_.HostFolder('C') + "/d";
        fs::create_directories(folder_ + "/Sub");
        for (auto [name, text] : {std::pair{"A.TXT", "a"}, {"b.txt", "b"}, {"Long name.txt", "long"},
                                  {"CASE.TXT", "upper"}, {"case.txt", "lower"}, {"Sub/In.txt", "in"}})
            pc_.WriteHostFile('C', std::string("d/") + name, text);
        NextRun();
    }
    void TearDown() override { pc_.dos().files().drives().Unmap('D'); }  // before fs_ goes
    // A new run of the PC: D: mapped afresh, nothing listed.
    void NextRun() {
        auto& drives = pc_.dos().files().drives();
        drives.Unmap('D');
        ASSERT_TRUE(drives.Map('D', fs_, folder_).Ok());
        fs_.Lists = 0;
    }
    std::string ReadAll(const std::string& name) {
        Call c = Open(name);
        if (!c.ok) return "(error " + std::to_string(c.ax) + ")";
        auto bytes = Read(c.ax, 100);
        Close(c.ax);
        return bytes.value_or("?");
    }

    CountingFs fs_;
    std::string folder_;
};

TEST_F(UnlistedTest, ANameIsTheFileTheListingGivesItAndOnlyAliasesOrTwoSpellingsListTheFolder) {
    struct Case {
        const char* name;
        const char* read;  // the file's text, or the error
        bool lists;
    };
    const Case cases[] = {
        {"D:\\A.TXT", "a", false},             // the host's own spelling
        {"D:\\b.txt", "b", false},             // one host spelling in another case
        {"D:\\CASE.TXT", "upper", false},      // of two spellings, the upper-case one holds it
        {"D:\\CASE~1.TXT", "lower", true},     // the other has an alias
        {"D:\\LONGNA~1.TXT", "long", true},    // an alias
        {"D:\\NONE.TXT", "(error 2)", false},  // no host spelling at all
        {"D:\\SUB\\IN.TXT", "in", false},      // a path of such names
    };
    for (const Case& c : cases) {
        NextRun();
        EXPECT_EQ(ReadAll(c.name), c.read) << c.name;
        EXPECT_EQ(fs_.Lists > 0, c.lists) << c.name;
        // Listed now: the same answer.
        FindAll("D:\\*.*");
        EXPECT_EQ(ReadAll(c.name), c.read) << c.name << " after the listing";
    }
    EXPECT_EQ(FindAll("D:\\*.*", 0x10), (V{"A.TXT", "B.TXT", "CASE.TXT", "CASE~1.TXT", "LONGNA~1.TXT", "SUB"}));
}

TEST_F(UnlistedTest, ASearchForOneNameFindsItOnceWithItsAttributesAndListsNothing) {
    EXPECT_EQ(FindAll("D:\\B.TXT"), V{"B.TXT"});
    EXPECT_EQ(FindAll("D:\\SUB"), V{});  // a directory only when the search asks for one
    EXPECT_EQ(FindAll("D:\\SUB", 0x10), V{"SUB"});
    ASSERT_TRUE(SetAttributes("D:\\A.TXT", 0x02).ok);
    EXPECT_EQ(FindAll("D:\\A.TXT"), V{});
    EXPECT_EQ(FindAll("D:\\A.TXT", 0x02), V{"A.TXT"});
    EXPECT_EQ(FindAll("D:\\NONE.TXT"), V{});
    EXPECT_EQ(fs_.Lists, 0);
}

// A miss is remembered only while the folder keeps its stamp: a file the host makes is found,
// and one DOS makes too.
TEST_F(UnlistedTest, ANameMissingAtFirstIsFoundOnceTheHostOrDosMakesIt) {
    EXPECT_EQ(ReadAll("D:\\NEW.TXT"), "(error 2)");
    pc_.WriteHostFile('C', "d/new.txt", "host");
    EXPECT_EQ(ReadAll("D:\\NEW.TXT"), "host");
    EXPECT_EQ(ReadAll("D:\\MADE.TXT"), "(error 2)");
    Call made = Create("D:\\MADE.TXT");
    ASSERT_TRUE(made.ok);
    Close(made.ax);
    EXPECT_EQ(ReadAll("D:\\MADE.TXT"), "");
    EXPECT_EQ(fs_.Lists, 0);
}

// A folder changed a moment ago, as one is while DOS copies files into it: its names are read
// whole for the first miss, and again for a miss only once that pass is as old as a settled stamp
// must be; what the host makes meanwhile is still found at once.
TEST_F(UnlistedTest, AFolderJustChangedIsReadWholeForAMissOnlyOnceThePassIsOld) {
    fs_.Unsettled = true;
    EXPECT_EQ(ReadAll("D:\\NONE.TXT"), "(error 2)");
    EXPECT_EQ(fs_.Passes, 1);
    for (const char* name : {"D:\\MADE1.TXT", "D:\\MADE2.TXT"}) {
        EXPECT_EQ(ReadAll(name), "(error 2)") << name;
        Call made = Create(name);
        ASSERT_TRUE(made.ok) << name;
        Close(made.ax);
        EXPECT_EQ(ReadAll(name), "") << name;
    }
    EXPECT_EQ(fs_.Passes, 1);
    pc_.WriteHostFile('C', "d/host.txt", "host");
    EXPECT_EQ(ReadAll("D:\\HOST.TXT"), "host");
    EXPECT_EQ(ReadAll("D:\\NONE.TXT"), "(error 2)");
    int passes = fs_.Passes;
    fs_.Later += pc::dos::SettleNanos;
    EXPECT_EQ(ReadAll("D:\\NONE.TXT"), "(error 2)");
    EXPECT_EQ(fs_.Passes, passes + 1);
    EXPECT_EQ(fs_.Lists, 0);
}

TEST_F(UnlistedTest, FilesDosMakesBeforeTheFirstListingListAfterTheOthersInTheOrderMade) {
    for (const char* name : {"D:\\ZZ.TXT", "D:\\AA.TXT"}) {
        Call made = Create(name);
        ASSERT_TRUE(made.ok) << name;
        Close(made.ax);
    }
    ASSERT_TRUE(Delete("D:\\ZZ.TXT").ok);
    Call again = Create("D:\\ZZ.TXT");
    ASSERT_TRUE(again.ok);
    Close(again.ax);
    EXPECT_EQ(fs_.Lists, 0);
    EXPECT_EQ(FindAll("D:\\*.*"), (V{"A.TXT", "B.TXT", "CASE.TXT", "CASE~1.TXT", "LONGNA~1.TXT", "AA.TXT", "ZZ.TXT"}));
    // A later run lists every name in order.
    NextRun();
    EXPECT_EQ(FindAll("D:\\*.*"), (V{"A.TXT", "AA.TXT", "B.TXT", "CASE.TXT", "CASE~1.TXT", "LONGNA~1.TXT", "ZZ.TXT"}));
}

}  // namespace
}  // namespace ku::test
