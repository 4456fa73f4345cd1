/*
 * Forwards each method to the C function of the matching name, holding no state of its own.
 * Arguments and result codes pass through unchanged, so their meaning is left to the callers;
 * ProbePort alone converts its result.
 */
#include "Vtx5ScannerLibrary.h"

#include <vtx5.h>

bool Vtx5ScannerLibrary::ProbePort(std::int32_t port) { return VTX5_ProbePort(port) != 0; }

std::int32_t Vtx5ScannerLibrary::ConfigureLink(std::int32_t mode) { return VTX5_ConfigureLink(mode); }

std::int32_t Vtx5ScannerLibrary::SetTimeout(std::int32_t milliseconds) {
  return VTX5_SetTimeout(milliseconds);
}

std::int32_t Vtx5ScannerLibrary::OpenPort(std::int32_t port) { return VTX5_OpenPort(port); }

std::int32_t Vtx5ScannerLibrary::ClosePort(std::int32_t port) { return VTX5_ClosePort(port); }

std::int32_t Vtx5ScannerLibrary::CountStoredBarcodes() { return VTX5_CountStoredBarcodes(); }

std::int32_t Vtx5ScannerLibrary::QueryDeviceStatus(std::uint8_t* status) {
  return VTX5_QueryDeviceStatus(status);
}

// The size goes on as given, so it must not exceed the memory that identity points to.
std::int32_t Vtx5ScannerLibrary::ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) {
  return VTX5_ReadDeviceIdentity(identity, size);
}

std::int32_t Vtx5ScannerLibrary::QueryTextMode() { return VTX5_QueryTextMode(); }

std::int32_t Vtx5ScannerLibrary::QueryTrailerMode() { return VTX5_QueryTrailerMode(); }

// Index and size have the same type, so swapping them would still compile; the order here is that
// of the C function.
std::int32_t Vtx5ScannerLibrary::ReadBarcodeRecord(std::uint8_t* record, std::int32_t index,
                                                   std::int32_t size) {
  return VTX5_ReadBarcodeRecord(record, index, size);
}

std::int32_t Vtx5ScannerLibrary::ClearStoredBarcodes() { return VTX5_ClearStoredBarcodes(); }
