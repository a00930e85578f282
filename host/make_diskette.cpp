// make_diskette FOLDER [PROGRAMS]: writes the distribution diskette of the package into FOLDER;
// with PROGRAMS, a folder of the real DOS executables, their program files in place of the marks.
#include <iostream>
#include <string>

#include "host/distribution.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: make_diskette FOLDER [PROGRAMS]\n";
        return 2;
    }
    auto written = ku::host::WriteDistributionDiskette(argv[1], argc == 3 ? argv[2] : "");
    if (!written.Ok()) {
        std::cerr << "make_diskette: " << written.Error() << "\n";
        return 1;
    }
    return 0;
}
