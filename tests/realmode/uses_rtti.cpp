// Refused: run-time type information.
#include <typeinfo>
struct A { virtual ~A(); };
const void* Type(A& a) { return &typeid(a); }
