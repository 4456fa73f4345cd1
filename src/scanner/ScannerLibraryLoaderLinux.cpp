#include "ScannerLibraryLoader.h"
#include "Vtx5ScannerLibrary.h"

// libvtx5 is linked: the loader finds it beside the program or not at all.
LoadedScannerLibrary LoadScannerLibrary(const std::string&) {
  return {std::make_unique<Vtx5ScannerLibrary>(), std::nullopt};
}
