// FILEUSE.EXE: the test tool as a real DOS program.

#include "realmode/program_image.h"
#include "tests/dosbox/file_use.h"

namespace {
using ku::test::FileUseLayout;

ku::test::FileUse file_use;
alignas(16) uint8_t transfer[FileUseLayout.TransferBytes];
alignas(16) uint8_t data[FileUseLayout.DataBytes];
[[gnu::section(".ku_stack"), gnu::used]] alignas(16) uint8_t stack[FileUseLayout.StackBytes];
[[gnu::section(".ku_mark"), gnu::used]] const char mark[] = "KUPC PROGRAM FILEUSE\r\n\x1A";
}  // namespace

extern "C" const char ku_cpu_message[] = "FileUse needs an 80386 or later. Bye....\r\n$";
const pc::realmode::ProgramImage pc::realmode::Image{&file_use, transfer, data};
