#pragma once
// The monitor's installation options, read from its command tail: "/" for the monochrome
// counter, "n" for no counter, "i" for diagnostic program names, a number for the table size.
// Pure: parses a text, touches nothing else.

#include <stdint.h>

namespace ku::monitor {

struct MonitorOptions {
    bool MonoCounter = false;
    uint16_t CountDisplay = 1;
    uint16_t DiagnosticMode = 0;
    uint16_t Capacity = 100;
};

// Splits the NUL-terminated `tail` into arguments at blanks and tabs (a part in double quotes
// belongs to one argument, the quotes themselves do not) and applies them from left to right;
// only the first character of an argument counts.
MonitorOptions ParseOptions(const char* tail);

}  // namespace ku::monitor
