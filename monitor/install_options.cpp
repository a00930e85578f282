#include "monitor/install_options.h"

#include "common/resident_layout.h"

namespace ku::monitor {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// The decimal number formed by the leading digits, brought into 10..700. Accumulation stops
// growing past the limit, so a number too large for 16 bits still means the largest table.
uint16_t CapacityFrom(const char* argument, uint16_t length) {
    uint32_t value = 0;
    for (uint16_t i = 0; i < length && argument[i] >= '0' && argument[i] <= '9'; ++i) {
        value = value * 10 + uint32_t(argument[i] - '0');
        if (value > resident::MaxCapacity) value = resident::MaxCapacity + 1;
    }
    if (value < resident::MinCapacity) return resident::MinCapacity;
    if (value > resident::MaxCapacity) return resident::MaxCapacity;
    return uint16_t(value);
}

void Apply(const char* argument, uint16_t length, MonitorOptions& options) {
    if (length == 0) return;
    char first = argument[0];
    if (first == '/') options.MonoCounter = true;
    else if (first == 'n' || first == 'N') options.CountDisplay = 0;
    else if (first == 'i' || first == 'I') options.DiagnosticMode = 1;
    else if (first >= '0' && first <= '9') options.Capacity = CapacityFrom(argument, length);
}
}  // namespace

MonitorOptions ParseOptions(const char* tail) {
    MonitorOptions options;
    char argument[128];
    uint16_t i = 0;
    for (;;) {
        while (IsSeparator(tail[i])) ++i;
        if (tail[i] == 0) break;
        // One argument: up to a separator outside quotes; the quotes are dropped.
        uint16_t length = 0;
        bool quoted = false;
        bool started = false;
        while (tail[i] != 0 && (quoted || !IsSeparator(tail[i]))) {
            if (tail[i] == '"') quoted = !quoted;
            else if (length < sizeof argument) argument[length++] = tail[i];
            started = true;
            ++i;
        }
        if (started) Apply(argument, length, options);
    }
    return options;
}

}  // namespace ku::monitor
