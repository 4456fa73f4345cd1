#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace scannersim {

// The timing of a serial line of a given speed, 10 bits a byte (start bit,
// 8 data bits, stop bit). The simulator's terminal carries bytes at once; the
// answers are held back so that each byte arrives when it would on the line.
class LinePace {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LinePace(std::uint32_t baud) : baud_(baud) {}

  // The time bytes take on the line.
  std::chrono::nanoseconds LineTime(std::size_t bytes) const;

  // Books the line for the answer to a request of requestBytes read at
  // receivedAt: the request crosses the line first, and an answer waits for
  // the one before it. Returns when the answer's first bit goes out; byte i
  // (from 0) is through at that time + LineTime(i + 1).
  Clock::time_point BookAnswer(Clock::time_point receivedAt, std::size_t requestBytes,
                               std::size_t answerBytes);

 private:
  std::uint32_t baud_;
  Clock::time_point lineFreeAt_{};
};

}  // namespace scannersim
