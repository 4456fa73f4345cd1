#include "LibrarySearch.h"

// The Linux loader never looks in the current folder, and the program finds
// its own libraries through its run path.
void RestrictLibrarySearch() {}
