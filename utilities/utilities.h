#pragma once
// The DOS utilities on drive Z:, each a DOS program of its own: ATTRIB (file attributes), XCOPY
// (files and folder trees), TREE (the folders of a drive drawn), CHKDSK (the report of a drive and
// of memory), MOVE (files to another place, folders renamed) and DELTREE (a folder with all it
// holds). They see the PC through the program interface and the DOS calls of common/.

#include <stdint.h>

#include "program_interface/program_api.h"
#include "utilities/utility_support.h"

namespace ku::utilities {

class AttribProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class XcopyProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class TreeProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class ChkdskProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class MoveProgram : public pc::Program {
public:
    uint8_t Main() override;
};

class DeltreeProgram : public pc::Program {
public:
    uint8_t Main() override;
};

}  // namespace ku::utilities
