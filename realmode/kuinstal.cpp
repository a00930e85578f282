// KUINSTAL.EXE: the installer as a real DOS program. Its transfer area and data area have the
// sizes the installer addresses them with; its records are the program object in .bss, and the
// stack is as large as the installer's layout gives records and stack together; the mark in the
// header lets kupc's loader run the same file as the simulated installer.

#include "installer/installer.h"
#include "realmode/program_image.h"

namespace {
using ku::installer::InstallerLayout;

ku::installer::Installer kuinstal;
alignas(16) uint8_t transfer[InstallerLayout.TransferBytes];
alignas(16) uint8_t data[InstallerLayout.DataBytes];
[[gnu::section(".ku_stack"), gnu::used]] alignas(16) uint8_t stack[InstallerLayout.StackBytes];
[[gnu::section(".ku_mark"), gnu::used]] const char mark[] = "KUPC PROGRAM KUINSTAL\r\n\x1A";
}  // namespace

extern "C" const char ku_cpu_message[] = "KuInstal needs an 80386 or later. Bye....\r\n$";
const pc::realmode::ProgramImage pc::realmode::Image{&kuinstal, transfer, data};
