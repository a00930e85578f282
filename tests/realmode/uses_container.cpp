// Refused: a standard container.
#include <vector>
int Size() { return int(std::vector<int>(3).size()); }
