// DOS names: the 8.3 form, aliases of host names, canonical names (60h), current directories
// (3Bh/47h) and the attribute rules of find first / find next.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/dos_names.h"
#include "tests/platform/files_fixture.h"

namespace {

using ku::test::Call;
using ku::test::FilesTest;
namespace names = pc::dos::names;

TEST(DosNames, ComponentsAreUpperCaseAndCutTo83) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT"},  {"longfilename.text", "LONGFILE.TEX"}, {"a", "A"},
        {"*.c", "????????.C"},         {"f?o.*", "F?O.???"},                  {"a.b.c", std::nullopt},
        {".txt", std::nullopt},        {"a+b", std::nullopt},                 {"has space", std::nullopt},
        {"..", ".."},                  {"", std::nullopt},                    {"name.", "NAME"},
    };
    for (const Case& c : cases) EXPECT_EQ(names::NormalizeComponent(c.in, pc::dos::Wildcards::Allow), c.out) << c.in;
    EXPECT_EQ(names::NormalizeComponent("*.c", pc::dos::Wildcards::Refuse), std::nullopt);
}

TEST(DosNames, ShortFormsAndAliases) {
    struct Case {
        const char* host;
        std::optional<std::string> short_form;
        std::string alias1;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT", "README~1.TXT"},
        {"Long File Name.html", std::nullopt, "LONGFI~1.HTM"},
        {"archive.tar.gz", std::nullopt, "ARCHIV~1.GZ"},
        {".profile", std::nullopt, "PROFIL~1"},
        {"a+b.c", std::nullopt, "A_B~1.C"},
        {"caf\xC3\xA9.txt", "CAF\x90.TXT", "CAF\x90~1.TXT"},           // in code page 437, upper case
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", std::nullopt, "__~1.TXT"},  // not in it: one '_' a character
        {"bad\xFF.txt", std::nullopt, "BAD_~1.TXT"},                  // not UTF-8
        {"name.", std::nullopt, "NAME~1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names::ShortForm(c.host), c.short_form) << c.host;
        EXPECT_EQ(names::Alias(c.host, 1), c.alias1) << c.host;
    }
    EXPECT_EQ(names::Alias("Long File Name.html", 12), "LONGF~12.HTM");
}

TEST(DosNames, DevicesWhateverTheExtension) {
    EXPECT_EQ(names::Device("nul"), pc::dos::DeviceKind::Nul);
    EXPECT_EQ(names::Device("CON.TXT"), pc::dos::DeviceKind::Con);
    EXPECT_EQ(names::Device("LPT1"), pc::dos::DeviceKind::Prn);
    EXPECT_EQ(names::Device("CONFIG.SYS"), pc::dos::DeviceKind::None);
}

TEST_F(FilesTest, CanonicalNamesOfExistingAndMissingFiles) {
    pc_.WriteHostFile('C', "DOS/EDIT.COM", "x");
    pc_.MapDrive('A', {.Floppy = true});
    ASSERT_TRUE(ChangeDir("\\DOS").ok);
    struct Case {
        const char* in;
        std::variant<std::string, uint16_t> out;
    };
    const Case cases[] = {
        {"edit.com", std::string("C:\\DOS\\EDIT.COM")},
        {"c:\\dos\\..\\autoexec.bat", std::string("C:\\AUTOEXEC.BAT")},
        {"C:/dos/./edit.com", std::string("C:\\DOS\\EDIT.COM")},
        {"..\\x.com", std::string("C:\\X.COM")},
        {"C:FILE", std::string("C:\\DOS\\FILE")},
        {"a:file.txt", std::string("A:\\FILE.TXT")},
        {"\\nowhere\\deeper\\x.y", std::string("C:\\NOWHERE\\DEEPER\\X.Y")},
        {"longfilename.text", std::string("C:\\DOS\\LONGFILE.TEX")},
        {"*.*", std::string("C:\\DOS\\????????.???")},
        {"C:\\", std::string("C:\\")},
        {"C:\\DOS\\", std::string("C:\\DOS")},
        {"q:\\x", uint16_t(3)},          // no such drive
        {"C:\\..\\x", uint16_t(3)},      // above the root
        {"C:\\a\\\\b", uint16_t(3)},     // empty component
        {"C:\\bad|name", uint16_t(3)},
        {"C:\\*\\x", uint16_t(3)},       // wildcards only in the last component
    };
    for (const Case& c : cases) EXPECT_EQ(Canonical(c.in), c.out) << c.in;
}

TEST_F(FilesTest, CurrentDirectoryPerDriveAnd47hFormat) {
    pc_.WriteHostFile('C', "DOS/UTIL/x", "");
    ASSERT_TRUE(ChangeDir("c:/dos/util").ok);
    pc::Regs r;
    r.AX = 0x4700;
    r.DX = 0;
    pc::FarPtr out = Text("", 2);
    r.DS = out.Segment;
    r.SI = out.Offset;
    r = Raise(r);
    ASSERT_FALSE(r.CF());
    EXPECT_EQ(pc_.memory().ReadString(out), "DOS\\UTIL");  // no drive, no leading backslash
    EXPECT_EQ(ChangeDir("\\NOPE").ax, 3);
    ASSERT_TRUE(ChangeDir("..").ok);
    r.AX = 0x4700;
    r.DX = 3;  // C:
    r = Raise(r);
    EXPECT_EQ(pc_.memory().ReadString(out), "DOS");
    r.AX = 0x4700;
    r.DX = 9;  // I: is not mapped
    r = Raise(r);
    EXPECT_TRUE(r.CF());
    EXPECT_EQ(r.AX, 15);
    ASSERT_TRUE(ChangeDir("\\").ok);
    r.AX = 0x4700;
    r.DX = 0;
    r = Raise(r);
    EXPECT_EQ(pc_.memory().ReadString(out), "");
}

// What a resident program reads without calling DOS: the swappable data area (5D06h) with the
// current drive, PSP and date, and the current-directory table of the list of lists (52h).
TEST_F(FilesTest, ListOfListsAndSwappableDataAreaFollowDos) {
    pc_.WriteHostFile('C', "DOS/UTIL/x", "");
    pc_.MapDrive('A', {.Floppy = true});
    pc::Regs r;
    r.AX = 0x5D06;
    r = Raise(r);
    ASSERT_FALSE(r.CF());
    pc::FarPtr sda(r.DS, r.SI);
    EXPECT_GE(r.CX, 0x37);  // the date lies in the part swapped while DOS is busy
    r.AX = 0x3400;
    r = Raise(r);
    EXPECT_EQ(pc::FarPtr(r.ES, r.BX), sda + 1);  // InDOS is its second byte
    r.AX = 0x5200;
    r = Raise(r);
    pc::FarPtr cds_table = pc_.memory().ReadFar(pc::FarPtr(r.ES, uint16_t(r.BX + 0x16)));
    EXPECT_EQ(pc_.memory().Read8(pc::FarPtr(r.ES, uint16_t(r.BX + 0x21))), 26);
    auto cds = [&](int drive) { return cds_table + uint16_t(drive * 0x58); };

    ASSERT_TRUE(ChangeDir("\\dos\\util").ok);
    EXPECT_EQ(pc_.memory().ReadString(cds(2), 67), "C:\\DOS\\UTIL");
    EXPECT_EQ(pc_.memory().Read16(cds(2) + 0x43), 0x4000);
    EXPECT_EQ(pc_.memory().Read16(cds(2) + 0x4F), 2);
    EXPECT_EQ(pc_.memory().ReadString(cds(0), 67), "A:\\");
    EXPECT_EQ(pc_.memory().Read16(cds(1) + 0x43), 0);  // B: is no drive
    EXPECT_EQ(pc_.memory().Read8(sda + 0x16), 2);
    r.AX = 0x0E00;
    r.DX = 0;  // A:
    Raise(r);
    EXPECT_EQ(pc_.memory().Read8(sda + 0x16), 0);
    r.AX = 0x6200;
    r = Raise(r);
    EXPECT_EQ(pc_.memory().Read16(sda + 0x10), r.BX);
    EXPECT_EQ(pc_.memory().Read8(sda + 0x30), 15);  // 1994-03-15, a Tuesday
    EXPECT_EQ(pc_.memory().Read8(sda + 0x31), 3);
    EXPECT_EQ(pc_.memory().Read16(sda + 0x32), 14);
    EXPECT_EQ(pc_.memory().Read16(sda + 0x34), 5187);
    EXPECT_EQ(pc_.memory().Read8(sda + 0x36), 2);
    r.AX = 0x2B00;
    r.CX = 1995;
    r.DX = (1 << 8) | 2;
    Raise(r);
    EXPECT_EQ(pc_.memory().Read8(sda + 0x30), 2);
    EXPECT_EQ(pc_.memory().Read8(sda + 0x31), 1);
}

TEST_F(FilesTest, DefaultDrive) {
    pc_.MapDrive('A', {.Floppy = true});
    pc::Regs r;
    r.AX = 0x1900;
    EXPECT_EQ(Raise(r).AL(), 2);
    r.AX = 0x0E00;
    r.DX = 0;
    EXPECT_EQ(Raise(r).AL(), 26);  // the number of drive letters
    r.AX = 0x1900;
    EXPECT_EQ(Raise(r).AL(), 0);
    r.AX = 0x0E00;
    r.DX = 20;  // not mapped: the default stays
    Raise(r);
    r.AX = 0x1900;
    EXPECT_EQ(Raise(r).AL(), 0);
}

TEST_F(FilesTest, HostNamesAppearAs83NamesAndStableAliases) {
    pc_.WriteHostFile('C', "readme.txt", "r");
    pc_.WriteHostFile('C', "Long File Name.html", "1");
    pc_.WriteHostFile('C', "Long File Nest.html", "2");
    pc_.WriteHostFile('C', "LONGFI~1.HTM", "real");  // a host file that already has the alias's name
    auto found = FindAll("*.*");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"LONGFI~1.HTM", "LONGFI~2.HTM", "LONGFI~3.HTM", "README.TXT"}));
    // Each alias opens its own file, in every call.
    auto read_all = [&](const std::string& name) {
        Call c = Open(name);
        EXPECT_TRUE(c.ok) << name;
        auto bytes = Read(c.ax, 100);
        Close(c.ax);
        return bytes.value_or("?");
    };
    EXPECT_EQ(read_all("longfi~1.htm"), "real");
    EXPECT_EQ(read_all("C:\\LONGFI~2.HTM"), "1");
    EXPECT_EQ(read_all("LONGFI~3.HTM"), "2");
    EXPECT_EQ(read_all("README.TXT"), "r");
    // Stable: a new long name that shortens alike takes the next number; the others keep theirs.
    pc_.WriteHostFile('C', "Long File Aaaa.html", "3");
    EXPECT_EQ(FindAll("LONGFI~4.HTM"), std::vector<std::string>{"LONGFI~4.HTM"});
    EXPECT_EQ(read_all("LONGFI~4.HTM"), "3");
    EXPECT_EQ(read_all("LONGFI~2.HTM"), "1");
    // Renamed through the alias, it gets its DOS name on the host.
    ASSERT_TRUE(Rename("LONGFI~2.HTM", "SHORT.HTM").ok);
    EXPECT_EQ(pc_.ReadHostFile('C', "SHORT.HTM"), "1");
}

