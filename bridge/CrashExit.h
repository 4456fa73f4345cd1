#pragma once

// Lets a fault inside the library end the bridge at once, with a code the
// program can name, instead of a report or a debugger waiting for a user.
void ExitOnCrash();
