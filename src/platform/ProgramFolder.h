#pragma once

#include <string>

// The folder of the running executable: where the scanner library, the
// installation defaults and, as a last resort, the settings file live.
std::string ProgramFolder();