// DOS names are code page 437 bytes, host names UTF-8: each side sees the other's name in its
// own spelling, and a host name whose characters code page 437 has is no alias.
TEST_F(FilesTest, NamesInCodePage437AreUtf8OnTheHost) {
    pc_.WriteHostFile('C', "caf\xC3\xA9.txt", "coffee");        // café.txt
    pc_.WriteHostFile('C', "\xE6\x97\xA5\xE6\x9C\xAC.txt", "x");  // not in code page 437
    Call made = Create("R\x90SUM\x90.TXT");  // RÉSUMÉ.TXT
    ASSERT_TRUE(made.ok);
    Close(made.ax);
    EXPECT_TRUE(pc_.ReadHostFile('C', "R\xC3\x89SUM\xC3\x89.TXT"));
    EXPECT_TRUE(Open("r\x82sum\x82.txt").ok);  // lower case é finds it: DOS upper-cases it
    ASSERT_TRUE(MakeDir("\x8E" "RGER").ok);     // ÄRGER
    EXPECT_TRUE(std::filesystem::is_directory(pc_.HostFolder('C') + "/\xC3\x84RGER"));
    ASSERT_TRUE(Rename("CAF\x90.TXT", "\x87" "A.TXT").ok);  // to ÇA.TXT
    EXPECT_EQ(pc_.ReadHostFile('C', "\xC3\x87" "A.TXT"), "coffee");
    auto found = FindAll("*.*", 0x10);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"R\x90SUM\x90.TXT", "__~1.TXT", "\x80" "A.TXT", "\x8E" "RGER"}));
}

