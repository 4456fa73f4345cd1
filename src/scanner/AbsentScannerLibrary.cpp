/*
 * Answers each scanner call at once with failure, without touching a device or the caller's
 * buffers. WithoutScanner packs such an object together with a notice, so that the rest of the
 * program can work with a library object in either case.
 */
#include "AbsentScannerLibrary.h"

#include "ScannerLibraryLoader.h"

namespace {

constexpr std::int32_t kCommunicationError = -1;

}  // namespace

bool AbsentScannerLibrary::ProbePort(std::int32_t) { return false; }

std::int32_t AbsentScannerLibrary::ConfigureLink(std::int32_t) { return kCommunicationError; }

std::int32_t AbsentScannerLibrary::SetTimeout(std::int32_t) { return kCommunicationError; }

std::int32_t AbsentScannerLibrary::OpenPort(std::int32_t) { return kCommunicationError; }

std::int32_t AbsentScannerLibrary::ClosePort(std::int32_t) { return kCommunicationError; }

// An error and not 0, since a count of 0 would read as a scanner that is there but empty.
std::int32_t AbsentScannerLibrary::CountStoredBarcodes() { return kCommunicationError; }

// The status byte is left as it was, so callers must check the result before they use it.
std::int32_t AbsentScannerLibrary::QueryDeviceStatus(std::uint8_t*) { return kCommunicationError; }

std::int32_t AbsentScannerLibrary::ReadDeviceIdentity(std::uint8_t*, std::int32_t) {
  return kCommunicationError;
}

std::int32_t AbsentScannerLibrary::QueryTextMode() { return kCommunicationError; }

std::int32_t AbsentScannerLibrary::QueryTrailerMode() { return kCommunicationError; }

std::int32_t AbsentScannerLibrary::ReadBarcodeRecord(std::uint8_t*, std::int32_t, std::int32_t) {
  return kCommunicationError;
}

std::int32_t AbsentScannerLibrary::ClearStoredBarcodes() { return kCommunicationError; }

// The notice is just carried along here; showing it is left to whoever receives the result.
LoadedScannerLibrary LoadedScannerLibrary::WithoutScanner(Prompt notice) {
  LoadedScannerLibrary loaded;
  loaded.library = std::make_unique<AbsentScannerLibrary>();
  loaded.notice = std::move(notice);
  return loaded;
}
