// Drive faults and critical errors: every fault on every kind of call, with each answer of an
// INT 24h handler; DOS's own handler; the full diskette's short write.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dos/files.h"
#include "tests/platform/files_fixture.h"

namespace {

using ku::test::Call;
using ku::test::FilesTest;
using pc::dos::CriticalAnswer;

// DataError is narrower than the other two: NotReady and WriteProtect act on the whole of drive
// A:, while DataError is tied to one file, OLD.TXT.
enum class Fault { NotReady, WriteProtect, DataError };

// What the handler saw.
struct Seen {
    // Counts calls since the last reset. Tests that compare it over several rows must clear it for
    // each row, as the fixture object lives through the whole loop.
    int calls = 0;
    // `error_mode` is the byte at offset 0 of the kernel data segment, read while the handler
    // runs. It has to be sampled there, as it is back to 0 once the call has ended.
    uint8_t ah = 0, al = 0, error_mode = 0;
    uint16_t di = 0, bp = 0, si = 0;
};

// The body of the Steps program. Main takes no arguments, so a test hands its code over through
// this global, and must set it before a Run that gets as far as starting the program: calling an
// empty std::function throws.
std::function<uint8_t()> g_steps;
class Steps : public pc::Program {
public:
    uint8_t Main() override { return g_steps(); }
};

// Puts a diskette in A: with a known file, a subdirectory and a program, and lets a test switch
// faults on that drive and record what INT 24h is given. Faults start off; they and the handler
// are set by each test, so a test that hooks nothing gets DOS's own handler.
class FaultTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        pc_.MapDrive('A', {.Floppy = true});
        pc_.WriteHostFile('A', "OLD.TXT", "old data");
        pc_.WriteHostFile('A', "SUB/IN.TXT", "in");
        pc_.programs().Register<Steps>("STEPS");
        pc_.AddProgramFile("C:\\STEPS.COM", "STEPS");
        pc_.AddProgramFile("A:\\PROG.COM", "STEPS");
    }

    // The two drive flags are independent, so a test going from one fault to another must switch
    // the first off. Switching DataError off empties the whole set of bad files, whichever were
    // added.
    void SetFault(Fault fault, bool on) {
        auto& faults = pc_.Faults('A');
        switch (fault) {
        case Fault::NotReady: faults.NotReady = on; break;
        case Fault::WriteProtect: faults.WriteProtected = on; break;
        case Fault::DataError:
            if (on) faults.DataErrorFiles.insert("\\OLD.TXT");
            else faults.DataErrorFiles.clear();
            break;
        }
    }

    // A handler on INT 24h that notes the call, lifts the fault when it retries, and answers.
    void HookCriticalError(CriticalAnswer answer, Fault fault) {
        // The same entry is bound anew on each hook. Answer and fault are captured by value, so a
        // loop over call kinds must hook again for every row or Retry would lift the previous
        // row's fault.
        pc::FarPtr entry(pc::dos::KernelDataSegment, 0x0F00);
        pc_.machine().interrupts.Bind(
            entry,
            [this, answer, fault](pc::Regs& r) {
                ++seen_.calls;
                seen_.ah = r.AH();
                seen_.al = r.AL();
                seen_.di = r.DI;
                seen_.bp = r.BP;
                seen_.si = r.SI;
                seen_.error_mode = pc_.memory().Read8(pc::FarPtr(pc::dos::KernelDataSegment, 0));
                // The fault goes before the answer is given: DOS repeats the access on Retry, and
                // a fault still present would bring it straight back here.
                if (answer == CriticalAnswer::Retry) SetFault(fault, false);
                r.SetAL(uint8_t(answer));
                return pc::HandlerResult::Answered;
            },
            nullptr, 0, "test INT 24h");
        // Binding only gives the address its code; INT 24h reaches it through the vector.
        pc_.machine().interrupts.SetVector(0x24, entry);
    }

    Seen seen_;
};

