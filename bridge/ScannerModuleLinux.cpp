/*
 * Opens the library with dlopen and looks up each operation by name, storing its address at the
 * operation's index in kOperations. Failures are reported through hello, not thrown.
 */
#include <dlfcn.h>

#include <string>

#include "ScannerModule.h"

std::optional<std::filesystem::path> LibraryArgument(int argc, char** argv) {
  if (argc != 2) {
    return std::nullopt;
  }
  return std::filesystem::path(argv[1]);
}

ScannerModule LoadScannerModule(const std::filesystem::path& library) {
  ScannerModule module;
  // RTLD_NOW resolves undefined functions here, so an unresolved one fails the load instead of a
  // later call. The handle stays open because functions points into the library.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    module.hello.state = bridge_protocol::LibraryState::kNotLoadable;
    const char* error = dlerror();
    module.hello.detail = error == nullptr ? std::string() : std::string(error);
    return module;
  }
  for (std::size_t i = 0; i < bridge_protocol::kOperations.size(); ++i) {
    const bridge_protocol::OperationInfo& info = bridge_protocol::kOperations[i];
    const std::string name = "VTX5_" + std::string(info.name);
    void* address = dlsym(handle, name.c_str());
    if (address == nullptr) {
      // The loop goes on after a miss, so hello lists every missing ordinal.
      module.hello.missingOrdinals.push_back(bridge_protocol::OrdinalOf(info.operation));
      continue;
    }
    module.functions[i] = reinterpret_cast<LibraryFunction>(address);
  }
  if (!module.hello.missingOrdinals.empty()) {
    module.hello.state = bridge_protocol::LibraryState::kOperationsMissing;
  }
  return module;
}
