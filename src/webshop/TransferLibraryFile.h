#pragma once

#include <string>

// The system's loader for the shared library file of libcurl, one source file
// per system. A loaded file stays loaded for the rest of the process.
namespace transfer_library_file {

// The file the program loads, as the system looks it up and as the user is told.
extern const char kName[];

using Function = void (*)();

// Null, with the system's reason in error, when the file cannot be loaded.
void* Load(const char* file, std::string& error);
// Null when the loaded file has no function of that name.
Function Find(void* library, const char* name);

}  // namespace transfer_library_file
