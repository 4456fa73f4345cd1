/*
 * Receives a message in two reads: the 4-byte length, then exactly that many bytes.
 */
#include "Wire.h"

#include <array>

#include "BridgeProtocol.h"

std::optional<std::vector<std::uint8_t>> Wire::Receive() {
  std::array<std::uint8_t, 4> prefix{};
  if (!ReadExactly(prefix.data(), prefix.size())) {
    return std::nullopt;
  }
  // Checked before the allocation, so a garbled prefix cannot request gigabytes.
  const std::optional<std::uint32_t> length = bridge_protocol::MessageLength(prefix);
  if (!length) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> body(*length);
  if (!ReadExactly(body.data(), body.size())) {
    return std::nullopt;
  }
  return body;
}