// One kind of call: what it needs before the fault is switched on, and the call itself.
struct CallKind {
    // More than a label: the tests compare it to choose their clean-up and their extra checks, so
    // a renamed row silently loses them. Rows with the same name differ in their fault.
    const char* name;
    Fault fault;
    uint8_t code;  // the critical-error code INT 24h gets
    bool write;    // bit 0 of AH
    // 3 is the data area, used by the read and write rows; 2 is the directory area, used by the
    // others, close included.
    uint8_t area;  // bits 1-2 of AH
    std::function<int(FaultTest&)> setup;  // returns a handle (or 0)
    std::function<Call(FaultTest&, int)> act;
};

// The table is built in a static member so that its lambdas have this class's access to protected
// members of its bases. The language grants that only through a FaultMatrix reference, hence the
// casts.
class FaultMatrix : public FaultTest {
public:
    // Friends of the fixture's helpers for the table below.
    static std::vector<CallKind> Kinds();
};

// The downcasts hold because the tests that walk this table are declared on FaultMatrix; passing a
// plain FaultTest object would be undefined behaviour.
std::vector<CallKind> FaultMatrix::Kinds() {
    auto none = [](FaultTest&) { return 0; };
    // Mode 2 opens for reading and writing, so one setup serves both the read and the write rows.
    auto open_old = [](FaultTest& t) {
        FaultMatrix& m = static_cast<FaultMatrix&>(t);
        return int(m.Open("A:\\OLD.TXT", 2).ax);
    };
    // Writes while the drive still works, which leaves the close with a changed file to finish on
    // disk. The three bytes turn "old data" into "new data", one reason the tests put the file
    // back after each row.
    auto written = [](FaultTest& t) {
        FaultMatrix& m = static_cast<FaultMatrix&>(t);
        int h = m.Open("A:\\OLD.TXT", 2).ax;
        m.Write(uint16_t(h), "new");
        return h;
    };
    // Find next carries on from the search state in the DTA, so the DTA is set first and must stay
    // untouched until the call under test. The root holds several matches, which leaves one to
    // find. The result is 1 or 0, not a handle, and stays below the tests' `handle > 4` check.
    auto find_first = [](FaultTest& t) {
        FaultMatrix& m = static_cast<FaultMatrix&>(t);
        pc::Regs dta;
        dta.AX = 0x1A00;
        dta.DS = m.scratch_;
        dta.DX = 0x7000;
        m.Raise(dta);
        return int(m.Result(m.NameCall(0x4E00, "A:\\*.*")).ok);
    };
    using M = FaultMatrix;
    auto self = [](FaultTest& t) -> M& { return static_cast<M&>(t); };
    return {
        {"open", Fault::NotReady, 2, false, 2, none, [self](FaultTest& t, int) { return self(t).Open("A:\\OLD.TXT"); }},
        {"create", Fault::NotReady, 2, false, 2, none, [self](FaultTest& t, int) { return self(t).Create("A:\\NEW.TXT"); }},
        {"create", Fault::WriteProtect, 0, true, 2, none, [self](FaultTest& t, int) { return self(t).Create("A:\\NEW.TXT"); }},
        {"read", Fault::NotReady, 2, false, 3, open_old,
         [self](FaultTest& t, int h) {
             // Read yields the bytes or nothing, so success is turned into a Call with the byte
             // count in AX, and a failure takes its error from `last_`.
             auto bytes = self(t).Read(uint16_t(h), 3);
             return bytes ? Call{true, uint16_t(bytes->size())} : self(t).last_;
         }},
        {"read", Fault::DataError, 4, false, 3, open_old,
         [self](FaultTest& t, int h) {
             auto bytes = self(t).Read(uint16_t(h), 3);
             return bytes ? Call{true, uint16_t(bytes->size())} : self(t).last_;
         }},
        {"write", Fault::NotReady, 2, true, 3, open_old, [self](FaultTest& t, int h) { return self(t).Write(uint16_t(h), "abc"); }},
        {"write", Fault::WriteProtect, 0, true, 3, open_old,
         [self](FaultTest& t, int h) { return self(t).Write(uint16_t(h), "abc"); }},
        {"close", Fault::NotReady, 2, true, 2, written, [self](FaultTest& t, int h) { return self(t).Close(uint16_t(h)); }},
        {"close", Fault::WriteProtect, 0, true, 2, written, [self](FaultTest& t, int h) { return self(t).Close(uint16_t(h)); }},
        {"delete", Fault::NotReady, 2, true, 2, none, [self](FaultTest& t, int) { return self(t).Delete("A:\\OLD.TXT"); }},
        {"delete", Fault::WriteProtect, 0, true, 2, none, [self](FaultTest& t, int) { return self(t).Delete("A:\\OLD.TXT"); }},
        {"find first", Fault::NotReady, 2, false, 2, none,
         [self](FaultTest& t, int) { return self(t).Result(self(t).NameCall(0x4E00, "A:\\*.*")); }},
        {"find next", Fault::NotReady, 2, false, 2, find_first,
         [self](FaultTest& t, int) {
             pc::Regs r;
             // No name or handle is passed: the search is the one `find_first` left in the DTA.
             r.AX = 0x4F00;
             return self(t).Result(self(t).Raise(r));
         }},
        {"change directory", Fault::NotReady, 2, false, 2, none, [self](FaultTest& t, int) { return self(t).ChangeDir("A:\\SUB"); }},
        {"make directory", Fault::WriteProtect, 0, true, 2, none, [self](FaultTest& t, int) { return self(t).MakeDir("A:\\NEWDIR"); }},
        {"rename", Fault::WriteProtect, 0, true, 2, none,
         [self](FaultTest& t, int) { return self(t).Rename("A:\\OLD.TXT", "A:\\RENAMED.TXT"); }},
        {"set attributes", Fault::WriteProtect, 0, true, 2, none,
         [self](FaultTest& t, int) { return self(t).SetAttributes("A:\\OLD.TXT", 0x20); }},
        {"get attributes", Fault::NotReady, 2, false, 2, none, [self](FaultTest& t, int) { return self(t).GetAttributes("A:\\OLD.TXT"); }},
    };
}

