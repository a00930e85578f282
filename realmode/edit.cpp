// EDIT.EXE: the editor as a real DOS program. Its transfer area and data area have the sizes of
// the editor's layout; its records are the program object in .bss; the mark in the header lets
// kupc's loader run the same file as the simulated editor.

#include "editor/editor.h"
#include "realmode/program_image.h"

namespace {
namespace editor = ku::editor;

editor::Editor edit;
alignas(16) uint8_t transfer[editor::area::Bytes];
alignas(16) uint8_t data[editor::EditorLayout.DataBytes];
[[gnu::section(".ku_stack"), gnu::used]] alignas(16) uint8_t stack[editor::EditorLayout.StackBytes];
[[gnu::section(".ku_mark"), gnu::used]] const char mark[] = "KUPC PROGRAM EDIT\r\n\x1A";
}  // namespace

extern "C" const char ku_cpu_message[] = "EDIT needs an 80386 or later.\r\n$";
const pc::realmode::ProgramImage pc::realmode::Image{&edit, transfer, data};
