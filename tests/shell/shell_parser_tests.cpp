// The command interpreter's pure pieces: taking lines apart, batch expansion, names and paths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/line_parser.h"
#include "shell/paths.h"

namespace ku::shell {
namespace {

struct RedirectCase {
    const char* Line;
    const char* Rest;
    const char* Input;
    const char* Output;
    bool Append;
};

TEST(LineParser, TakesRedirectionsOutOfTheLine) {
    const RedirectCase cases[] = {
        {"dir > list.txt", "dir ", "", "list.txt", false},
        {"dir>list.txt /w", "dir /w", "", "list.txt", false},
        {"echo hi >> log.txt", "echo hi ", "", "log.txt", true},
        {"sort < in.txt > out.txt", "sort  ", "in.txt", "out.txt", false},
        {"type a.txt", "type a.txt", "", "", false},
        {"find \"<a>|b\" > x", "find \"<a>|b\" ", "", "x", false},  // quoted text stays
    };
    for (const RedirectCase& c : cases) {
        char line[LineRoom];
        std::snprintf(line, sizeof line, "%s", c.Line);
        Redirections r;
        ASSERT_EQ(ExtractRedirections(line, r), ParseStatus::Ok) << c.Line;
        EXPECT_STREQ(line, c.Rest) << c.Line;
        EXPECT_STREQ(r.Input, c.Input) << c.Line;
        EXPECT_STREQ(r.Output, c.Output) << c.Line;
        EXPECT_EQ(r.Append, c.Append) << c.Line;
    }
}

TEST(LineParser, RedirectionWithoutANameOrAPipeIsASyntaxError) {
    for (const char* text : {"dir >", "dir > ", "type a | more", "sort <"}) {
        char line[LineRoom];
        std::snprintf(line, sizeof line, "%s", text);
        Redirections r;
        EXPECT_EQ(ExtractRedirections(line, r), ParseStatus::SyntaxError) << text;
    }
}

TEST(LineParser, PipesSplitOutsideQuotes) {
    struct Case {
        const char* Line;
        std::vector<std::string> Commands;  // empty: refused
    } cases[] = {
        {"type a | sort | more", {"type a ", " sort ", " more"}},
        {"find \"a|b\" x", {"find \"a|b\" x"}},
        {"dir | ", {}},
        {"| sort", {}},
        {"a|b|c|d|e|f|g|h|i", {}},  // more than the 8 commands a pipe may have
    };
    for (const Case& c : cases) {
        char line[LineRoom];
        std::snprintf(line, sizeof line, "%s", c.Line);
        char* commands[8];
        size_t count = 0;
        bool ok = SplitPipe(line, commands, 8, count);
        EXPECT_EQ(ok, !c.Commands.empty()) << c.Line;
        if (!ok) continue;
        EXPECT_EQ(std::vector<std::string>(commands, commands + count), c.Commands) << c.Line;
    }
}

TEST(LineParser, CommandWordEndsWhereDosEndsIt) {
    struct Case {
        const char* Line;
        const char* Word;
        const char* Tail;
    } cases[] = {
        {"  dir/w", "dir", "/w"},
        {"copy a b", "copy", " a b"},
        {"C:\\KU\\KURES /n", "C:\\KU\\KURES", " /n"},
        {"set=x", "set", "=x"},
        {"cd..", "cd..", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char word[64];
        const char* tail = nullptr;
        SplitCommand(c.Line, word, sizeof word, &tail);
        EXPECT_STREQ(word, c.Word) << c.Line;
        EXPECT_STREQ(tail, c.Tail) << c.Line;
    }
}

TEST(LineParser, ArgumentsSplitAtGapsAndSwitches) {
    Arguments args;
    SplitArguments(" *.TXT/W,a;b=c  /P", args);
    ASSERT_EQ(args.Count, 6u);
    const char* expected[] = {"*.TXT", "/W", "a", "b", "c", "/P"};
    for (size_t i = 0; i < args.Count; ++i) EXPECT_STREQ(args.Items[i], expected[i]) << i;
}

bool Lookup(void*, const char* name, char* out, size_t room) {
    if (std::string(name) != "WHERE") return false;
    std::snprintf(out, room, "C:\\KU");
    return true;
}

TEST(LineParser, BatchExpansion) {
    const char* params[10] = {"TEST", "one", "two", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    struct Case {
        const char* Line;
        const char* Expanded;
    } cases[] = {
        {"echo %1 %2 %3", "echo one two "},
        {"echo %0", "echo TEST"},
        {"echo 100%%", "echo 100%"},
        {"dir %where%\\*.*", "dir C:\\KU\\*.*"},
        {"echo %NOPE%.", "echo ."},
        {"echo 50% off", "echo 50 off"},
    };
    for (const Case& c : cases) {
        char out[LineRoom];
        ExpandBatchLine(c.Line, params, &Lookup, nullptr, out, sizeof out);
        EXPECT_STREQ(out, c.Expanded) << c.Line;
    }
}

TEST(Paths, NormalizeResolvesDotsAgainstTheCurrentDirectory) {
    struct Case {
        uint8_t Drive;
        const char* Cwd;
        const char* Spec;
        const char* Full;
    } cases[] = {
        {2, "", "", "C:\\"},
        {2, "", ".", "C:\\"},
        {2, "DOS", "EDIT.COM", "C:\\DOS\\EDIT.COM"},
        {2, "DOS", "..\\KU\\kures.exe", "C:\\KU\\KURES.EXE"},
        {2, "A\\B", "..\\..\\..\\X", "C:\\X"},
        {2, "DOS", "\\WORK\\.\\OLD", "C:\\WORK\\OLD"},
        {2, "", "a:", "A:\\"},
        {2, "SUB", "A:FILE.TXT", "A:\\SUB\\FILE.TXT"},
        {2, "DOS", "*.*", "C:\\DOS\\*.*"},
    };
    for (const Case& c : cases) {
        char out[PathRoom];
        ASSERT_TRUE(NormalizePath(c.Drive, c.Cwd, c.Spec, out, sizeof out)) << c.Spec;
        EXPECT_STREQ(out, c.Full) << c.Spec << " from " << c.Cwd;
    }
}

TEST(Paths, WildcardsMatchInFcbForm) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Match;
    } cases[] = {
        {"*.*", "AUTOEXEC.BAT", true}, {"*.*", "NOEXT", true},     {"*.TXT", "A.TXT", true},
        {"*.TXT", "A.TX", false},      {"A?C", "ABC", true},       {"A?C", "AC", false},
        {"AB??", "AB", true},          {"*", "NOEXT", true},       {"*", "A.TXT", false},
        {"K*.EXE", "KURES.EXE", true}, {"K*.EXE", "KURES.COM", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchName(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
}

TEST(Paths, TemplatesRenameLikeDos) {
    struct Case {
        const char* Pattern;
        const char* Name;
        const char* Result;
    } cases[] = {
        {"*.BAK", "LETTER.TXT", "LETTER.BAK"},
        {"?X*.*", "ABC.TXT", "AXC.TXT"},
        {"NEW.*", "OLD.DAT", "NEW.DAT"},
        {"*.", "README.TXT", "README"},
        {"*", "A.TXT", "A"},
    };
    for (const Case& c : cases) {
        char out[16];
        ApplyTemplate(c.Pattern, c.Name, out, sizeof out);
        EXPECT_STREQ(out, c.Result) << c.Pattern << " " << c.Name;
    }
}

}  // namespace
}  // namespace ku::shell
