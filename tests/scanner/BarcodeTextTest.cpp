/*
 * Checks how a raw scanner record becomes text and how the barcode list words its rows and header.
 * Record cases form a table that one parameterized test runs through FormatBarcodeText(), each row
 * giving bytes, reported length, both modes and the expected text. Two plain tests cover the list
 * side.
 */
#include <BarcodeText.h>
#include <ScannerLibrary.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QStringPrinter.h"

namespace {

struct FormatCase {
  const char* name;
  // A std::string, because rows with a zero byte need an explicit length to keep what follows it.
  std::string bytes;  // the record from byte 0, header included
  // Counted from byte 0 as well: 13 digits after the 2 header bytes give 15. It may be negative or
  // exceed the buffer.
  std::int32_t length;
  std::int32_t textMode;
  std::int32_t trailerMode;
  QString expected;
};

class FormatBarcodeTextTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatBarcodeTextTest, TextOfTheRecord) {
  const FormatCase& row = GetParam();
  // The buffer the listing hands to the library: nothing lies beyond it.
  std::vector<std::uint8_t> buffer(ScannerLibrary::kRecordSize, 0);
  // A row may hold at most kRecordSize bytes, which kFull reaches exactly; the rest of the buffer
  // stays zero.
  std::copy(row.bytes.begin(), row.bytes.end(), buffer.begin());
  EXPECT_EQ(FormatBarcodeText(buffer, row.length, row.textMode, row.trailerMode), row.expected);
}

const std::string kFull = "hd" + std::string(ScannerLibrary::kRecordSize - 2, 'x');

// For "trailer", 10 bytes less 2 of header and 4 of trailer leave "ABCD". A zero byte ends the
// text, which is then padded on the left to its former width: 3 of 8 characters get five spaces. A
// length beyond the buffer is cut to it, and a trailer lying wholly past the end costs no barcode
// characters.
INSTANTIATE_TEST_SUITE_P(
    Records, FormatBarcodeTextTest,
    testing::Values(
        FormatCase{"plain", "hd4006381333931", 15, 1, 0, "4006381333931"},
        FormatCase{"trailer", "hdABCDtttt", 10, 1, 1, "ABCD"},
        FormatCase{"zero byte fourth of eight", std::string("hdABC\0EFGH", 10), 10, 1, 0, "     ABC"},
        FormatCase{"zero byte first", std::string("hd\0BC", 5), 5, 1, 0, "   "},
        FormatCase{"bytes beyond the length", "hdABCDEF", 5, 1, 0, "ABC"},
        FormatCase{"high bytes widened", "hd\xE4\x80\xFF", 5, 1, 0,
                   QString::fromUtf16(u"\u00E4\u0080\u00FF")},
        FormatCase{"TAB kept", "hdA\tB", 5, 1, 0, "A\tB"}, FormatCase{"text mode 0", "hdABC", 5, 0, 0, ""},
        FormatCase{"text mode 2", "hdABC", 5, 2, 0, ""},
        FormatCase{"trailer mode 2 has no trailer", "hdABC", 5, 1, 2, "ABC"},
        FormatCase{"length 1", "hd", 1, 1, 0, ""}, FormatCase{"header only", "hd", 2, 1, 0, ""},
        FormatCase{"trailer only", "hdtttt", 6, 1, 1, ""},
        FormatCase{"shorter than the trailer", "hdttt", 5, 1, 1, ""},
        FormatCase{"negative length", "hdABC", -3, 1, 0, ""},
        FormatCase{"length beyond the buffer", kFull, 5000, 1, 0,
                   QString(ScannerLibrary::kRecordSize - 2, 'x')},
        FormatCase{"length beyond the buffer, trailer", kFull, 5000, 1, 1,
                   QString(ScannerLibrary::kRecordSize - 2, 'x')},
        FormatCase{"longest barcode with its trailer cut off", kFull, ScannerLibrary::kRecordSize + 4, 1, 1,
                   QString(ScannerLibrary::kRecordSize - 2, 'x')},
        FormatCase{"length of the buffer", kFull, ScannerLibrary::kRecordSize, 1, 0,
                   QString(ScannerLibrary::kRecordSize - 2, 'x')}),
    [](const testing::TestParamInfo<FormatCase>& info) {
      std::string name = info.param.name;
      // GoogleTest wants names of letters, digits and underscores: "TAB kept" becomes "TAB_kept".
      // Names must still differ from each other afterwards.
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

// A TAB is four spaces wherever it stands, not a jump to the next column stop; existing spaces are
// kept.
TEST(BarcodeRowText, EveryTabBecomesFourSpaces) {
  EXPECT_EQ(BarcodeRowText("A\tB"), "A    B");
  EXPECT_EQ(BarcodeRowText("\t\t"), "        ");
  EXPECT_EQ(BarcodeRowText("  AB "), "  AB ");
}

// With a count of 0 the mode no longer matters, and both give the same text.
TEST(ListingHeader, ByModeAndCount) {
  EXPECT_EQ(ListingHeader(ListingMode::StartUp, 3), "3 Barcode(s) gescannt:");
  EXPECT_EQ(ListingHeader(ListingMode::Read, 3), "3 Barcode(s) ausgelesen");
  EXPECT_EQ(ListingHeader(ListingMode::Read, 2147483647), "2147483647 Barcode(s) ausgelesen");
  EXPECT_EQ(ListingHeader(ListingMode::StartUp, 0), "keine Barcodes gefunden");
  EXPECT_EQ(ListingHeader(ListingMode::Read, 0), "keine Barcodes gefunden");
}

}  // namespace
