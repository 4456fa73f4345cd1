#pragma once

#include <string>

// The machine's folder for data shared by all accounts: the common
// application-data folder on Windows; on Linux $PROGRAMDATA when set and not
// empty, else /var/lib. Empty when the system cannot name it.
std::string SharedDataFolder();

// Full path of the settings file: in "veldmark/KVR Companion Application" of
// the shared data folder, both folders made for all users when missing, or in
// the program folder when that cannot be had (an empty shared data folder,
// a folder that cannot be created, a file or symlink in a folder's place).
std::string ResolveSettingsPath(const std::string& programFolder);
std::string ResolveSettingsPath(const std::string& programFolder, const std::string& sharedDataFolder);
