#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "ScannerModule.h"

std::optional<std::filesystem::path> LibraryArgument(int, char**) {
  // The path is Unicode; the narrow arguments hold it in the code page only.
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> library;
  if (count == 2) {
    library = std::filesystem::path(arguments[1]);
  }
  LocalFree(arguments);
  return library;
}

ScannerModule LoadScannerModule(const std::filesystem::path& library) {
  ScannerModule module;
  // The library's own folder and the system's, never the current folder or
  // the search path: the practice's file is the one beside the program.
  const HMODULE handle = LoadLibraryExW(library.c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (handle == nullptr) {
    module.hello.state = bridge_protocol::LibraryState::kNotLoadable;
    module.hello.systemError = GetLastError();
    return module;
  }
  for (std::size_t i = 0; i < bridge_protocol::kOperations.size(); ++i) {
    const std::uint16_t ordinal = bridge_protocol::OrdinalOf(bridge_protocol::kOperations[i].operation);
    const FARPROC address = GetProcAddress(handle, MAKEINTRESOURCEA(ordinal));
    if (address == nullptr) {
      module.hello.missingOrdinals.push_back(ordinal);
      continue;
    }
    module.functions[i] = reinterpret_cast<LibraryFunction>(address);
  }
  if (!module.hello.missingOrdinals.empty()) {
    module.hello.state = bridge_protocol::LibraryState::kOperationsMissing;
  }
  return module;
}
