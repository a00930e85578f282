#pragma once
// What the programs' own stores into video memory add up to, counted by the simulator's program
// interface: for benchmarks that weigh one screen update against another. Host side only.

#include <cstdint>

namespace pc {

struct ProgramStats {
    uint64_t VideoCellBytes = 0;   // single byte and word stores (characters drawn)
    uint64_t VideoBlockBytes = 0;  // block copies (rows moved or put back)
};

// Since the process started, over every machine.
const ProgramStats& ProgramWrites();

}  // namespace pc
