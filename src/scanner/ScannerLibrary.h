#pragma once

#include <cstdint>

// The twelve operations of the scanner maker's library. The library keeps
// one connection: OpenPort picks the port and every later operation except
// ProbePort and ClosePort acts on it. Results are 0 for success and negative
// status codes for errors, unless an operation says otherwise.
class ScannerLibrary {
 public:
  static constexpr std::int32_t kStatusSize = 6;
  static constexpr std::int32_t kIdentitySize = 9;
  static constexpr std::int32_t kRecordSize = 2501;

  virtual ~ScannerLibrary() = default;

  // True when a compatible scanner answers on the port.
  virtual bool ProbePort(std::int32_t port) = 0;
  virtual std::int32_t ConfigureLink(std::int32_t mode) = 0;
  virtual std::int32_t SetTimeout(std::int32_t milliseconds) = 0;
  virtual std::int32_t OpenPort(std::int32_t port) = 0;
  virtual std::int32_t ClosePort(std::int32_t port) = 0;
  // 0 or more: the number of stored barcodes; negative: a status code.
  virtual std::int32_t CountStoredBarcodes() = 0;
  // status: kStatusSize bytes.
  virtual std::int32_t QueryDeviceStatus(std::uint8_t* status) = 0;
  // Bytes 4 to 7 of the identity carry the serial number.
  virtual std::int32_t ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) = 0;
  // 1: records carry barcode text.
  virtual std::int32_t QueryTextMode() = 0;
  // 1: every record ends with a 4-byte trailer.
  virtual std::int32_t QueryTrailerMode() = 0;
  // Greater than 0: the record's length in bytes; 0 or less: no record.
  virtual std::int32_t ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size) = 0;
  virtual std::int32_t ClearStoredBarcodes() = 0;
};
