// The diskette image KU102.IMA as a DOS PC reads it: a 1.44 MB FAT12 diskette whose root holds the
// volume label and the ten files of the diskette folder, in the installer's order, each under its
// 8.3 name in upper case with no long-name entry, dated 1 June 1994, 1:02, with the folder's
// bytes. Read here with a FAT12 reader of its own, as DOS reads a diskette.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/distribution.h"

namespace ku::test {
namespace {

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RootEntry {
    std::string Name;  // "KURES.EXE", or the label as its 11 bytes
    uint8_t Attributes = 0;
    uint16_t Time = 0, Date = 0;
    uint16_t Cluster = 0;
    uint32_t Size = 0;
};

class FatImage {
public:
    explicit FatImage(std::string bytes) : bytes_(std::move(bytes)) {}

    uint16_t Word(size_t at) const { return uint16_t(Byte(at) | Byte(at + 1) << 8); }
    uint8_t Byte(size_t at) const { return at < bytes_.size() ? uint8_t(bytes_[at]) : 0; }
    size_t Size() const { return bytes_.size(); }

    size_t SectorBytes() const { return Word(11); }
    size_t FatStart() const { return Word(14) * SectorBytes(); }
    size_t RootStart() const { return FatStart() + Byte(16) * Word(22) * SectorBytes(); }
    size_t DataStart() const { return RootStart() + Word(17) * 32; }
    size_t ClusterBytes() const { return Byte(13) * SectorBytes(); }

    std::vector<RootEntry> Root() const {
        std::vector<RootEntry> entries;
        for (size_t at = RootStart(); at < DataStart() && Byte(at) != 0; at += 32) {
            if (Byte(at) == 0xE5) continue;
            RootEntry e;
            e.Attributes = Byte(at + 11);
            std::string stem = bytes_.substr(at, 8), ext = bytes_.substr(at + 8, 3);
            if (e.Attributes & 0x08) {
                e.Name = stem + ext;
            } else {
                auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
                e.Name = trim(stem) + (trim(ext).empty() ? "" : "." + trim(ext));
            }
            e.Time = Word(at + 22);
            e.Date = Word(at + 24);
            e.Cluster = Word(at + 26);
            e.Size = uint32_t(Word(at + 28)) | uint32_t(Word(at + 30)) << 16;
            entries.push_back(e);
        }
        return entries;
    }

    uint16_t NextCluster(uint16_t cluster) const {
        size_t at = FatStart() + cluster * 3 / 2;
        uint16_t pair = Word(at);
        return cluster & 1 ? uint16_t(pair >> 4) : uint16_t(pair & 0x0FFF);
    }

    // The bytes of a file along its cluster chain; empty when the chain leaves the diskette.
    std::string Content(const RootEntry& e) const {
        std::string out;
        for (uint16_t c = e.Cluster; out.size() < e.Size; c = NextCluster(c)) {
            if (c < 2 || c >= 0xFF0) return std::string();
            size_t at = DataStart() + (c - 2) * ClusterBytes();
            if (at + ClusterBytes() > bytes_.size()) return std::string();
            out += bytes_.substr(at, std::min(ClusterBytes(), e.Size - out.size()));
        }
        return out;
    }

private:
    std::string bytes_;
};

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

TEST(DisketteImage, IsTheDisketteAsA144MbFat12Diskette) {
    FatImage image(ReadHost(KU_DISKETTE_IMAGE));
    ASSERT_EQ(image.Size(), 1474560u);
    // The boot sector's parameters of a 1.44 MB diskette.
    EXPECT_EQ(image.Word(510), 0xAA55);
    EXPECT_EQ(image.SectorBytes(), 512u);
    EXPECT_EQ(image.Byte(13), 1);       // sectors per cluster
    EXPECT_EQ(image.Word(19), 2880);    // sectors
    EXPECT_EQ(image.Byte(21), 0xF0);    // media
    EXPECT_EQ(image.Word(24), 18);      // sectors per track
    EXPECT_EQ(image.Word(26), 2);       // heads
    EXPECT_EQ(image.Word(17), 224);     // root entries

    std::vector<RootEntry> root = image.Root();
    ASSERT_EQ(root.size(), 1 + std::size(ku::host::DisketteFiles));
    EXPECT_EQ(root[0].Name, "KU_1_02    ");
    EXPECT_EQ(root[0].Attributes, 0x08);
    const uint16_t release_date = (1994 - 1980) << 9 | 6 << 5 | 1;
    const uint16_t release_time = 1 << 11 | 2 << 5;
    for (size_t i = 0; i < std::size(ku::host::DisketteFiles); ++i) {
        const std::string name = ku::host::DisketteFiles[i];
        SCOPED_TRACE(name);
        const RootEntry& e = root[i + 1];
        EXPECT_EQ(e.Name, Upper(name));  // no long-name entry (attributes 0Fh) comes before it
        EXPECT_EQ(e.Attributes & 0x1F, 0);
        EXPECT_EQ(e.Date, release_date);
        EXPECT_EQ(e.Time, release_time);
        std::string original = ReadHost(std::string(KU_DOS_DISKETTE_DIR) + "/" + name);
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(e.Size, original.size());
        EXPECT_TRUE(image.Content(e) == original) << "the bytes differ from the diskette folder's";
    }
}

}  // namespace
}  // namespace ku::test
