#include "LinePace.h"

#include <algorithm>

namespace scannersim {

namespace {

constexpr std::uint64_t kBitsPerByte = 10;
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

std::chrono::nanoseconds LinePace::LineTime(std::size_t bytes) const {
  // Whole bytes at once, so that rounding does not add up over an answer.
  return std::chrono::nanoseconds(bytes * kBitsPerByte * kNanosecondsPerSecond / baud_);
}

LinePace::Clock::time_point LinePace::BookAnswer(Clock::time_point receivedAt, std::size_t requestBytes,
                                                 std::size_t answerBytes) {
  const Clock::time_point start = std::max(receivedAt + LineTime(requestBytes), lineFreeAt_);
  lineFreeAt_ = start + LineTime(answerBytes);
  return start;
}

}  // namespace scannersim
