#pragma once

#include <filesystem>

// The folder of this account's own files of the program: the key of the
// protected password and the shop it last logged in to. No other account
// shares it. Empty when the system names none.
//
// Linux: $XDG_DATA_HOME (default ~/.local/share)/veldmark/KVR Companion Application;
// Windows: %LOCALAPPDATA%\veldmark\KVR Companion Application.
std::filesystem::path UserDataFolder();

// Makes the missing folders of the path, each open to this account alone;
// folders that exist stay as they are. False when a part of the path is no
// folder or cannot be made.
bool MakeUserDataFolder(const std::filesystem::path& folder);
