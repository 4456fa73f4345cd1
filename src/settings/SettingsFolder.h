#pragma once

#include <string>

// True when path is a folder (a link in a folder's place is none), or when
// it was missing and is now created and opened to all local users. An
// access list that cannot be changed leaves the folder as it is, created.
bool EnsureFolderForAllUsers(const std::string& path);