// Used for trace messages only. Whatever is neither of the first two is called a data error, so a
// new Fault value needs its own branch.
const char* FaultName(Fault f) { return f == Fault::NotReady ? "not ready" : f == Fault::WriteProtect ? "write protect" : "data error"; }

TEST_F(FaultMatrix, FailEndsTheCallWithError83AndReportsTheFault) {
    for (const CallKind& kind : Kinds()) {
        SCOPED_TRACE(std::string(kind.name) + " / " + FaultName(kind.fault));
        // Setup comes before the fault is switched on, so its own opens and writes cannot raise a
        // critical error and be counted.
        int handle = kind.setup(*this);
        seen_ = {};
        HookCriticalError(CriticalAnswer::Fail, kind.fault);
        SetFault(kind.fault, true);
        Call c = kind.act(*this, handle);
        SetFault(kind.fault, false);
        EXPECT_FALSE(c.ok);
        // 83 is DOS's "fail on INT 24h", in place of the error the call would otherwise give.
        EXPECT_EQ(c.ax, 83);
        EXPECT_EQ(seen_.calls, 1);
        EXPECT_EQ(seen_.al, 0);  // drive A:
        EXPECT_EQ(seen_.di, kind.code);
        // 38h is bits 3 to 5: Fail, Retry and Ignore are all allowed. A read gives 38h | 3 << 1 =
        // 3Eh, a write 3Fh, an open 3Ch, and a create on a protected diskette 3Dh.
        EXPECT_EQ(seen_.ah, 0x38 | (kind.area << 1) | (kind.write ? 1 : 0));
        // BP:SI is the far address of the failing device's header, so the two registers are
        // checked as a pair.
        EXPECT_EQ(seen_.bp, pc::dos::KernelDataSegment);
        EXPECT_EQ(seen_.si, pc::dos::files_data::DiskDeviceHeader);
        EXPECT_EQ(seen_.error_mode, 1);
        // The flag that was 1 inside the handler must be cleared again after a failed call.
        EXPECT_EQ(pc_.memory().Read8(pc::FarPtr(pc::dos::KernelDataSegment, 0)), 0);
        // Handles 0 to 4 are DOS's standard ones, so this also passes over the 0 and 1 that setups
        // return when they opened nothing.
        if (handle > 4) Close(uint16_t(handle));
        pc_.WriteHostFile('A', "OLD.TXT", "old data");
    }
}

