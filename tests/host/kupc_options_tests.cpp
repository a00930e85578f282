// kupc's command line: every option's good and bad forms.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "host/kupc_options.h"

namespace ku::host {
namespace {

TEST(Options, DrivesWithTheirFlags) {
    // A folder with a comma in its name is taken as it is when it exists; otherwise ",comma"
    // would be a flag nobody knows.
    char pattern[] = "/tmp/kupc-options-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    std::string with_comma = std::string(pattern) + "/with,comma";
    std::filesystem::create_directories(with_comma);
    OptionsResult r = ParseOptions({"--drive", "c=/tmp/c", "--drive=A=/tmp/a,floppy", "--drive",
                                  "D=" + with_comma + ",ro,size=1000"});
    OptionsResult unknown = ParseOptions({"--drive", "D=" + std::string(pattern) + "/without,comma"});
    std::filesystem::remove_all(pattern);
    EXPECT_FALSE(unknown.Ok());
    EXPECT_NE(unknown.Error().find("unknown flag \"comma\""), std::string::npos) << unknown.Error();
    ASSERT_TRUE(r.Ok()) << r.Error();
    ASSERT_EQ(r.Value().Drives.size(), 3u);
    const DriveOption& c = r.Value().Drives[0];
    EXPECT_EQ(c.Letter, 'C');
    EXPECT_EQ(c.HostDir, "/tmp/c");
    EXPECT_FALSE(c.Floppy);
    EXPECT_TRUE(r.Value().Drives[1].Floppy);
    const DriveOption& d = r.Value().Drives[2];
    EXPECT_EQ(d.HostDir, with_comma);
    EXPECT_TRUE(d.ReadOnly);
    EXPECT_EQ(d.SizeLimit, 1000u);
}

TEST(Options, FurtherDiskettesJoinTheirDriveInOrder) {
    // --disk may come before its drive.
    OptionsResult r = ParseOptions({"--disk", "a=/tmp/a2", "--drive", "A=/tmp/a1,floppy,size=5000", "--disk=A=/tmp/a3",
                                    "--drive", "C=/tmp/c"});
    ASSERT_TRUE(r.Ok()) << r.Error();
    EXPECT_EQ(r.Value().Drives[0].Disks, (std::vector<std::string>{"/tmp/a2", "/tmp/a3"}));
    EXPECT_EQ(r.Value().Drives[0].SizeLimit, 5000u);
    EXPECT_TRUE(r.Value().Drives[1].Disks.empty());
}

TEST(Options, LinesKeysClockAndSwitches) {
    OptionsResult r = ParseOptions({"-c", "KURES", "-c", "DIR /W", "--headless", "--keys", "{F1}x", "--date",
                                  "1994-03-15", "--time", "9:05", "--mono", "--dos-version", "3.30",
                                  "--no-autoexec", "--screen-at-exit", "--printer", "out.txt", "--data-dir", "/d",
                                  "--time-limit=30", "--watch", "c:", "--watch", "A", "--watch=C",
                                  "--watch-with", "inotify"});
    ASSERT_TRUE(r.Ok()) << r.Error();
    const KupcOptions& o = r.Value();
    EXPECT_EQ(o.Lines, (std::vector<std::string>{"KURES", "DIR /W"}));
    EXPECT_TRUE(o.Headless && o.Mono && o.NoAutoexec && o.ScreenAtExit);
    EXPECT_EQ(o.Keys, "{F1}x");
    ASSERT_TRUE(o.Date && o.Time);
    EXPECT_EQ(o.Date->Year, 1994);
    EXPECT_EQ(o.Date->Month, 3);
    EXPECT_EQ(o.Date->Day, 15);
    EXPECT_EQ(o.Time->Hour, 9);
    EXPECT_EQ(o.Time->Minute, 5);
    EXPECT_EQ(o.DosMajor, 3);
    EXPECT_EQ(o.DosMinor, 30);
    EXPECT_EQ(o.PrinterFile, "out.txt");
    EXPECT_EQ(o.DataDir, "/d");
    EXPECT_EQ(o.TimeLimitSeconds, 30u);
    EXPECT_EQ(o.Watch, (std::vector<char>{'C', 'A'}));
    EXPECT_EQ(o.WatchWith, "inotify");
}

TEST(Options, BadFormsAreRefusedWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--drive", "C"},
        {"--drive", "C="},
        {"--drive", "1=/tmp"},
        {"--drive", "Z=/tmp"},
        {"--drive", "C=/tmp,size=big"},
        {"--drive", "C=/a", "--drive", "c=/b"},
        {"-c"},
        {"--date", "1994-02-30"},
        {"--date", "1979-12-31"},
        {"--date", "15.03.1994"},
        {"--time", "24:00"},
        {"--time", "10:5"},
        {"--dos-version", "5"},
        {"--dos-version", "1.0"},
        {"--headless=yes"},
        {"--frobnicate"},
        {"--drive", "C=/tmp,flopy"},
        {"--drive", "C=/tmp,frob,ro"},
        {"--drive", "C=/tmp,size=0"},
        {"--time-limit", "0"},
        {"--time-limit", "ten"},
        {"--time-limit", "86401"},
        {"--time-limit"},
        {"--watch"},
        {"--watch", "CD"},
        {"--watch", "1"},
        {"--watch", "Z"},
        {"--watch", "D"},                           // the demo disk has C: and A: only
        {"--drive", "C=/tmp", "--watch", "A"},      // not among the drives given
        {"--watch", "C", "--watch-with", "dnotify"},
        {"--watch-with", "inotify"},                // and nothing watched
        {"--watch-exact"},                          // and nothing watched
        {"--watch", "C", "--watch-with", "inotify", "--watch-exact"},
        {"--disk", "A=/tmp/a2"},                               // no drive A: given
        {"--drive", "C=/tmp/c", "--disk", "C=/tmp/c2"},        // not a diskette drive
        {"--drive", "A=/tmp/a,floppy", "--disk", "A"},
        {"--drive", "A=/tmp/a,floppy", "--disk", "A="},
        {"--drive", "A=/tmp/a,floppy", "--disk", "A=/etc"},    // a system folder
    };
    for (const auto& args : cases) {
        OptionsResult r = ParseOptions(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(r.Ok()) << joined;
        EXPECT_FALSE(r.Error().empty()) << joined;
        EXPECT_EQ(r.Error().find('\n'), std::string::npos) << joined;
    }
}

// DOS programs write into a drive's folder: the host's root and system folders, however the path
// reaches them, are refused unless --allow-system-folder asks for them too.
TEST(Options, SystemFoldersAsDrivesOnlyWhenAskedTwice) {
    char pattern[] = "/tmp/kupc-system-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    std::string scratch = pattern;
    std::filesystem::create_directory_symlink("/etc", scratch + "/etc-link");
    std::filesystem::create_directory(scratch + "/dev");
    const struct {
        std::string Folder;
        bool System;
    } cases[] = {
        {"/", true},
        {"/dev", true},
        {"/dev/", true},
        {"/tmp/../dev", true},
        {"/proc/self", true},
        {"/sys/kernel", true},
        {"/etc", true},
        {"/usr", true},
        {"/var", true},
        {scratch + "/etc-link", true},
        {scratch + "/../../..", true},
        {"/tmp", false},
        {"/var/tmp", false},
        {"/usr/share", false},
        {"/device", false},
        {scratch + "/dev", false},
        {scratch + "/not-yet-made", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        EXPECT_EQ(IsSystemFolder(c.Folder), c.System);
        OptionsResult plain = ParseOptions({"--drive", "C=" + c.Folder});
        EXPECT_EQ(!plain.Ok(), c.System) << plain.Error();
        if (c.System) {
            EXPECT_NE(plain.Error().find("system folder"), std::string::npos) << plain.Error();
            EXPECT_NE(plain.Error().find("--allow-system-folder"), std::string::npos) << plain.Error();
        }
        for (const auto& args : {std::vector<std::string>{"--allow-system-folder", "--drive", "C=" + c.Folder},
                                 std::vector<std::string>{"--drive", "C=" + c.Folder, "--allow-system-folder"}}) {
            OptionsResult allowed = ParseOptions(args);
            ASSERT_TRUE(allowed.Ok()) << allowed.Error();
            EXPECT_EQ(allowed.Value().Drives.at(0).HostDir, c.Folder);
        }
    }
    std::filesystem::remove_all(scratch);
}

TEST(Options, VersionNamesThePackagesRelease) {
    OptionsResult r = ParseOptions({"--version"});
    ASSERT_TRUE(r.Ok()) << r.Error();
    EXPECT_TRUE(r.Value().Version);
    EXPECT_EQ(VersionText(), "kupc 1.02");
    EXPECT_FALSE(ParseOptions({"--version=2"}).Ok());
}

// The usage text whole, as --help prints it: the options' lines are made from the table the
// parser reads, so a change to either shows here.
TEST(Options, UsageTextAsHelpPrintsIt) {
    const char* expected =
        "usage: kupc [options]\n"
        "Runs the simulated PC with DOS and the Ku package. Without --drive it starts on the\n"
        "demo disk (C: and the diskette A: in the data folder).\n"
        "\n"
        "  --drive L=DIR[,floppy][,ro][,size=BYTES]  map drive L to a host folder (repeatable)\n"
        "  --disk L=DIR            a further diskette of the diskette drive L (repeatable, in\n"
        "                          order; the key script's {Disk L N} puts it in)\n"
        "  -c LINE                 a command line run after AUTOEXEC.BAT (repeatable, in order)\n"
        "  --no-autoexec           do not run C:\\AUTOEXEC.BAT\n"
        "  --headless              no terminal; DOS standard output goes to stdout; the PC\n"
        "                          powers off after the last -c line; the exit code is the\n"
        "                          ERRORLEVEL of the last program\n"
        "  --keys SCRIPT           keys for programs: text and {Enter} {F1} {Alt+X} {HotKey}\n"
        "                          {Tick N} {Wait MS} {Screen} ...; {Ctrl+C} and\n"
        "                          {Ctrl+Break} also reach a program that runs on without\n"
        "                          waiting for a key; the diskettes and the printer:\n"
        "                          {Disk A N} {Eject A} {Insert A} {Protect A on|off}\n"
        "                          {Printer on|off|paper-out|busy} (in a terminal too,\n"
        "                          before its own keys)\n"
        "  --screen-at-exit        print the last screen when the PC powers off\n"
        "  --time-limit SECONDS    end the run after this much wall-clock time: the screen,\n"
        "                          a message and exit code 97\n"
        "  --date YYYY-MM-DD       start date of the virtual clock\n"
        "  --time HH:MM            start time of the virtual clock\n"
        "  --mono                  monochrome adapter (mode 7)\n"
        "  --real-mode-package     run the package's real DOS executables (KURES.EXE, KUDIR.EXE,\n"
        "                          KUINSTAL.EXE built for DOS) on the PC's x86 processor\n"
        "  --dos-version N.M       the DOS version programs see (default 5.0)\n"
        "  --printer FILE          where printer output goes (default: PRINTER.TXT next to\n"
        "                          the demo disk's drives, or in the data folder)\n"
        "  --data-dir DIR          the data folder (default $XDG_DATA_HOME/kupc or\n"
        "                          ~/.local/share/kupc)\n"
        "  --watch L               raise the file use of host programs beneath drive L's\n"
        "                          folder in the PC, as DOS calls a resident monitor records\n"
        "                          (repeatable); {Wait MS} in --keys lets time pass for it\n"
        "  --watch-with fanotify|inotify  how (default: fanotify where kupc may use it,\n"
        "                          which names the programs; else inotify, which cannot)\n"
        "  --watch-exact           count every open of a file, however fast they come\n"
        "                          (fanotify; each open on the host then waits for kupc)\n"
        "  --allow-system-folder   let --drive map the host's root or a system folder (/dev,\n"
        "                          /etc, /usr, ...), which kupc otherwise refuses\n"
        "  --version               print kupc's version and exit\n"
        "\n"
        "Exit codes: the ERRORLEVEL of the last program; 2 a bad option or a drive that\n"
        "cannot be set up; 97 the time limit is over; 98 the PC stopped on a fault; 99 a\n"
        "program waits for a key and the key script is spent; 128+N signal N stopped kupc.\n"
        "\n"
        "In the terminal: F12 is the hot key Ctrl+Left Shift+Right Shift; F11 opens the panel of\n"
        "the diskettes and the printer (swap, take out, put back, write-protect; printer on, off,\n"
        "out of paper); Ctrl+\\ is Ctrl+Break; Ctrl+] powers the PC off (so does EXIT at the\n"
        "first prompt).\n";
    EXPECT_EQ(std::string(UsageText()), expected);
}

}  // namespace
}  // namespace ku::host
