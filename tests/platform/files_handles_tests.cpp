// Files by handle and by FCB: create, open, read, write, seek, close, duplicate, date and time,
// attributes, delete, rename, directories, devices, and handles across processes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/platform/files_fixture.h"

namespace {

using ku::test::Call;
using ku::test::FilesTest;

TEST_F(FilesTest, CreateWriteSeekReadClose) {
    Call c = Create("c:\\new.txt");
    ASSERT_TRUE(c.ok);
    EXPECT_GE(c.ax, 5);  // 0-4 are the standard devices
    EXPECT_EQ(Write(c.ax, "hello world").ax, 11);
    EXPECT_EQ(Seek(c.ax, 0, 6).ax, 6);
    EXPECT_EQ(Read(c.ax, 100), "world");
    EXPECT_EQ(Seek(c.ax, 2, -5).ax, 6);  // from the end, backwards
    EXPECT_EQ(Read(c.ax, 2), "wo");
    ASSERT_TRUE(Close(c.ax).ok);
    EXPECT_EQ(Close(c.ax).ax, 6);  // closed handles are invalid
    // DOS made the file under its upper-case 8.3 name.
    EXPECT_EQ(pc_.ReadHostFile('C', "NEW.TXT"), "hello world");
}

TEST_F(FilesTest, ZeroLengthWriteTruncatesAtThePosition) {
    pc_.WriteHostFile('C', "data.bin", "0123456789");
    Call c = Open("DATA.BIN", 2);
    ASSERT_TRUE(c.ok);
    Seek(c.ax, 0, 4);
    EXPECT_EQ(Write(c.ax, "").ax, 0);
    Close(c.ax);
    EXPECT_EQ(pc_.ReadHostFile('C', "data.bin"), "0123");
}

TEST_F(FilesTest, OpenErrors) {
    pc_.WriteHostFile('C', "DIR/F.TXT", "f");
    struct Case {
        const char* name;
        uint8_t mode;
        uint16_t error;
    };
    const Case cases[] = {
        {"MISSING.TXT", 0, 2}, {"NODIR\\F.TXT", 0, 3}, {"DIR", 0, 5},       {"DIR\\F.TXT", 3, 12},
        {"*.TXT", 0, 2},       {"Q:\\F.TXT", 0, 3},    {"F.TXT\\X", 0, 3},
    };
    for (const Case& c : cases) {
        Call r = Open(c.name, c.mode);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.ax, c.error) << c.name;
    }
}

TEST_F(FilesTest, AccessModesOfAHandle) {
    pc_.WriteHostFile('C', "F.TXT", "abc");
    Call ro = Open("F.TXT", 0);
    EXPECT_EQ(Write(ro.ax, "x").ax, 5);
    Call wo = Open("F.TXT", 1);
    EXPECT_FALSE(Read(wo.ax, 1));
    EXPECT_EQ(last_.ax, 5);
    EXPECT_EQ(Write(wo.ax, "X").ax, 1);
    Close(wo.ax);
    EXPECT_EQ(Read(ro.ax, 3), "Xbc");
    Close(ro.ax);
}

TEST_F(FilesTest, CreateNewAndExtendedOpen) {
    EXPECT_TRUE(Result(NameCall(0x5B00, "ONE.TXT")).ok);
    Call again = Result(NameCall(0x5B00, "ONE.TXT"));
    EXPECT_EQ(again.ax, 80);
    pc_.WriteHostFile('C', "OLD.TXT", "old");
    auto ext_open = [&](const std::string& name, uint8_t action) {
        pc::Regs r;
        r.AX = 0x6C00;
        r.BX = 0x0002;
        r.DX = action;
        pc::FarPtr at = Text(name);
        r.DS = at.Segment;
        r.SI = at.Offset;
        return Raise(r);
    };
    struct Case {
        const char* name;
        uint8_t action;
        bool ok;
        uint16_t cx_or_error;
    };
    const Case cases[] = {
        {"OLD.TXT", 0x01, true, 1},  {"OLD.TXT", 0x12, true, 3},   {"NEW.TXT", 0x10, true, 2},
        {"GONE.TXT", 0x01, false, 2}, {"OLD.TXT", 0x10, false, 80},
    };
    for (const Case& c : cases) {
        pc::Regs r = ext_open(c.name, c.action);
        EXPECT_EQ(!r.CF(), c.ok) << c.name << " " << int(c.action);
        EXPECT_EQ(c.ok ? r.CX : r.AX, c.cx_or_error) << c.name << " " << int(c.action);
        if (!r.CF()) Close(r.AX);
    }
    EXPECT_EQ(pc_.ReadHostFile('C', "OLD.TXT"), "");  // replaced
}

