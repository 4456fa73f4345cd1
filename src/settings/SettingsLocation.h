#pragma once

#include <string>

// The machine's folder for data shared by all accounts: the common
// application-data folder on Windows; on Linux $PROGRAMDATA when set and not
// empty, else /var/lib. Empty when the system cannot name it.
std::string SharedDataFolder();

// The settings folder "veldmark/KVR Companion Application" of the shared data
// folder, both folders made for all users when missing. Empty when it cannot
// be had (an empty shared data folder, a folder that cannot be created, a file
// or symlink in a folder's place). The setup program prepares it the same way.
std::string PrepareSharedSettingsFolder(const std::string& sharedDataFolder);

// Full path of the settings file: in the shared settings folder above, or in
// the program folder when that cannot be had.
std::string ResolveSettingsPath(const std::string& programFolder);
std::string ResolveSettingsPath(const std::string& programFolder, const std::string& sharedDataFolder);