TEST_F(FaultMatrix, RetryRepeatsTheAccessOnceTheFaultIsLifted) {
    for (const CallKind& kind : Kinds()) {
        SCOPED_TRACE(std::string(kind.name) + " / " + FaultName(kind.fault));
        int handle = kind.setup(*this);
        seen_ = {};
        HookCriticalError(CriticalAnswer::Retry, kind.fault);
        SetFault(kind.fault, true);
        Call c = kind.act(*this, handle);
        EXPECT_TRUE(c.ok) << c.ax;
        // One call shows that the repeated access went through without asking again.
        EXPECT_EQ(seen_.calls, 1);
        // A retried close has already released its handle.
        if (handle > 4 && std::string(kind.name) != "close") Close(uint16_t(handle));
        // Here AX is the new file's handle, which has to be closed before NEW.TXT is deleted
        // below.
        if (std::string(kind.name) == "create") Close(c.ax);
        // Undoes whatever the row achieved: the directory change, the new file and directory, the
        // rename. The results go unchecked, since in most rows there is nothing to undo. The
        // rename back comes before the host rewrites OLD.TXT, as DOS does not rename onto an
        // existing name.
        ChangeDir("A:\\");
        Delete("A:\\NEW.TXT");
        RemoveDir("A:\\NEWDIR");
        Rename("A:\\RENAMED.TXT", "A:\\OLD.TXT");
        pc_.WriteHostFile('A', "OLD.TXT", "old data");
    }
}

TEST_F(FaultMatrix, IgnoreGoesOnAsIfTheAccessHadWorked) {
    for (const CallKind& kind : Kinds()) {
        SCOPED_TRACE(std::string(kind.name) + " / " + FaultName(kind.fault));
        int handle = kind.setup(*this);
        HookCriticalError(CriticalAnswer::Ignore, kind.fault);
        SetFault(kind.fault, true);
        Call c = kind.act(*this, handle);
        SetFault(kind.fault, false);
        // Only the error code is ruled out here; `ok` is not checked.
        EXPECT_NE(c.ax, 83);
        std::string name = kind.name;
        if (name == "write" || name == "read") {
            EXPECT_EQ(c.ax, 3);  // a write is reported done, a read reads
        }
        if (name == "write" || name == "delete" || name == "rename" || name == "make directory") {
            // The close rows are left out of this check because their setup has already changed
            // the file.
            EXPECT_EQ(pc_.ReadHostFile('A', "OLD.TXT"), "old data");  // nothing reached the disk
        }
        if (handle > 4 && name != "close") Close(uint16_t(handle));
        pc_.WriteHostFile('A', "OLD.TXT", "old data");
    }
}

TEST_F(FaultMatrix, AbortEndsTheProgramWithExitKindCriticalError) {
    for (const CallKind& kind : Kinds()) {
        SCOPED_TRACE(std::string(kind.name) + " / " + FaultName(kind.fault));
        HookCriticalError(CriticalAnswer::Abort, kind.fault);
        bool after = false;
        // Setup runs inside the program, so the handles it opens belong to that program and go
        // with it when it ends; there is no Close in this loop. The lambda holds references to
        // this row's locals and is replaced before the next Run.
        g_steps = [&]() -> uint8_t {
            int handle = kind.setup(*this);
            SetFault(kind.fault, true);
            kind.act(*this, handle);
            after = true;
            return 5;
        };
        // High byte 2 is the exit kind, critical error; low byte 0 is the exit code. Had the
        // program returned normally, the result would be 5.
        EXPECT_EQ(pc_.Run("C:\\STEPS.COM"), 0x0200);
        // Abort must not come back to the caller: the line after the faulty call is not reached.
        EXPECT_FALSE(after);
        SetFault(kind.fault, false);
        pc_.WriteHostFile('A', "OLD.TXT", "old data");
    }
}

