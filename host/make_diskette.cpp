// make_diskette FOLDER: writes the distribution diskette of the package into FOLDER.
#include <iostream>
#include <string>

#include "host/distribution.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_diskette FOLDER\n";
        return 2;
    }
    std::string error;
    if (!ku::host::WriteDistributionDiskette(argv[1], error)) {
        std::cerr << "make_diskette: " << error << "\n";
        return 1;
    }
    return 0;
}
