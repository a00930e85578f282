// The installer's help and its two print commands, reached from the opening screen and the start
// menu. Both read their files from StartDirectory, normally the root of the source diskette.
#include "common/help_viewer.h"
#include "common/printing.h"
#include "installer/installer.h"

namespace ku::installer {

void Installer::ShowHelp() {
    HelpSetup setup{HelpVariant::Installer, StartDirectory, VersionText, help_version_message_, &KeepMessage,
                    nullptr};
    // The installer's variant opens at the installation overview; the context is not used.
    help_.HelpViewer(ui_, setup, HelpContext::Options);
}

void Installer::PrintFile(const char* name, uint16_t page_length) {
    // The copy buffer is free while no installation runs; the line reader borrows it.
    PrintSetup setup{StartDirectory, MessageForm::Whole, &KeepMessage, &reader_, dos::At(area::CopyBuffer)};
    PrintTextFile(ui_, setup, name, page_length);
}

void Installer::FreeHelp() { help_.FreeHelp(); }

}  // namespace ku::installer
