#include <cstdint>

// Stands at every ordinal of IncompleteVtx5.def: the program must refuse
// the library before it calls anything.
extern "C" std::int32_t Unused() { return -1; }