// DOS's limits on names: a path longer than its 128-byte buffer and a current directory of more
// than 63 characters are refused whole.
TEST_F(FilesTest, PathsPastDosLimitsAreRefused) {
    std::string deep;
    for (char c = 'A'; c < 'A' + 7; ++c) {  // seven levels of 8 characters: 63 with backslashes
        deep += "\\" + std::string(8, c);
        ASSERT_TRUE(MakeDir(deep).ok) << deep;
    }
    ASSERT_TRUE(MakeDir(deep + "\\H").ok);
    ASSERT_TRUE(ChangeDir(deep).ok);
    EXPECT_EQ(ChangeDir(deep + "\\H").ax, 3);
    pc::Regs r;
    r.AX = 0x4700;
    r.DX = 0;
    pc::FarPtr out = Text("", 2);
    r.DS = out.Segment;
    r.SI = out.Offset;
    r = Raise(r);
    EXPECT_EQ(pc_.memory().ReadString(out, 200), deep.substr(1));
    // 130 characters that would shorten to a short name are still too long.
    std::string detour = "C:\\";
    while (detour.size() < 130) detour += "X\\..\\";
    EXPECT_EQ(Create(detour + "F.TXT").ax, 3);
    EXPECT_FALSE(pc_.ReadHostFile('C', "F.TXT"));
    EXPECT_EQ(Canonical(detour + "F.TXT"), (std::variant<std::string, uint16_t>(uint16_t(3))));
}

