#pragma once

#include "ScannerLibrary.h"

// Stands in when the maker's library cannot be loaded: no port answers and
// every operation fails as on a connection that is gone, so the window
// behaves as when no scanner is plugged in.
class AbsentScannerLibrary final : public ScannerLibrary {
 public:
  bool ProbePort(std::int32_t port) override;
  std::int32_t ConfigureLink(std::int32_t mode) override;
  std::int32_t SetTimeout(std::int32_t milliseconds) override;
  std::int32_t OpenPort(std::int32_t port) override;
  std::int32_t ClosePort(std::int32_t port) override;
  std::int32_t CountStoredBarcodes() override;
  std::int32_t QueryDeviceStatus(std::uint8_t* status) override;
  std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) override;
  std::int32_t QueryTextMode() override;
  std::int32_t QueryTrailerMode() override;
  std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size) override;
  std::int32_t ClearStoredBarcodes() override;
};
