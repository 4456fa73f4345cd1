#include "CrashExit.h"

// The default: a fault's signal ends the bridge, and the program reads the
// signal from the bridge's wait status.
void ExitOnCrash() {}
