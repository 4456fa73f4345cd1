#pragma once

#include <cstdint>
#include <vector>

#include "Frame.h"
#include "MemoryFile.h"
#include "SimOptions.h"

namespace scannersim {

// The scanner's side of the protocol, faults included; knows nothing of the
// terminal it talks on.
class SimulatedScanner {
 public:
  explicit SimulatedScanner(SimOptions options) : options_(std::move(options)), memory_(options_.memory) {}

  // The bytes to send back; empty when the scanner keeps silent.
  std::vector<std::uint8_t> Answer(const vtx5::Frame& request);

  // True once the scanner should hang up rather than answer.
  bool HangUpDue() const;

 private:
  std::vector<std::uint8_t> Payload(const vtx5::Frame& request);

  SimOptions options_;
  MemoryFile memory_;
  std::uint32_t answersSent_ = 0;
  std::uint32_t recordsRead_ = 0;
};

}  // namespace scannersim
