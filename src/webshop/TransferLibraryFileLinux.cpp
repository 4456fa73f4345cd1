/*
 * Puts the loader interface on dlopen and dlsym, without a dlclose.
 */
#include <dlfcn.h>

#include "TransferLibraryFile.h"

namespace transfer_library_file {

const char kName[] = "libcurl.so.4";

void* Load(const char* file, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror may give null, which a std::string must not be assigned from.
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "";
  }
  return library;
}

Function Find(void* library, const char* name) { return reinterpret_cast<Function>(dlsym(library, name)); }

}  // namespace transfer_library_file
