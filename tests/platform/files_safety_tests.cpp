// Calls that could lose data: a create that would empty a file still open for reading (under
// its own name, through a link, or through a second drive on an overlapping folder), an open
// that would write it through another name, and host files too large for DOS's 32-bit sizes.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/files_fixture.h"

namespace {

using ku::test::Call;
using ku::test::FilesTest;
namespace fs = std::filesystem;

constexpr uint16_t SharingViolation = 32;

TEST_F(FilesTest, ACreateNeverEmptiesAFileOpenForReading) {
    std::string folder = pc_.HostFolder('C');
    pc_.WriteHostFile('C', "SUB/A.TXT", "all of it");
    fs::create_symlink("SUB/A.TXT", folder + "/IN.TXT");
    ASSERT_TRUE(pc_.dos().files().drives().Map('D', folder + "/SUB").Ok());
    Call reader = Open("C:\\SUB\\A.TXT");
    ASSERT_TRUE(reader.ok);
    for (const char* name : {"C:\\SUB\\A.TXT", "C:\\IN.TXT", "D:\\A.TXT"}) {
        Call c = Create(name);
        EXPECT_FALSE(c.ok) << name;
        EXPECT_EQ(c.ax, SharingViolation) << name;
        // The extended open's "replace" is the same create.
        pc::Regs r;
        r.AX = 0x6C00;
        r.BX = 0x0002;
        r.DX = 0x0012;
        pc::FarPtr at = Text(name);
        r.DS = at.Segment;
        r.SI = at.Offset;
        r = Raise(r);
        EXPECT_TRUE(r.CF()) << name;
        EXPECT_EQ(r.AX, SharingViolation) << name;
    }
    EXPECT_EQ(Read(reader.ax, 100), "all of it");
    EXPECT_EQ(pc_.ReadHostFile('C', "SUB/A.TXT"), "all of it");
    // Once the reader is closed, the create goes ahead; a writer alone does not stop it.
    ASSERT_TRUE(Close(reader.ax).ok);
    Call writer = Open("D:\\A.TXT", 1);
    ASSERT_TRUE(writer.ok);
    Call created = Create("C:\\IN.TXT");
    ASSERT_TRUE(created.ok);
    EXPECT_EQ(pc_.ReadHostFile('C', "SUB/A.TXT"), "");
    Close(created.ax);
    Close(writer.ax);
    pc_.dos().files().drives().Unmap('D');
}

// Nor is a file written through another name while it is open for reading: what was written
// would come back to the reader. Under its own name, and once the reader is closed, it may be.
TEST_F(FilesTest, AFileOpenForReadingIsNotWrittenThroughAnotherName) {
    std::string folder = pc_.HostFolder('C');
    pc_.WriteHostFile('C', "SUB/A.TXT", "all of it");
    fs::create_symlink("SUB/A.TXT", folder + "/IN.TXT");
    fs::create_hard_link(folder + "/SUB/A.TXT", folder + "/HL.TXT");
    Call reader = Open("C:\\SUB\\A.TXT");
    ASSERT_TRUE(reader.ok);
    for (const char* name : {"C:\\IN.TXT", "C:\\HL.TXT"}) {
        for (uint8_t mode : {1, 2}) {
            Call c = Open(name, mode);
            EXPECT_FALSE(c.ok) << name << " mode " << int(mode);
            EXPECT_EQ(c.ax, SharingViolation) << name << " mode " << int(mode);
        }
        Call other_reader = Open(name);
        EXPECT_TRUE(other_reader.ok) << name;
        Close(other_reader.ax);
    }
    Call same_name = Open("C:\\SUB\\A.TXT", 2);
    EXPECT_TRUE(same_name.ok);
    Close(same_name.ax);
    ASSERT_TRUE(Close(reader.ax).ok);
    Call writer = Open("C:\\HL.TXT", 1);
    ASSERT_TRUE(writer.ok);
    // A writer does not keep the file from being read through another name.
    Call later_reader = Open("C:\\IN.TXT");
    EXPECT_TRUE(later_reader.ok);
    Close(later_reader.ax);
    Close(writer.ax);
    EXPECT_EQ(pc_.ReadHostFile('C', "SUB/A.TXT"), "all of it");
}

// DOS keeps sizes in 32 bits: a host file of FFFFFFFFh bytes is the largest it can have, and
// nothing grows past it; a larger host file is not offered to DOS (a copy of part of it would
// pass for all of it).
TEST_F(FilesTest, FilesPastTheLargestSizeDosCanExpressAreNotOffered) {
    std::string folder = pc_.HostFolder('C');
    pc_.WriteHostFile('C', "LARGEST.DAT", "");
    pc_.WriteHostFile('C', "HUGE.DAT", "");
    fs::resize_file(folder + "/LARGEST.DAT", 0xFFFFFFFFu);  // sparse
    fs::resize_file(folder + "/HUGE.DAT", (uint64_t(1) << 32) + 10);
    ASSERT_EQ(FindAll("*.*"), std::vector<std::string>{"LARGEST.DAT"});
    auto record = pc_.memory().ReadStruct<pc::FindRecord>(pc::FarPtr(scratch_, 0x7000));
    EXPECT_EQ(uint32_t(record.Size), 0xFFFFFFFFu);
    EXPECT_EQ(Open("HUGE.DAT").ax, 2);
    EXPECT_EQ(Delete("HUGE.DAT").ax, 2);
    EXPECT_EQ(Rename("HUGE.DAT", "OTHER.DAT").ax, 2);
    EXPECT_EQ(GetAttributes("HUGE.DAT").ax, 2);
    EXPECT_EQ(Create("HUGE.DAT").ax, 5);
    EXPECT_EQ(fs::file_size(folder + "/HUGE.DAT"), (uint64_t(1) << 32) + 10);

    Call c = Open("LARGEST.DAT", 2);
    ASSERT_TRUE(c.ok);
    pc::Regs r;
    r.AX = 0x4202;
    r.BX = c.ax;
    r.CX = r.DX = 0;
    r = Raise(r);
    ASSERT_FALSE(r.CF());
    EXPECT_EQ((uint32_t(r.DX) << 16) | r.AX, 0xFFFFFFFFu);
    ASSERT_TRUE(Seek(c.ax, 0, -16).ok);  // FFFFFFF0h
    EXPECT_EQ(Read(c.ax, 100).value_or("?").size(), 15u);
    EXPECT_EQ(Read(c.ax, 100), "");
    EXPECT_EQ(Write(c.ax, "more").ax, 0);  // nothing goes past it
    ASSERT_TRUE(Close(c.ax).ok);
    EXPECT_EQ(fs::file_size(folder + "/LARGEST.DAT"), 0xFFFFFFFFu);
}

}  // namespace
