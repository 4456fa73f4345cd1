#include <gtest/gtest.h>

#include <chrono>

#include "LinePace.h"

namespace {

using namespace std::chrono_literals;
using scannersim::LinePace;

TEST(LinePace, AByteTakesTenBitTimes) {
  EXPECT_EQ(LinePace(9600).LineTime(1), 1'041'666ns);
  EXPECT_EQ(LinePace(115200).LineTime(1), 86'805ns);
  // Rounded once for all bytes, not once per byte.
  EXPECT_EQ(LinePace(115200).LineTime(1000), 86'805'555ns);
  EXPECT_EQ(LinePace(9600).LineTime(0), 0ns);
}

TEST(LinePace, AnAnswerFollowsItsRequestAndTheAnswerBeforeIt) {
  LinePace pace(1000);  // 10 ms a byte
  const LinePace::Clock::time_point t0{};

  EXPECT_EQ(pace.BookAnswer(t0, 5, 20), t0 + 50ms);
  // Read while the first answer is still on the line: waits for its end.
  EXPECT_EQ(pace.BookAnswer(t0 + 100ms, 5, 10), t0 + 250ms);
  // Read after the line fell quiet: only its own request counts.
  EXPECT_EQ(pace.BookAnswer(t0 + 1s, 2, 10), t0 + 1020ms);
}

}  // namespace
