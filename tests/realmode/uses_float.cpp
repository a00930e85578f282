// Refused: floating point, which needs the library's soft-float helpers on this target.
double Half(long long x) { return double(x) / 2.0; }
