#include <windows.h>

#include "TransferLibraryFile.h"

namespace transfer_library_file {

const char kName[] = "libcurl.dll";

void* Load(const char* file, std::string& error) {
  // The program folder and the system folder only: a file of that name in the
  // working folder or on the search path is never taken.
  HMODULE library =
      LoadLibraryExA(file, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) {
    error = "Windows-Fehler " + std::to_string(GetLastError());
  }
  return library;
}

Function Find(void* library, const char* name) {
  return reinterpret_cast<Function>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace transfer_library_file
