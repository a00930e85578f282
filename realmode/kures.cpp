// KURES.EXE: the resident monitor as a real DOS program. Its transfer area, data area and stack
// have the sizes of the monitor's layout, as in the simulator; the mark in the header lets
// kupc's loader run the same file as the simulated monitor.

#include "monitor/monitor.h"
#include "realmode/program_image.h"

namespace {
using ku::monitor::MonitorLayout;

ku::monitor::Monitor monitor;
alignas(16) uint8_t transfer[MonitorLayout.TransferBytes];
alignas(16) uint8_t data[MonitorLayout.DataBytes];
[[gnu::section(".ku_stack"), gnu::used]] alignas(16) uint8_t stack[MonitorLayout.StackBytes];
[[gnu::section(".ku_mark"), gnu::used]] const char mark[] = "KUPC PROGRAM KURES\r\n\x1A";
}  // namespace

extern "C" const char ku_cpu_message[] = "KuRes needs an 80386 or later. Bye....\r\n$";
const pc::realmode::ProgramImage pc::realmode::Image{&monitor, transfer, data};