TEST_F(FilesTest, FindFirstMasksAndPatterns) {
    pc_.WriteHostFile('C', "PLAIN.TXT", "12345");
    pc_.WriteHostFile('C', "RO.TXT", "");
    pc_.WriteHostFile('C', "HIDDEN.TXT", "");
    pc_.WriteHostFile('C', "SYSTEM.SYS", "");
    pc_.WriteHostFile('C', "README", "");
    pc_.WriteHostFile('C', "SUB/INNER.TXT", "");
    ASSERT_TRUE(SetAttributes("RO.TXT", 0x01).ok);
    ASSERT_TRUE(SetAttributes("HIDDEN.TXT", 0x02).ok);
    ASSERT_TRUE(SetAttributes("SYSTEM.SYS", 0x04).ok);
    auto sorted = [&](const std::string& pattern, uint16_t mask) {
        auto v = FindAll(pattern, mask);
        std::sort(v.begin(), v.end());
        return v;
    };
    using V = std::vector<std::string>;
    struct Case {
        const char* pattern;
        uint16_t mask;
        V found;
    };
    const Case cases[] = {
        {"*.*", 0x00, V{"PLAIN.TXT", "README", "RO.TXT"}},
        {"*.*", 0x02, V{"HIDDEN.TXT", "PLAIN.TXT", "README", "RO.TXT"}},
        {"*.*", 0x16, V{"HIDDEN.TXT", "PLAIN.TXT", "README", "RO.TXT", "SUB", "SYSTEM.SYS"}},
        {"*.TXT", 0x00, V{"PLAIN.TXT", "RO.TXT"}},
        {"*", 0x00, V{"README"}},             // "*" has an empty extension
        {"?????.*", 0x00, V{"PLAIN.TXT", "RO.TXT"}},  // ? matches the blanks of shorter names
        {"readme", 0x00, V{"README"}},
        {"*.XYZ", 0x00, V{}},
        {"SUB\\*.*", 0x10, V{".", "..", "INNER.TXT"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sorted(c.pattern, c.mask), c.found) << c.pattern << " mask " << c.mask;
        EXPECT_EQ(last_.ax, 18) << c.pattern;  // DOS's "no more files" ends every search
    }
    FindAll("NOWHERE\\*.*");
    EXPECT_EQ(last_.ax, 3);
}

TEST_F(FilesTest, FindRecordHoldsAttributeSizeDateAndName) {
    pc_.WriteHostFile('C', "PLAIN.TXT", "12345");
    Call c = Open("PLAIN.TXT", 2);
    ASSERT_TRUE(c.ok);
    pc::Regs r;
    r.AX = 0x5701;
    r.BX = c.ax;
    r.CX = (13 << 11) | (45 << 5) | 10;         // 13:45:20
    r.DX = ((1994 - 1980) << 9) | (3 << 5) | 15;  // 1994-03-15
    ASSERT_FALSE(Raise(r).CF());
    ASSERT_TRUE(Close(c.ax).ok);
    ASSERT_EQ(FindAll("plain.txt"), std::vector<std::string>{"PLAIN.TXT"});
    auto record = pc_.memory().ReadStruct<pc::FindRecord>(pc::FarPtr(scratch_, 0x7000));
    EXPECT_EQ(record.Attribute, 0x20);
    EXPECT_EQ(uint32_t(record.Size), 5u);
    EXPECT_EQ(uint16_t(record.Time), r.CX);
    EXPECT_EQ(uint16_t(record.Date), r.DX);
    EXPECT_EQ(record.Drive, 3);
}

TEST_F(FilesTest, SearchGoesOnWhileFilesAreDeleted) {
    for (const char* n : {"A.DAT", "B.DAT", "C.DAT", "D.DAT"}) pc_.WriteHostFile('C', n, n);
    pc::Regs dta;
    dta.AX = 0x1A00;
    dta.DS = scratch_;
    dta.DX = 0x7000;
    Raise(dta);
    std::vector<std::string> seen;
    pc::Regs r = NameCall(0x4E00, "*.DAT");
    while (!r.CF()) {
        std::string name = pc_.memory().ReadStruct<pc::FindRecord>(pc::FarPtr(scratch_, 0x7000)).Name;
        seen.push_back(name);
        EXPECT_TRUE(Delete(name).ok) << name;
        pc::Regs next;
        next.AX = 0x4F00;
        r = Raise(next);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(FindAll("*.*").size(), 0u);
}

TEST_F(FilesTest, VolumeLabelOnlyWhenAsked) {
    pc_.MapDrive('A', {.Floppy = true, .Label = "KUDISK"});
    pc_.WriteHostFile('A', "F.TXT", "");
    EXPECT_EQ(FindAll("A:\\*.*", 0x08), std::vector<std::string>{"KUDISK"});
    EXPECT_EQ(FindAll("A:\\*.*", 0x00), std::vector<std::string>{"F.TXT"});
}

}  // namespace

namespace ku::test {
namespace {

// 69h 00h: the media ID record. The serial number belongs to the drive: the same folder gives
// the same number in another run, another drive another number.
TEST_F(FilesTest, MediaIdGivesEachDriveASerialNumberOfItsOwn) {
    auto media = [&](TestPc& pc, uint8_t drive, pc::FarPtr at) {
        pc::Regs r;
        r.AX = 0x6900;
        r.BX = drive;
        r.DS = at.Segment;
        r.DX = at.Offset;
        pc.machine().Raise(0x21, r);
        return r;
    };
    pc::FarPtr record(scratch_, 0);
    pc::Regs c = media(pc_, 3, record);
    ASSERT_FALSE(c.CF());
    EXPECT_EQ(pc_.memory().Read16(record), 0);
    uint32_t serial = pc_.memory().Read32(record + 2);
    EXPECT_EQ(pc_.memory().ReadString(record + 17, 8), "FAT16   ");
    pc_.MapDrive('A', TestDrive{.Floppy = true, .SizeLimit = 1457664});
    ASSERT_FALSE(media(pc_, 1, record).CF());
    EXPECT_NE(pc_.memory().Read32(record + 2), serial);
    EXPECT_EQ(pc_.memory().ReadString(record + 6, 11), "NO NAME    ");
    EXPECT_EQ(pc_.memory().ReadString(record + 17, 8), "FAT12   ");
    pc::Regs bad = media(pc_, 17, record);
    EXPECT_TRUE(bad.CF());
    EXPECT_EQ(bad.AX, 15);

    // The same folder mapped as C: in another PC: the same number.
    TestPc other;
    std::string folder = pc_.HostFolder('C');
    ASSERT_TRUE(other.dos().files().drives().Map('C', folder, {}).Ok());
    pc::FarPtr low(0x0050, 0);
    ASSERT_FALSE(media(other, 3, low).CF());
    EXPECT_EQ(other.memory().Read32(low + 2), serial);
}

}  // namespace
}  // namespace ku::test
