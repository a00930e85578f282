// Which files the loader takes for a program of the package: the mark file, and the real DOS
// executable that carries the mark in its MZ header.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/program_registry.h"

namespace {

// An MZ header that says it has `paragraphs` paragraphs, with `extra` after its 28 fixed bytes
// (longer than it says when `extra` does not fit), then `image`.
std::string Mz(uint16_t paragraphs, const std::string& extra, const std::string& image = "\xFA\xF4") {
    std::string header(std::max<size_t>(size_t(paragraphs) * 16, 0x1C + extra.size()), '\0');
    header[0] = 'M';
    header[1] = 'Z';
    header[8] = char(paragraphs & 0xFF);
    header[9] = char(paragraphs >> 8);
    header.replace(0x1C, extra.size(), extra);
    return header + image;
}

struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> name;
};

TEST(ProgramFiles, TheLoaderFindsTheMarkInAMarkFileOrAnMzHeader) {
    const std::string mark = "KUPC PROGRAM KURES\r\n\x1A";
    const Case cases[] = {
        {"mark file", pc::ProgramRegistry::FileContent("kures"), "KURES"},
        {"mark right after the fixed fields", Mz(4, mark), "KURES"},
        {"mark after a relocation table", Mz(4, std::string(8, '\x01') + mark), "KURES"},
        {"no mark", Mz(4, ""), std::nullopt},
        {"mark in the image, not the header", Mz(2, "", mark), std::nullopt},
        {"header longer than the file", Mz(4, mark).substr(0, 48), std::nullopt},
        {"header shorter than the fixed fields", Mz(1, mark), std::nullopt},
        {"truncated fixed fields", std::string("MZ\x04\x00", 4), std::nullopt},
        {"mark not at the start of a plain file", "xx" + mark, std::nullopt},
        {"mark without a name", Mz(4, "KUPC PROGRAM \r\n"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::ProgramRegistry::NameInFile(c.bytes), c.name) << c.what;
}

}  // namespace
