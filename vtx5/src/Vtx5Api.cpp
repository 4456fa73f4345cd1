/*
 * Exports the C functions, each forwarding its arguments to the ScannerLink method of the same
 * name through Guarded. Guarded names the operation, takes the mutex, runs the call on the one
 * shared link and turns an exception into a status code. Callers on different threads therefore
 * share one connection, timeout and link mode, and their operations run one after another.
 */
#include <vtx5.h>

#include <mutex>

#include "Faults.h"
#include "ScannerLink.h"
#include "StatusCodes.h"

namespace {

// Created on first use, which C++ makes thread-safe, so no start-up order matters.
std::mutex& LinkMutex() {
  static std::mutex mutex;
  return mutex;
}

// Call this only with LinkMutex held, as ScannerLink does no locking of its own.
vtx5::ScannerLink& Link() {
  static vtx5::ScannerLink link;
  return link;
}

// No exception may cross the C boundary; the only one to expect is an
// allocation failure.
template <typename Operation>
int32_t Guarded(const char* name, Operation operation) {
  try {
    // Runs before the lock is taken, so several threads can be in it at once.
    vtx5::EnterOperation(name);
    // Held for the whole operation, so a second caller waits through a running exchange; its own
    // timeout starts only once it has the lock.
    const std::lock_guard lock(LinkMutex());
    return operation(Link());
  } catch (...) {
    return vtx5::kGeneralError;
  }
}

}  // namespace

int32_t VTX5_CALL VTX5_ProbePort(int32_t port) {
  return Guarded("ProbePort", [&](vtx5::ScannerLink& link) { return link.ProbePort(port); });
}

int32_t VTX5_CALL VTX5_ConfigureLink(int32_t mode) {
  return Guarded("ConfigureLink", [&](vtx5::ScannerLink& link) { return link.ConfigureLink(mode); });
}

int32_t VTX5_CALL VTX5_SetTimeout(int32_t milliseconds) {
  return Guarded("SetTimeout", [&](vtx5::ScannerLink& link) { return link.SetTimeout(milliseconds); });
}

int32_t VTX5_CALL VTX5_OpenPort(int32_t port) {
  return Guarded("OpenPort", [&](vtx5::ScannerLink& link) { return link.OpenPort(port); });
}

int32_t VTX5_CALL VTX5_ClosePort(int32_t port) {
  return Guarded("ClosePort", [&](vtx5::ScannerLink& link) { return link.ClosePort(port); });
}

int32_t VTX5_CALL VTX5_CountStoredBarcodes(void) {
  return Guarded("CountStoredBarcodes", [](vtx5::ScannerLink& link) { return link.CountStoredBarcodes(); });
}

int32_t VTX5_CALL VTX5_QueryDeviceStatus(uint8_t* status) {
  return Guarded("QueryDeviceStatus",
                 [&](vtx5::ScannerLink& link) { return link.QueryDeviceStatus(status); });
}

int32_t VTX5_CALL VTX5_ReadDeviceIdentity(uint8_t* identity, int32_t size) {
  return Guarded("ReadDeviceIdentity",
                 [&](vtx5::ScannerLink& link) { return link.ReadDeviceIdentity(identity, size); });
}

int32_t VTX5_CALL VTX5_QueryTextMode(void) {
  return Guarded("QueryTextMode", [](vtx5::ScannerLink& link) { return link.QueryTextMode(); });
}

int32_t VTX5_CALL VTX5_QueryTrailerMode(void) {
  return Guarded("QueryTrailerMode", [](vtx5::ScannerLink& link) { return link.QueryTrailerMode(); });
}

// The result can exceed size when the record was cut, so callers must not take it as the number of
// bytes written.
int32_t VTX5_CALL VTX5_ReadBarcodeRecord(uint8_t* record, int32_t index, int32_t size) {
  return Guarded("ReadBarcodeRecord",
                 [&](vtx5::ScannerLink& link) { return link.ReadBarcodeRecord(record, index, size); });
}

int32_t VTX5_CALL VTX5_ClearStoredBarcodes(void) {
  return Guarded("ClearStoredBarcodes", [](vtx5::ScannerLink& link) { return link.ClearStoredBarcodes(); });
}
