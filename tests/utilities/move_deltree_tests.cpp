// MOVE within a drive and across drives, the moves that must not happen and lose nothing, and
// DELTREE with and without its question.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/utilities/utility_fixture.h"

namespace ku::test {
namespace {

namespace fs = std::filesystem;

// C: holds README.TXT, DOCS\A.TXT, DOCS\B.TXT, DOCS\OLD\C.TXT and the empty folder GAMES.
class MoveAndDeltree : public ::testing::Test {
protected:
    void SetUp() override {
        pc.File('C', "README.TXT", "readme\r\n", FileDate{1993, 1, 10, 9, 0});
        pc.File('C', "DOCS/A.TXT", "alpha\r\n");
        pc.File('C', "DOCS/B.TXT", "beta\r\n");
        pc.File('C', "DOCS/OLD/C.TXT", "gamma\r\n");
        pc.Folder('C', "GAMES");
    }
    bool On(char drive, const std::string& relative) { return fs::exists(pc.pc().HostFolder(drive) + "/" + relative); }
    UtilityPc pc;
};

struct Case {
    const char* line;
    const char* out;
};

TEST_F(MoveAndDeltree, MoveAcrossDrivesCopiesThenDeletes) {
    EXPECT_EQ(pc.Transcript({"MOVE README.TXT A:\\"}), "c:\\readme.txt => a:\\readme.txt [ok]\n");
    EXPECT_EQ(pc.Read('A', "README.TXT"), "readme\r\n");
    EXPECT_FALSE(On('C', "README.TXT"));
    std::string listing = pc.Transcript({"DIR A:\\README.TXT"});
    EXPECT_NE(listing.find("README   TXT         8 01-10-93   9:00a"), std::string::npos) << listing;
    // Back under a new name, and several files at once into a folder.
    EXPECT_EQ(pc.Transcript({"MOVE A:\\README.TXT C:\\DOCS\\NEW.TXT", "MOVE DOCS\\*.TXT,DOCS\\OLD\\C.TXT A:\\"}),
              "a:\\readme.txt => c:\\docs\\new.txt [ok]\n"
              "c:\\docs\\a.txt => a:\\a.txt [ok]\n"
              "c:\\docs\\b.txt => a:\\b.txt [ok]\n"
              "c:\\docs\\new.txt => a:\\new.txt [ok]\n"
              "c:\\docs\\old\\c.txt => a:\\c.txt [ok]\n");
    EXPECT_EQ(pc.Read('A', "C.TXT"), "gamma\r\n");
    EXPECT_FALSE(On('C', "DOCS/A.TXT") || On('C', "DOCS/B.TXT") || On('C', "DOCS/OLD/C.TXT"));
}

TEST_F(MoveAndDeltree, MoveWithinADriveRenamesFilesAndFolders) {
    EXPECT_EQ(pc.Transcript({"MOVE DOCS\\*.TXT GAMES", "MOVE GAMES PLAY", "MOVE PLAY\\A.TXT PLAY\\Z.TXT"}),
              "c:\\docs\\a.txt => c:\\games\\a.txt [ok]\n"
              "c:\\docs\\b.txt => c:\\games\\b.txt [ok]\n"
              "c:\\games => c:\\play [ok]\n"
              "c:\\play\\a.txt => c:\\play\\z.txt [ok]\n");
    EXPECT_EQ(pc.Read('C', "PLAY/Z.TXT"), "alpha\r\n");
    EXPECT_EQ(pc.Read('C', "PLAY/B.TXT"), "beta\r\n");
    EXPECT_FALSE(On('C', "GAMES"));
}

// Each refusal keeps the source where and as it was.
TEST_F(MoveAndDeltree, MoveLosesNothingWhenAMoveCannotBeMade) {
    pc.pc().MapDrive('D', TestDrive{false, false, 4000, ""});
    pc.File('C', "BIG.DAT", std::string(5000, 'x'));
    // E: is C:'s folder once more: its files are C:'s by another name.
    ASSERT_TRUE(pc.pc().dos().files().drives().Map('E', pc.pc().HostFolder('C')).Ok());
    const Case cases[] = {
        {"MOVE README.TXT C:\\", "c:\\readme.txt => c:\\readme.txt [File cannot be copied onto itself]\n"},
        {"MOVE E:\\README.TXT C:\\", "c:\\readme.txt => c:\\readme.txt [File cannot be copied onto itself]\n"},
        {"MOVE BIG.DAT D:\\", "c:\\big.dat => d:\\big.dat [Insufficient disk space]\n"},
        {"MOVE README.TXT Z:\\", "c:\\readme.txt => z:\\readme.txt [Access denied]\n"},
        {"MOVE README.TXT,BIG.DAT DOCS\\A.TXT", "Cannot move multiple files to a single file\n"},
        {"MOVE NOPE.TXT A:\\", "File not found - NOPE.TXT\n"},
        {"MOVE NOWHERE\\*.* A:\\", "Path not found - NOWHERE\\*.*\n"},
        {"MOVE README.TXT", "Required parameter missing\n"},
        {"MOVE /Q README.TXT A:", "Invalid switch - /Q\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pc.Transcript({c.line}), c.out);
        EXPECT_EQ(pc.ExitCode(c.line), 1);
    }
    EXPECT_EQ(pc.Read('C', "README.TXT"), "readme\r\n");
    EXPECT_EQ(pc.Read('C', "BIG.DAT"), std::string(5000, 'x'));
    EXPECT_EQ(pc.Read('C', "DOCS/A.TXT"), "alpha\r\n");
    EXPECT_FALSE(On('D', "BIG.DAT")) << "no partial copy";
    // A read-only file copied across drives cannot be deleted: the copy is taken back.
    EXPECT_EQ(pc.Transcript({"ATTRIB +R README.TXT", "MOVE README.TXT A:\\"}),
              "c:\\readme.txt => a:\\readme.txt [Access denied]\n");
    EXPECT_TRUE(On('C', "README.TXT"));
    EXPECT_FALSE(On('A', "README.TXT"));
}

TEST_F(MoveAndDeltree, MoveAsksBeforeReplacingAFileOrMakingAFolder) {
    pc.File('A', "README.TXT", "old\r\n");
    EXPECT_EQ(pc.Transcript({"MOVE README.TXT A:\\"}, "n"), "Overwrite a:\\readme.txt (Yes/No/All)?n\n");
    EXPECT_EQ(pc.Read('A', "README.TXT"), "old\r\n");
    EXPECT_EQ(pc.Transcript({"MOVE DOCS\\*.TXT C:\\NEW"}, "n"), "Make directory \"c:\\new\"? [yn] n\n");
    EXPECT_FALSE(On('C', "NEW"));
    EXPECT_EQ(pc.Transcript({"MOVE README.TXT A:\\"}, "y"),
              "Overwrite a:\\readme.txt (Yes/No/All)?y\nc:\\readme.txt => a:\\readme.txt [ok]\n");
    EXPECT_EQ(pc.Read('A', "README.TXT"), "readme\r\n");
    pc.File('C', "NEW/A.TXT", "older\r\n");
    EXPECT_EQ(pc.Transcript({"MOVE /Y DOCS\\*.TXT NEW"}),
              "c:\\docs\\a.txt => c:\\new\\a.txt [ok]\nc:\\docs\\b.txt => c:\\new\\b.txt [ok]\n");
    EXPECT_EQ(pc.Read('C', "NEW/A.TXT"), "alpha\r\n");
}

TEST_F(MoveAndDeltree, DeltreeAsksThenDeletesEverythingInTheFolder) {
    pc.File('C', "DOCS/OLD/HIDDEN.SYS", "h");
    pc.Transcript({"ATTRIB +H +S +R DOCS\\OLD\\HIDDEN.SYS", "ATTRIB +R DOCS\\A.TXT", "ATTRIB +H DOCS\\OLD"});
    const std::string question = "Delete directory \"docs\" and all its subdirectories? [yn] ";
    EXPECT_EQ(pc.Transcript({"DELTREE docs"}, "n"), question + "n\n");
    EXPECT_TRUE(On('C', "DOCS/OLD/HIDDEN.SYS"));
    EXPECT_EQ(pc.Transcript({"DELTREE docs"}, "xy"), question + "y\nDeleting docs...\n");
    EXPECT_FALSE(On('C', "DOCS"));
    EXPECT_TRUE(On('C', "README.TXT"));
}

TEST_F(MoveAndDeltree, DeltreeWithSlashYAsksNothingAndTakesWildcards) {
    EXPECT_EQ(pc.Transcript({"DELTREE /Y GAMES"}), "Deleting GAMES...\n");
    EXPECT_FALSE(On('C', "GAMES"));
    EXPECT_EQ(pc.Transcript({"DELTREE DOCS\\*.*"}, "nyy"),
              "Delete file \"DOCS\\A.TXT\"? [yn] n\n"
              "Delete file \"DOCS\\B.TXT\"? [yn] y\nDeleting DOCS\\B.TXT...\n"
              "Delete directory \"DOCS\\OLD\" and all its subdirectories? [yn] y\nDeleting DOCS\\OLD...\n");
    EXPECT_TRUE(On('C', "DOCS/A.TXT"));
    EXPECT_FALSE(On('C', "DOCS/B.TXT") || On('C', "DOCS/OLD"));
}

TEST_F(MoveAndDeltree, DeltreeRefusesWhatItCannotDelete) {
    const Case cases[] = {
        {"DELTREE", "Required parameter missing\n"},
        {"DELTREE /X DOCS", "Invalid switch - /X\n"},
        {"DELTREE NOPE", "File not found - NOPE\n"},
        {"DELTREE C:\\", "Invalid path - C:\\\n"},
        {"DELTREE NOWHERE\\X", "Invalid path - NOWHERE\\X\n"},
        {"DELTREE /Y Z:\\TREE.COM", "Deleting Z:\\TREE.COM...\nAccess denied - Z:\\TREE.COM\n"},
        {"DELTREE /Y A B C D E F G H I J K L M N O P Q R S T U V W X DOCS", "Too many parameters\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pc.Transcript({c.line}), c.out);
        EXPECT_EQ(pc.ExitCode(c.line), 1);
    }
    EXPECT_TRUE(On('C', "DOCS/OLD/C.TXT"));
    EXPECT_TRUE(On('Z', "TREE.COM"));
}

}  // namespace
}  // namespace ku::test
