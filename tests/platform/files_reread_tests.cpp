// A file read again and again is kept open by the host file system once DOS closes it, and opened
// again by its descriptor while nothing on the way to it changes. Whatever the host does to the
// file or to a folder on the way between two reads, the next read gives what a fresh open gives:
// the same drive mapped anew, which has kept nothing.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/platform/files_fixture.h"

namespace ku::test {
namespace {

namespace fs = std::filesystem;

size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

void WriteFile(const fs::path& path, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(path, std::ios::binary | std::ios::out | mode) << text;
}

class RereadTest : public FilesTest {
protected:
    std::string ReadAll(char drive, const std::string& path) {
        Call c = Open(std::string(1, drive) + ":" + path);
        if (!c.ok) return "(error " + std::to_string(c.ax) + ")";
        auto bytes = Read(c.ax, 100);
        Close(c.ax);
        return bytes.value_or("?");
    }
};

TEST_F(RereadTest, WhatTheHostChangesBetweenTwoReadsIsReadAsAFreshOpenReadsIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& file)> change;
        // What the read gives when it is not what a fresh drive gives: a name DOS knows whose host
        // file now leads out of the drive is refused, where a fresh listing leaves the link out.
        const char* known_name_reads = nullptr;
    };
    const fs::path outside = pc_.HostFolder('C') + "/OUTSIDE.TXT";
    WriteFile(outside, "outside");
    const Case cases[] = {
        {"rewritten in place", [](const fs::path&, const fs::path& file) { WriteFile(file, "new"); }},
        {"appended to", [](const fs::path&, const fs::path& file) { WriteFile(file, "er", std::ios::app); }},
        {"replaced by a rename",
         [](const fs::path&, const fs::path& file) {
             WriteFile(file.string() + ".tmp", "renamed");
             fs::rename(file.string() + ".tmp", file);
         }},
        {"removed", [](const fs::path&, const fs::path& file) { fs::remove(file); }},
        {"replaced by a folder",
         [](const fs::path&, const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"replaced by a link out of the drive",
         [&](const fs::path&, const fs::path& file) {
             fs::remove(file);
             fs::create_symlink(outside, file);
         },
         "(error 5)"},
        {"its folders moved away and others put in their place",
         [](const fs::path& folder, const fs::path& file) {
             fs::path first = folder / fs::relative(file, folder).begin()->string();
             fs::rename(first, folder / "MOVED");
             fs::create_directories(file.parent_path());
             WriteFile(file, "other");
         }},
    };
    const char* paths[] = {"F.TXT", "DIR/SUB/F.TXT"};
    // Each case on a drive of its own, for the file at the root and for one two folders down.
    struct Place {
        char drive;
        std::string folder;
        std::string path;
    };
    std::vector<Place> places;
    char drive = 'D';
    for (size_t i = 0; i < std::size(cases); ++i)
        for (const char* path : paths) {
            std::string folder = pc_.MapDrive(drive);
            pc_.WriteHostFile(drive, path, "old");
            places.push_back(Place{drive++, folder, path});
        }
    // Only a file and folders that have not changed for a moment are kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    auto& drives = pc_.dos().files().drives();
    for (size_t i = 0; i < places.size(); ++i) {
        const Case& c = cases[i / std::size(paths)];
        const Place& p = places[i];
        std::string dos_path = "\\" + p.path;
        std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
        size_t before = OpenDescriptors();
        for (int round = 0; round < 3; ++round) ASSERT_EQ(ReadAll(p.drive, dos_path), "old") << c.what << " " << p.path;
        EXPECT_GT(OpenDescriptors(), before) << c.what << " " << p.path << ": the file is kept";
        c.change(p.folder, fs::path(p.folder) / p.path);
        std::string read = ReadAll(p.drive, dos_path);
        drives.Unmap(p.drive);
        ASSERT_TRUE(drives.Map(p.drive, p.folder).Ok());
        EXPECT_EQ(read, c.known_name_reads ? c.known_name_reads : ReadAll(p.drive, dos_path)) << c.what << " " << p.path;
        EXPECT_NE(read, "old") << c.what << " " << p.path;
        EXPECT_NE(read, "outside") << c.what << " " << p.path;
    }
}

}  // namespace
}  // namespace ku::test
