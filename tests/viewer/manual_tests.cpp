// The manual the package ships, package/KUDIR.HLP: its format, and the pages the help and the
// print command make of it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/viewer/viewer_support.h"

namespace {

using namespace ku::test;

std::string ShippedManual() {
    std::ifstream in(std::string(KU_PACKAGE_DIR) + "/KUDIR.HLP", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(ShippedManual, KeepsTheFormatOfTheHelpFile) {
    const std::string text = ShippedManual();
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 184320u);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

    std::vector<std::string> lines;
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        starts.push_back(at);
        at = end + 2;
    }
    std::vector<std::string> titles;
    bool directory_topic = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_LE(line.size(), 76u) << "line " << i + 1;
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "line " << i + 1 << " has byte " << int(c);
        if (line.empty() || line[0] != '*') continue;
        std::string title = line.substr(1);
        titles.push_back(title);
        // Listed whole: 23 characters for topics 1 to 8, 22 for 9 to 12, no trailing blank.
        EXPECT_LE(title.size(), titles.size() <= 8 ? 23u : 22u) << title;
        EXPECT_NE(title.back(), ' ') << title;
        if (Lower(title).rfind("directory", 0) == 0 && starts[i] < 61440) directory_topic = true;
    }
    EXPECT_LE(titles.size(), 12u);
    EXPECT_TRUE(directory_topic);
    for (const char* word : {"action", "format", "options", "help"}) {
        bool found = false;
        for (const std::string& t : titles) found = found || Lower(t).rfind(word, 0) == 0;
        EXPECT_TRUE(found) << "no topic for " << word;
    }
    // The first "Version", whatever its letter case, carries the programs' version.
    size_t version = Lower(text).find("version");
    ASSERT_NE(version, std::string::npos);
    EXPECT_EQ(text.substr(version + 7, 5), " 1.02");
    size_t overview = text.find("Installation Overview\r\n--");
    ASSERT_NE(overview, std::string::npos);
    EXPECT_LT(overview, 61440u);
    // What the manual must explain.
    for (const char* subject : {"KURES", "Ctrl and both Shift keys", "KuDir.CFG", "KuDir.SAV", "KuCopUs.BAT",
                                "KUINSTAL", "License terms", "marKing", "Program Exclusion List", "700"}) {
        EXPECT_NE(text.find(subject), std::string::npos) << subject;
    }
}

class ShippedManualTest : public ViewerTest {};

class ShippedManualScenario : public BothBuilds<ShippedManualTest> {};

TEST_P(ShippedManualScenario, EachMenuOpensAtItsOwnTopicWithoutAVersionMessage) {
    InstallWith({});
    pc_.WriteHostFile('C', "KUDIR.HLP", ShippedManual());
    pc_.Keys("{F1}{Screen}{Esc}{Alt+A}{F1}{Screen}{Esc}{Esc}{Alt+F}{F1}{Screen}{Esc}{Esc}"
             "{Alt+O}{F1}{Screen}{Esc}{Esc}{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    const char* openings[] = {"Directory list", "Action menu (Alt+A)", "Format menu (Alt+F)", "Options menu (Alt+O)"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Row(Shot(i), 9).substr(2, std::string(openings[i]).size()), openings[i]);
        EXPECT_EQ(Row(Shot(i), 24).substr(1, 10), std::string(10, '\xCD'));
    }
}

TEST_P(ShippedManualScenario, PrintsAsItIsWithAFormFeedAfterEvery56Lines) {
    InstallWith({});
    const std::string text = ShippedManual();
    pc_.WriteHostFile('C', "KUDIR.HLP", text);
    pc_.Keys("{Alt+A}{Alt+M}Y{Esc}Y");
    ASSERT_EQ(RunViewer(), 0);
    std::string expected;
    int lines = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at) + 2;
        expected += text.substr(at, end - at);
        at = end;
        if (++lines % 56 == 0) expected += '\f';
    }
    if (lines % 56 != 0) expected += '\f';
    EXPECT_EQ(pc_.Printer(), expected);
}

INSTANTIATE_TEST_SUITE_P(Builds, ShippedManualScenario, BothBuildValues(), BuildName);

}  // namespace
