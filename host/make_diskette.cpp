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
    std::string error;
    if (!ku::host::WriteDistributionDiskette(argv[1], error, argc == 3 ? argv[2] : "")) {
        std::cerr << "make_diskette: " << error << "\n";
        return 1;
    }
    return 0;
}
