#pragma once

#include <Desktop.h>
#include <ScannerLibrary.h>

#include <chrono>

// The checkout page is opened only when the shop took the line items.
class NoBrowser final : public Desktop {
 public:
  void OpenUrl(const QString&) override {
    checkoutOpened = true;
    openedAt = std::chrono::steady_clock::now();
  }
  bool checkoutOpened = false;
  // The checkout page opens once the shop's answer to the line items is judged.
  std::chrono::steady_clock::time_point openedAt;
};

// A scanner that holds nothing: the erasing after success costs next to
// nothing and does not disturb the timing of the upload.
class EmptyScanner final : public ScannerLibrary {
 public:
  bool ProbePort(std::int32_t) override { return false; }
  std::int32_t ConfigureLink(std::int32_t) override { return 0; }
  std::int32_t SetTimeout(std::int32_t) override { return 0; }
  std::int32_t OpenPort(std::int32_t) override { return 0; }
  std::int32_t ClosePort(std::int32_t) override { return 0; }
  std::int32_t CountStoredBarcodes() override { return 0; }
  std::int32_t QueryDeviceStatus(std::uint8_t*) override { return 0; }
  std::int32_t ReadDeviceIdentity(std::uint8_t*, std::int32_t) override { return 0; }
  std::int32_t QueryTextMode() override { return 1; }
  std::int32_t QueryTrailerMode() override { return 0; }
  std::int32_t ReadBarcodeRecord(std::uint8_t*, std::int32_t, std::int32_t) override { return 0; }
  std::int32_t ClearStoredBarcodes() override { return 0; }
};
