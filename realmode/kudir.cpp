// KUDIR.EXE: the viewer as a real DOS program. Its transfer area and data area have the sizes
// the viewer addresses them with; its records are the program object in .bss; the mark in the
// header lets kupc's loader run the same file as the simulated viewer.

#include "realmode/program_image.h"
#include "viewer/viewer.h"

namespace {
namespace viewer = ku::viewer;

viewer::Viewer kudir;
alignas(16) uint8_t transfer[viewer::area::Bytes];
alignas(16) uint8_t data[viewer::data_area::Bytes];
[[gnu::section(".ku_stack"), gnu::used]] alignas(16) uint8_t stack[viewer::ViewerLayout.StackBytes];
[[gnu::section(".ku_mark"), gnu::used]] const char mark[] = "KUPC PROGRAM KUDIR\r\n\x1A";
}  // namespace

extern "C" const char ku_cpu_message[] = "KuDir needs an 80386 or later. Bye....\r\n$";
const pc::realmode::ProgramImage pc::realmode::Image{&kudir, transfer, data};
