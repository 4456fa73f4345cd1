#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a Windows library file says of itself in its headers, read without
// loading it: for which processor it is built and which ordinals it exports.
struct PeLibrary {
  static constexpr std::uint16_t kI386 = 0x014C;
  static constexpr std::uint16_t kAmd64 = 0x8664;

  std::uint16_t machine = 0;
  bool isLibrary = false;
  // Ascending; the ordinals whose entry in the export table is not empty.
  std::vector<std::uint16_t> exportedOrdinals;
};

// nullopt when the bytes are no PE image, or one whose headers or export
// table lie outside the file.
std::optional<PeLibrary> ReadPeLibrary(std::span<const std::uint8_t> file);
