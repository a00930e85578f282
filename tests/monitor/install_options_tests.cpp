#include <gtest/gtest.h>

#include "monitor/install_options.h"

namespace {

struct OptionCase {
    const char* tail;
    bool mono;
    uint16_t count_display;
    uint16_t diagnostic;
    uint16_t capacity;
};

const OptionCase OptionCases[] = {
    {"", false, 1, 0, 100},
    {" 5", false, 1, 0, 10},
    {" 1000", false, 1, 0, 700},
    {" 250x", false, 1, 0, 250},
    {" x250", false, 1, 0, 100},
    {" 50 300", false, 1, 0, 300},
    {" 300 50", false, 1, 0, 50},
    {" 70000", false, 1, 0, 700},
    {" 40000", false, 1, 0, 700},
    {" 99999999999999999999", false, 1, 0, 700},
    {" 0", false, 1, 0, 10},
    {" 700", false, 1, 0, 700},
    {" 10", false, 1, 0, 10},
    {" n I", false, 0, 1, 100},
    {" N i", false, 0, 1, 100},
    {" /n", true, 1, 0, 100},
    {" /N", true, 1, 0, 100},
    {" no", false, 0, 0, 100},
    {"\t/\t5\ti", true, 1, 1, 10},
    {" x y z", false, 1, 0, 100},
    // A part in double quotes is one argument: its first character counts.
    {" \"n 5\"", false, 0, 0, 100},
    {" \"5 n\"", false, 1, 0, 10},
    {" \"\" n", false, 0, 0, 100},
    {" ab\"c d\"e 20", false, 1, 0, 20},
};

TEST(ParseOptions, TakesTheFirstCharacterOfEachArgumentFromLeftToRight) {
    for (const OptionCase& c : OptionCases) {
        SCOPED_TRACE(std::string("tail [") + c.tail + "]");
        ku::monitor::MonitorOptions o = ku::monitor::ParseOptions(c.tail);
        EXPECT_EQ(o.MonoCounter, c.mono);
        EXPECT_EQ(o.CountDisplay, c.count_display);
        EXPECT_EQ(o.DiagnosticMode, c.diagnostic);
        EXPECT_EQ(o.Capacity, c.capacity);
    }
}

}  // namespace
