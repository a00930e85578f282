// Refused: exceptions.
void Fail() { throw 1; }
