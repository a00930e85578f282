#pragma once
// FILEUSE, the test programs' tool: makes file use through INT 21h, presses the monitor's hot
// key, and dumps the monitor's header and table, steps given on its command line. The same
// source runs as FILEUSE.EXE under DOSBox and as a registered program in the simulated PC, so
// both targets see the same calls. Program code: sees the PC only through the program interface.

#include <stdint.h>

#include "program_interface/program_api.h"

namespace ku::test {

// The command tail is steps separated by "+"; each is a letter and its words:
//   R path / W path / B path   open for reading / writing / both (3Dh), then close
//   C path / N path            create (3Ch) / create new (5Bh), then close
//   X path                     extended open or create for reading (6Ch), then close
//   F name / Q name            open (0Fh) / create (16h) with an FCB, then close (10h); the name
//                              is "X:NAME.EXT" or "NAME.EXT", in the current directory
//   E path [tail...]           load and run (4B00h), the rest of the step as its tail
//   O path                     load as an overlay (4B03h) into a block of its own, then free it
//   K                          the hot key: the three keys' bits in the BIOS shift flags and
//                              INT 09h, then released, then a wait of a few timer ticks
//   D path                     the resident monitor's header, then its EntryCount records, into
//                              the file; an empty file when no monitor answers the probe
//   M path                     the largest free memory block, in paragraphs, as decimal text
//   G path                     change the current directory (3Bh)
//   S path                     how much of the resident monitor's stack has been used, and its
//                              size, in bytes as decimal text
//   L count                    that many made-up records (C:\DOCS\Lnnnnn.TXT) straight into the
//                              monitor's table, and the viewer's lock set: it records no more
//   T path program [tail...]   run the program (4B00h) with the rest of the step as its tail,
//                              then write how much of its stack it used, and its size, as S does
// The exit code is 0, or the number of the first step that failed.
class FileUse : public pc::Program {
public:
    uint8_t Main() override;

private:
    bool Step(char* words);
};

constexpr pc::ProgramLayout FileUseLayout{0x1000, 0x0400, 0x0010, 0x0800};

}  // namespace ku::test
