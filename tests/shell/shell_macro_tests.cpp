// DOSKEY's macro table on its own: definitions kept, replaced and deleted, and the expansion of
// a typed line into commands, case by case.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/macros.h"

namespace ku::test {
namespace {

using shell::MacroTable;

std::vector<std::string> Commands(MacroTable& table) {
    std::vector<std::string> out;
    char line[shell::LineRoom];
    while (table.NextCommand(line, sizeof line)) out.push_back(line);
    return out;
}

MacroTable::Change Define(MacroTable& table, const std::string& name, const std::string& text) {
    return table.Define(name.c_str(), name.size(), text.c_str());
}

struct ExpandCase {
    const char* text;
    const char* typed;
    std::vector<std::string> commands;
};

TEST(MacroTable, ExpandsTheCodesOfItsText) {
    const ExpandCase cases[] = {
        {"DIR /W", "m", {"DIR /W"}},
        {"ECHO [$1] [$2] [$9]", "m one two", {"ECHO [one] [two] []"}},
        {"ECHO [$*]", "m  one   two ", {"ECHO [one   two ]"}},
        {"ECHO [$*]", "m", {"ECHO []"}},
        // $1-$9 are the words after the name, split at blanks; $* is the rest as typed.
        {"ECHO $3$2$1", "m a,b c d", {"ECHO dca,b"}},
        {"MD $1$TCD $1", "m NEW", {"MD NEW", "CD NEW"}},
        {"VER$t$tVER", "m", {"VER", "", "VER"}},
        {"ECHO x $G F.TXT $L IN $B SORT $$1", "m", {"ECHO x > F.TXT < IN | SORT $1"}},
        {"ECHO $g$l$b", "m", {"ECHO ><|"}},
        // Any other $ stays as it is, and a $ at the end too.
        {"ECHO $X $0 cost$", "m", {"ECHO $X $0 cost$"}},
        // The typed text is not looked at again: a $ in it is only a character.
        {"ECHO $1", "m $T", {"ECHO $T"}},
    };
    for (const ExpandCase& c : cases) {
        MacroTable table;
        ASSERT_EQ(Define(table, "M", c.text), MacroTable::Change::Done);
        EXPECT_EQ(table.Expand(c.typed), MacroTable::Expansion::Expanded) << c.text;
        EXPECT_EQ(Commands(table), c.commands) << c.text << " / " << c.typed;
    }
}

TEST(MacroTable, OnlyAnExactNameAtTheStartOfTheLineIsAMacro) {
    MacroTable table;
    Define(table, "ls", "DIR");
    for (const char* typed : {"LS", "ls", "Ls /W"}) {
        EXPECT_EQ(table.Expand(typed), MacroTable::Expansion::Expanded) << typed;
        Commands(table);
    }
    for (const char* typed : {" ls", "lsx", "l", "DIR", "", "ls.", "ls\\"})
        EXPECT_EQ(table.Expand(typed), MacroTable::Expansion::NotMacro) << typed;
    EXPECT_TRUE(Commands(table).empty());
}

TEST(MacroTable, DefinitionsAreReplacedDeletedAndListedInOrder) {
    MacroTable table;
    Define(table, "one", "VER");
    Define(table, "Two", "DIR");
    Define(table, "three", "CLS");
    Define(table, "ONE", "VOL");  // replaces: moves to the end
    Define(table, "two", "");     // deletes
    Define(table, "absent", "");  // nothing to delete
    std::vector<std::string> listed;
    size_t at = 0;
    while (const char* entry = table.Next(at)) listed.push_back(entry);
    EXPECT_EQ(listed, (std::vector<std::string>{"THREE=CLS", "ONE=VOL"}));
    EXPECT_EQ(table.Expand("two"), MacroTable::Expansion::NotMacro);
}

TEST(MacroTable, RefusesBadNamesAndWhatDoesNotFitAndKeepsTheOldDefinition) {
    MacroTable table;
    EXPECT_EQ(Define(table, "", "VER"), MacroTable::Change::BadName);
    EXPECT_EQ(Define(table, "a b", "VER"), MacroTable::Change::BadName);
    EXPECT_EQ(Define(table, std::string(MacroTable::NameRoom, 'N'), "VER"), MacroTable::Change::BadName);

    ASSERT_EQ(Define(table, "keep", "VER"), MacroTable::Change::Done);
    std::string big(150, 'x');
    size_t made = 0;
    while (Define(table, "M" + std::to_string(made), big) == MacroTable::Change::Done) ++made;
    EXPECT_EQ(made, (MacroTable::Room - 9) / (big.size() + 4));
    // A longer text for a macro that is there does not fit either, and the old one stays.
    EXPECT_EQ(Define(table, "keep", std::string(200, 'y')), MacroTable::Change::NoRoom);
    ASSERT_EQ(table.Expand("keep"), MacroTable::Expansion::Expanded);
    EXPECT_EQ(Commands(table), std::vector<std::string>{"VER"});
    // Deleting frees the room again.
    EXPECT_EQ(Define(table, "M0", ""), MacroTable::Change::Done);
    EXPECT_EQ(Define(table, "new", big), MacroTable::Change::Done);
}

TEST(MacroTable, ACommandLongerThanALineIsRefusedWhole) {
    MacroTable table;
    Define(table, "m", "ECHO $*$*$TVER");
    std::string typed = "m " + std::string(80, 'a');
    EXPECT_EQ(table.Expand(typed.c_str()), MacroTable::Expansion::TooLong);
    EXPECT_TRUE(Commands(table).empty());
    typed = "m " + std::string(70, 'a');
    EXPECT_EQ(table.Expand(typed.c_str()), MacroTable::Expansion::Expanded);
    EXPECT_EQ(Commands(table), (std::vector<std::string>{"ECHO " + std::string(140, 'a'), "VER"}));
}

}  // namespace
}  // namespace ku::test
