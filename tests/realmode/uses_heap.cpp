// Refused: a heap allocation.
int* Make() { return new int(3); }