TEST_F(FilesTest, AttributesReadOnlyFromPermissionsOthersKept) {
    pc_.WriteHostFile('C', "F.TXT", "f");
    EXPECT_EQ(GetAttributes("F.TXT").ax, 0x20);
    ASSERT_TRUE(SetAttributes("F.TXT", 0x03).ok);
    EXPECT_EQ(GetAttributes("F.TXT").ax, 0x03);
    struct stat st;
    ASSERT_EQ(stat((pc_.HostFolder('C') + "/F.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(Open("F.TXT", 2).ax, 5);
    EXPECT_EQ(Delete("F.TXT").ax, 5);
    EXPECT_EQ(Create("F.TXT").ax, 5);
    EXPECT_EQ(SetAttributes("F.TXT", 0x10).ax, 5);  // the directory bit cannot be set
    ASSERT_TRUE(SetAttributes("F.TXT", 0x00).ok);
    EXPECT_EQ(GetAttributes("F.TXT").ax, 0x00);
    EXPECT_TRUE(Delete("F.TXT").ok);
    EXPECT_EQ(GetAttributes("F.TXT").ax, 2);
    pc_.WriteHostFile('C', "SUB/x", "");
    EXPECT_EQ(GetAttributes("SUB").ax, 0x10);
}

TEST_F(FilesTest, DeleteRenameAndDirectories) {
    pc_.WriteHostFile('C', "A.TXT", "a");
    EXPECT_TRUE(MakeDir("NEWDIR").ok);
    EXPECT_EQ(MakeDir("NEWDIR").ax, 5);
    EXPECT_EQ(MakeDir("NO\\SUB").ax, 3);
    EXPECT_TRUE(Rename("A.TXT", "NEWDIR\\B.TXT").ok);
    EXPECT_EQ(pc_.ReadHostFile('C', "NEWDIR/B.TXT"), "a");
    EXPECT_EQ(Rename("A.TXT", "C.TXT").ax, 2);
    pc_.WriteHostFile('C', "C.TXT", "c");
    EXPECT_EQ(Rename("C.TXT", "NEWDIR\\B.TXT").ax, 5);
    pc_.MapDrive('D');
    EXPECT_EQ(Rename("C.TXT", "D:\\C.TXT").ax, 17);
    EXPECT_EQ(RemoveDir("NEWDIR").ax, 5);  // not empty
    EXPECT_EQ(Delete("NEWDIR\\*.TXT").ax, 2);  // no wildcards in a delete
    EXPECT_TRUE(Delete("NEWDIR\\B.TXT").ok);
    EXPECT_EQ(Delete("NEWDIR\\B.TXT").ax, 2);
    ASSERT_TRUE(ChangeDir("NEWDIR").ok);
    EXPECT_EQ(RemoveDir("\\NEWDIR").ax, 16);  // the current directory
    ASSERT_TRUE(ChangeDir("\\").ok);
    EXPECT_TRUE(RemoveDir("NEWDIR").ok);
    EXPECT_EQ(RemoveDir("NEWDIR").ax, 3);
}

TEST_F(FilesTest, DateAndTimeFollowTheHostModificationTime) {
    Call c = Create("T.TXT");
    Write(c.ax, "x");
    pc::Regs r;
    r.AX = 0x5700;
    r.BX = c.ax;
    Close(c.ax);
    c = Open("T.TXT");
    r.BX = c.ax;
    r = Raise(r);
    // A file written in DOS carries the PC's clock, not the host's: 1994-03-15 10:30.
    EXPECT_EQ(r.DX, ((1994 - 1980) << 9) | (3 << 5) | 15);
    EXPECT_EQ(r.CX >> 5, (10 << 6) | 30);
    Close(c.ax);
    struct stat st;
    ASSERT_EQ(stat((pc_.HostFolder('C') + "/T.TXT").c_str(), &st), 0);
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    EXPECT_EQ(tm.tm_year, 94);
    EXPECT_EQ(tm.tm_hour, 10);
}

TEST_F(FilesTest, DuplicatedHandlesShareThePosition) {
    pc_.WriteHostFile('C', "F.TXT", "abcdef");
    Call c = Open("F.TXT");
    pc::Regs r;
    r.AX = 0x4500;
    r.BX = c.ax;
    r = Raise(r);
    ASSERT_FALSE(r.CF());
    uint16_t dup = r.AX;
    EXPECT_EQ(Read(c.ax, 2), "ab");
    EXPECT_EQ(Read(dup, 2), "cd");
    Close(c.ax);
    EXPECT_EQ(Read(dup, 2), "ef");
    // 46h: standard output now goes to the file.
    Call out = Create("OUT.TXT");
    r.AX = 0x4600;
    r.BX = out.ax;
    r.CX = 1;
    ASSERT_FALSE(Raise(r).CF());
    Write(1, "redirected");
    Close(1);
    Close(out.ax);
    EXPECT_EQ(pc_.ReadHostFile('C', "OUT.TXT"), "redirected");
    EXPECT_EQ(pc_.Stdout(), "");
}

TEST_F(FilesTest, DevicesByName) {
    Call con = Open("CON", 1);
    ASSERT_TRUE(con.ok);
    EXPECT_EQ(Write(con.ax, "on screen").ax, 9);
    EXPECT_EQ(pc_.Stdout(), "on screen");
    Call nul = Open("C:\\ANYDIR\\NUL.TXT", 2);  // a device in any directory, with any extension
    ASSERT_TRUE(nul.ok);
    EXPECT_EQ(Write(nul.ax, "gone").ax, 4);
    EXPECT_EQ(Read(nul.ax, 10), "");
    Call created = Create("NUL");
    EXPECT_TRUE(created.ok);
    EXPECT_FALSE(pc_.ReadHostFile('C', "NUL"));
    EXPECT_EQ(Write(4, "to the printer").ax, 14);
    EXPECT_EQ(pc_.Printer(), "to the printer");
}

TEST_F(FilesTest, ConsoleReadGivesTheTypedLine) {
    pc_.Type("dir\r");
    EXPECT_EQ(Read(0, 2), "di");
    EXPECT_EQ(Read(0, 100), "r\r\n");
}

TEST_F(FilesTest, InternalOpenThroughMultiplex) {
    pc_.WriteHostFile('C', "F.TXT", "x");
    pc::Regs r;
    r.AX = 0x1226;
    r.CX = 0;
    pc::FarPtr at = Text("F.TXT");
    r.DS = at.Segment;
    r.DX = at.Offset;
    pc_.machine().Raise(0x2F, r);
    ASSERT_FALSE(r.CF());
    EXPECT_EQ(Read(r.AX, 5), "x");
}

TEST_F(FilesTest, ReadOnlyDriveRefusesChanges) {
    pc_.MapDrive('Z', {.ReadOnly = true});
    pc_.WriteHostFile('Z', "COMMAND.COM", "x");
    EXPECT_TRUE(Open("Z:\\COMMAND.COM").ok);
    EXPECT_EQ(Open("Z:\\COMMAND.COM", 2).ax, 5);
    EXPECT_EQ(Create("Z:\\NEW").ax, 5);
    EXPECT_EQ(Delete("Z:\\COMMAND.COM").ax, 5);
    EXPECT_EQ(MakeDir("Z:\\D").ax, 5);
    EXPECT_EQ(Rename("Z:\\COMMAND.COM", "Z:\\X").ax, 5);
}

TEST_F(FilesTest, FcbOpenCreateReadWriteClose) {
    pc::FarPtr fcb(scratch_, 0x6000);
    auto set_fcb = [&](uint8_t drive, const char* name11, bool extended) {
        pc_.memory().Fill(fcb, 0, 0x30);
        pc::FarPtr standard = fcb;
        if (extended) {
            pc_.memory().Write8(fcb, 0xFF);
            standard = fcb + 7;
        }
        pc_.memory().Write8(standard, drive);
        pc_.memory().WriteBlock(standard + 1, name11, 11);
        return standard;
    };
    auto fcb_call = [&](uint8_t function) {
        pc::Regs r;
        r.AX = uint16_t(function << 8);
        r.DS = fcb.Segment;
        r.DX = fcb.Offset;
        return Raise(r).AL();
    };
    pc::Regs dta;
    dta.AX = 0x1A00;
    dta.DS = scratch_;
    dta.DX = 0x5000;
    Raise(dta);
    pc::FarPtr standard = set_fcb(3, "REC     DAT", false);
    ASSERT_EQ(fcb_call(0x16), 0);  // create
    EXPECT_EQ(pc_.memory().Read16(standard + 0x0E), 128);  // record size
    std::string record(128, 'r');
    pc_.memory().WriteBlock(pc::FarPtr(scratch_, 0x5000), record.data(), 128);
    EXPECT_EQ(fcb_call(0x15), 0);
    EXPECT_EQ(fcb_call(0x10), 0);
    EXPECT_EQ(pc_.ReadHostFile('C', "REC.DAT"), record);

    standard = set_fcb(0, "REC     DAT", true);  // extended FCB, default drive
    ASSERT_EQ(fcb_call(0x0F), 0);
    EXPECT_EQ(pc_.memory().Read32(standard + 0x10), 128u);  // file size
    EXPECT_EQ(pc_.memory().Read8(standard), 3);  // the default drive filled in
    EXPECT_EQ(fcb_call(0x14), 0);
    EXPECT_EQ(fcb_call(0x14), 1);  // end of file
    EXPECT_EQ(fcb_call(0x10), 0);
    set_fcb(0, "NOTHERE    ", false);
    EXPECT_EQ(fcb_call(0x0F), 0xFF);
}

// A program that runs a test's steps inside a process.
std::function<uint8_t()> g_steps;
class Steps : public pc::Program {
public:
    uint8_t Main() override { return g_steps(); }
};

TEST_F(FilesTest, ChildInheritsHandlesAndItsOwnAreClosedAtExit) {
    pc_.programs().Register<Steps>("STEPS");
    pc_.AddProgramFile("C:\\STEPS.COM", "STEPS");
    Call parent = Create("SHARED.TXT");
    ASSERT_TRUE(parent.ok);
    Write(parent.ax, "parent ");
    uint16_t child_handle = 0;
    g_steps = [&]() -> uint8_t {
        // The inherited handle writes on at the shared position.
        EXPECT_EQ(Write(parent.ax, "child").ax, 5);
        Call own = Create("OWN.TXT");
        EXPECT_TRUE(own.ok);
        child_handle = own.ax;
        Write(own.ax, "left open");
        return 0;
    };
    size_t open_before = 0;
    for (const auto& f : pc_.dos().files().table()) open_before += f.Refs > 0;
    ASSERT_EQ(pc_.Run("C:\\STEPS.COM"), 0);
    size_t open_after = 0;
    for (const auto& f : pc_.dos().files().table()) open_after += f.Refs > 0;
    EXPECT_EQ(open_after, open_before);  // the child's own file was closed by DOS
    EXPECT_EQ(pc_.ReadHostFile('C', "OWN.TXT"), "left open");
    EXPECT_EQ(Write(parent.ax, "!").ax, 1);
    Close(parent.ax);
    EXPECT_EQ(pc_.ReadHostFile('C', "SHARED.TXT"), "parent child!");
    EXPECT_EQ(Close(child_handle).ax, 6);  // not a handle of this process
}

TEST_F(FilesTest, ExecReadsProgramFilesThroughTheDrives) {
    pc_.programs().Register<Steps>("STEPS");
    g_steps = [] { return uint8_t(9); };
    pc_.AddProgramFile("C:\\BIN\\STEPS.EXE", "STEPS");
    EXPECT_EQ(pc_.Run("c:/bin/steps.exe"), 9);
    ASSERT_TRUE(ChangeDir("BIN").ok);
    EXPECT_EQ(pc_.Run("STEPS.EXE"), 9);
    EXPECT_FALSE(pc_.Run("NOPE.EXE"));
    EXPECT_EQ(pc_.last_error(), pc::dos::DosError::FileNotFound);
    EXPECT_FALSE(pc_.Run("C:\\NODIR\\STEPS.EXE"));
    EXPECT_EQ(pc_.last_error(), pc::dos::DosError::PathNotFound);
}

}  // namespace

namespace {

TEST_F(FilesTest, HostChangesWhileThePcRunsAreSeen) {
    pc_.WriteHostFile('C', "readme.txt", "first");
    ku::test::Call c = Open("README.TXT");
    ASSERT_TRUE(c.ok);
    Close(c.ax);
    // Replaced on the host under another case: the DOS name finds the new file at once.
    std::filesystem::remove(pc_.HostFolder('C') + "/readme.txt");
    pc_.WriteHostFile('C', "README.txt", "second");
    c = Open("README.TXT");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(Read(c.ax, 10), "second");
    Close(c.ax);
    pc_.WriteHostFile('C', "LATE.TXT", "late");
    EXPECT_TRUE(Open("LATE.TXT").ok);
}

}  // namespace