TEST_F(FaultTest, ExecFromADriveWithoutDiskette) {
    HookCriticalError(CriticalAnswer::Fail, Fault::NotReady);
    SetFault(Fault::NotReady, true);
    // Loading fails before the program starts, so `g_steps` need not be set yet.
    EXPECT_FALSE(pc_.Run("A:\\PROG.COM"));
    EXPECT_EQ(pc_.last_error(), pc::dos::DosError::FailOnInt24);
    EXPECT_EQ(seen_.di, 2);
    SetFault(Fault::NotReady, false);
    g_steps = [] { return uint8_t(1); };
    EXPECT_EQ(pc_.Run("A:\\PROG.COM"), 1);
}

TEST_F(FaultTest, DosOwnHandlerWritesItsMessageAndFails) {
    SetFault(Fault::WriteProtect, true);
    Call c = Create("A:\\NEW.TXT");
    EXPECT_EQ(c.ax, 83);
    // "writing" or "reading" follows bit 0 of AH: the create on a protected diskette is a write,
    // the open below a read.
    EXPECT_EQ(pc_.Stdout(), "\r\nWrite protect error writing drive A\r\n");
    SetFault(Fault::WriteProtect, false);
    SetFault(Fault::NotReady, true);
    EXPECT_EQ(Open("A:\\OLD.TXT").ax, 83);
    EXPECT_NE(pc_.Stdout().find("Not ready reading drive A\r\n"), std::string::npos);
}

TEST_F(FaultTest, FaultsOnOtherDrivesAndMissingFilesAreNoCriticalErrors) {
    // The fault named here matters only to a handler that answers Retry; with Fail the hook just
    // records.
    HookCriticalError(CriticalAnswer::Fail, Fault::NotReady);
    SetFault(Fault::NotReady, true);
    EXPECT_TRUE(Create("C:\\FINE.TXT").ok);
    // With the drive ready again the missing file gets the plain error 2, file not found; under
    // the fault the open would fail with 83.
    SetFault(Fault::NotReady, false);
    EXPECT_EQ(Open("A:\\MISSING.TXT").ax, 2);
    EXPECT_EQ(seen_.calls, 0);
}

TEST_F(FaultTest, FullDisketteGivesAShortWriteAndNoCriticalError) {
    pc_.MapDrive('B', {.Floppy = true, .SizeLimit = 1000});
    HookCriticalError(CriticalAnswer::Fail, Fault::NotReady);
    Call c = Create("B:\\BIG.DAT");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(Write(c.ax, std::string(600, 'a')).ax, 600);
    Call second = Write(c.ax, std::string(600, 'b'));
    EXPECT_TRUE(second.ok);
    // 1000 - 600 leaves 400 bytes. The call still succeeds, and the count in AX is the only sign
    // that the rest was not written.
    EXPECT_EQ(second.ax, 400);
    EXPECT_EQ(Write(c.ax, "more").ax, 0);
    Close(c.ax);
    EXPECT_EQ(seen_.calls, 0);
    EXPECT_EQ(pc_.ReadHostFile('B', "BIG.DAT")->size(), 1000u);
    // Overwriting in place still fits.
    c = Open("B:\\BIG.DAT", 2);
    // The write starts at offset 0 and replaces the 1000 bytes the file already has, so it needs
    // no free space.
    EXPECT_EQ(Write(c.ax, std::string(1000, 'c')).ax, 1000);
    Close(c.ax);
    EXPECT_TRUE(Delete("B:\\BIG.DAT").ok);
    c = Create("B:\\AGAIN.DAT");
    // A full 1000 bytes again shows that the delete gave back all the space.
    EXPECT_EQ(Write(c.ax, std::string(1000, 'd')).ax, 1000);
    Close(c.ax);
}

