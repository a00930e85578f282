// The installer's help and its two print commands, reached from the opening screen and the start
// menu.
#include "installer/installer.h"

namespace ku::installer {

void Installer::ShowHelp() {}

void Installer::PrintFile(const char*, uint16_t) {}

void Installer::FreeHelp() {}

}  // namespace ku::installer
