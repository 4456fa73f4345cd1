/*
 * Pins how nine identity bytes become a serial text and how that text replaces the marker in a
 * file name.
 */
#include <DeviceSerial.h>
#include <gtest/gtest.h>

#include <array>

#include "QStringPrinter.h"

namespace {

struct SerialCase {
  std::array<std::uint8_t, 9> identity;
  QString serial;
};

class DeviceSerialTextTest : public testing::TestWithParam<SerialCase> {};

TEST_P(DeviceSerialTextTest, FromBytesFourToSeven) {
  EXPECT_EQ(DeviceSerialText(GetParam().identity), GetParam().serial);
}

// The rows fit bytes 4 to 7 read as one number, highest byte first, in uppercase hex with at least
// six digits: 0x010A1B2C gives 10A1B2C, and zero gives 000000. The last row fills the other bytes
// with 0xFF to show that they do not count.
INSTANTIATE_TEST_SUITE_P(Identities, DeviceSerialTextTest,
                         testing::Values(SerialCase{{0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0}, "0A1B2C"},
                                         SerialCase{{0, 0, 0, 0, 0x01, 0x0A, 0x1B, 0x2C, 0}, "10A1B2C"},
                                         SerialCase{{0, 0, 0, 0, 0xAB, 0x00, 0x00, 0x01, 0}, "AB000001"},
                                         SerialCase{{0, 0, 0, 0, 0x0f, 0xff, 0xee, 0xdd, 0}, "FFFEEDD"},
                                         SerialCase{{0, 0, 0, 0, 0, 0, 0, 0, 0}, "000000"},
                                         SerialCase{{0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2, 3, 0xFF}, "010203"}));

// In ##SERIAL## only the inner marker goes, so one # stays on either side. An empty serial leaves
// nothing in the marker's place.
TEST(SerialFileName, EveryMarkerCaseSensitive) {
  EXPECT_EQ(SerialFileName("/data/#SERIAL#/scan_#SERIAL#.txt", "0A1B2C"), "/data/0A1B2C/scan_0A1B2C.txt");
  EXPECT_EQ(SerialFileName("/data/#serial#.txt", "0A1B2C"), "/data/#serial#.txt");
  EXPECT_EQ(SerialFileName("/data/##SERIAL##.txt", "0A1B2C"), "/data/#0A1B2C#.txt");
  EXPECT_EQ(SerialFileName("/data/scan.txt", "0A1B2C"), "/data/scan.txt");
  EXPECT_EQ(SerialFileName("/data/#SERIAL#.txt", ""), "/data/.txt");
}

}  // namespace
