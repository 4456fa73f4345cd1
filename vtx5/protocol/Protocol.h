#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What the library and the scanner say to each other; PROTOCOL.md beside
// this folder describes the wire format.
namespace vtx5 {

enum class Command : std::uint8_t {
  kIdentify = 0x01,
  kCount = 0x02,
  kStatus = 0x03,
  kTextMode = 0x04,
  kTrailerMode = 0x05,
  kReadRecord = 0x06,
  kClear = 0x07,
};

// An answer carries its request's command with this bit set.
inline constexpr std::uint8_t kAnswerBit = 0x80;

// First payload byte of every answer.
enum class DeviceStatus : std::uint8_t {
  kOk = 0x00,
  kNoSuchRecord = 0x01,
  kUnknownCommand = 0x02,
  kBadRequest = 0x03,
  kMemoryFailure = 0x04,
};

inline constexpr std::size_t kIdentitySize = 9;
inline constexpr std::size_t kStatusSize = 6;
inline constexpr std::size_t kRecordIndexSize = 4;
inline constexpr std::size_t kCountSize = 4;

// Identity bytes 0 to 3; bytes 4 to 7 are the serial number, byte 8 the firmware.
inline constexpr std::array<std::uint8_t, 4> kIdentityMagic{'K', 'V', 'R', 0x01};

inline constexpr std::size_t kRecordHeaderSize = 2;
inline constexpr std::size_t kRecordTrailerSize = 4;
// The scanner's memory holds barcodes of up to this many bytes.
inline constexpr std::size_t kMaxBarcodeSize = 2499;

}  // namespace vtx5
