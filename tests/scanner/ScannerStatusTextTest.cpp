/*
 * Checks the text of the scanner status codes with a table of pairs, including codes that have no
 * text of their own.
 */
#include <ScannerStatusText.h>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

namespace {

struct StatusCase {
  std::int32_t code;
  QString text;
};

class ScannerStatusTextTest : public testing::TestWithParam<StatusCase> {};

TEST_P(ScannerStatusTextTest, TextOfTheCode) {
  EXPECT_EQ(ScannerStatusText(GetParam().code), GetParam().text);
}

// The codes -5, -6, 1 and 3 lie in gaps between known ones and must not take a neighbour's text.
// INT32_MIN has no positive counterpart, so a lookup by the negated code would overflow.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScannerStatusTextTest,
    testing::Values(StatusCase{0, "Status OK"}, StatusCase{-1, "Communication error!"},
                    StatusCase{-2, "Bad parameter!"}, StatusCase{-3, "Setup error!"},
                    StatusCase{-4, "Invalid command number!"}, StatusCase{-7, "Checksum error!"},
                    StatusCase{-8, "Wrong character received!"}, StatusCase{-9, "General error!"},
                    StatusCase{2, "File not found!"}, StatusCase{5, "Access denied!"},
                    StatusCase{6, "Couldn't open file for writing"}, StatusCase{-5, "Unknown error!!!"},
                    StatusCase{-6, "Unknown error!!!"}, StatusCase{1, "Unknown error!!!"},
                    StatusCase{3, "Unknown error!!!"}, StatusCase{INT32_MIN, "Unknown error!!!"}));

}  // namespace
