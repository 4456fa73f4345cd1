#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "Protocol.h"
#include "SerialLine.h"

namespace vtx5 {

// One request and its answer on a serial line, one at a time.
class ScannerClient {
 public:
  struct Answer {
    // kSuccess when a well-formed answer to this request arrived; otherwise
    // kCommunicationError, kChecksumError or kWrongCharacter.
    std::int32_t result = 0;
    DeviceStatus status = DeviceStatus::kOk;
    std::vector<std::uint8_t> data;
  };

  explicit ScannerClient(SerialLine& line) : line_(line) {}

  // The whole exchange, sending included, ends after timeout at the latest,
  // so a device that trickles or floods bytes cannot hold the caller.
  Answer Exchange(Command command, std::span<const std::uint8_t> data, std::chrono::milliseconds timeout);

 private:
  SerialLine& line_;
  std::uint8_t sequence_ = 0;
};

}  // namespace vtx5