// Another diskette in the drive: DOS starts at its root with a fresh listing, and a file opened
// on the diskette taken out is no file of this one.
TEST_F(FaultTest, ADisketteChangeDropsTheListingTheDirectoryAndTheOldFiles) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ku-diskette-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    std::string second = pattern;
    std::ofstream(second + "/NEW.TXT") << "new";
    HookCriticalError(CriticalAnswer::Fail, Fault::NotReady);
    Call old = Open("A:\\OLD.TXT", 2);
    ASSERT_TRUE(old.ok);
    ASSERT_TRUE(ChangeDir("A:\\SUB").ok);
    // No backslash after the colon: the search runs in A:'s current directory, SUB here and the
    // new diskette's root after the change.
    EXPECT_EQ(FindAll("A:*.*"), std::vector<std::string>{"IN.TXT"});
    pc::dos::Drives& drives = pc_.dos().files().drives();
    ASSERT_TRUE(drives.ChangeMedium('A', second).Ok());
    EXPECT_EQ(FindAll("A:*.*"), std::vector<std::string>{"NEW.TXT"});
    // Before the change the same name would have given A:\SUB\X.
    EXPECT_EQ(std::get<std::string>(Canonical("A:X")), "A:\\X");
    EXPECT_FALSE(Read(old.ax, 3));
    EXPECT_EQ(last_.ax, 83);
    EXPECT_EQ(seen_.di, pc::dos::critical::InvalidDiskChange);
    EXPECT_FALSE(Write(old.ax, "x").ok);
    // One for the read and one for the write: the old handle raises the error on each access, not
    // just the first.
    EXPECT_EQ(seen_.calls, 2);
    EXPECT_TRUE(Close(old.ax).ok);
    EXPECT_EQ(pc_.ReadHostFile('A', "OLD.TXT"), "old data");  // the diskette taken out, untouched
    // A new open reaches the new diskette's file; only a diskette drive changes its medium.
    Call now = Open("A:\\NEW.TXT");
    ASSERT_TRUE(now.ok);
    EXPECT_EQ(Read(now.ax, 3), "new");
    EXPECT_FALSE(drives.ChangeMedium('C', second).Ok());
    std::filesystem::remove_all(second);
}

// The drive's used bytes follow DOS's own changes (a file replaced by a create, one deleted) and
// the files the host adds beside them.
TEST_F(FaultTest, AFullDisketteCountsWhatDosAndTheHostChanged) {
    pc_.MapDrive('B', {.Floppy = true, .SizeLimit = 1000});
    Call c = Create("B:\\ONE.DAT");
    EXPECT_EQ(Write(c.ax, std::string(700, 'a')).ax, 700);
    Close(c.ax);
    c = Create("B:\\ONE.DAT");  // emptied: its 700 bytes are free again
    EXPECT_EQ(Write(c.ax, std::string(200, 'b')).ax, 200);
    Close(c.ax);
    pc_.WriteHostFile('B', "HOST.DAT", std::string(500, 'h'));
    c = Create("B:\\TWO.DAT");
    // ONE.DAT's 200 bytes and the host's 500 leave 300 of the 1000.
    EXPECT_EQ(Write(c.ax, std::string(900, 'c')).ax, 300);
    Close(c.ax);
    EXPECT_TRUE(Delete("B:\\HOST.DAT").ok);
    c = Open("B:\\TWO.DAT", 2);
    // Method 2 with offset 0 goes to the end of the file. From the start, the write would first
    // reuse the file's own 300 bytes and report 800.
    ASSERT_TRUE(Seek(c.ax, 2, 0).ok);
    // With HOST.DAT gone, 200 + 300 bytes are in use, so 500 of the 900 fit.
    EXPECT_EQ(Write(c.ax, std::string(900, 'c')).ax, 500);
    Close(c.ax);
}

}  // namespace
