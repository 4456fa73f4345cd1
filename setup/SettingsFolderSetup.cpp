#include "SettingsLocation.h"

// The setup program runs this once, as administrator, so that the shared
// settings folder exists and is open to all local users before the first
// start of any account, made by the same steps as that first start.
int main() { return PrepareSharedSettingsFolder(SharedDataFolder()).empty() ? 1 : 0; }
