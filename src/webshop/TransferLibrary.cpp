#include "TransferLibrary.h"

#include "TransferLibraryFile.h"

namespace {

// Loaded once, on the first use from any thread, like a library the program
// had been linked against.
const CurlLoad& LoadedCurl() {
  static const CurlLoad load = LoadCurl(transfer_library_file::kName);
  return load;
}

}  // namespace

// A failed initialisation shows up as a failing handle or transfer.
TransferLibrary::TransferLibrary() : load_(LoadedCurl()) {
  if (load_.functions) {
    load_.functions->globalInit(CURL_GLOBAL_ALL);
  }
}

TransferLibrary::~TransferLibrary() {
  if (load_.functions) {
    load_.functions->globalCleanup();
  }
}

const char* TransferLibrary::File() { return transfer_library_file::kName; }

std::string TransferLibrary::ResultText(CURLcode result) const {
  return load_.functions ? load_.functions->easyStrerror(result) : "";
}
