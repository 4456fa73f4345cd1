/*
 * Follows scanned rows through to the text of the cart request. ClassifyScan judges one row by its
 * length, CollectLineItems runs over a list whose first row is a header and yields a log and line
 * items, SumUpLineItems merges items of equal article number, and CartBody writes the items as
 * JSON, with text converted as in Utf8FromUtf16. The tests share no mutable state and can run in
 * any order. Expected logs and bodies are spelled out in full, so a changed blank, key order or
 * line break fails a test.
 */
#include <CartBody.h>
#include <LineItems.h>
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace {

// For an Invalid case the sku and quantity are never compared; the table fills them with an empty
// text and 0. The name becomes part of the test's name, so it must be unique in the table and free
// of blanks.
struct ScanCase {
  const char* name;
  std::u16string row;
  ScanClass scanClass;
  std::u16string sku;
  std::int32_t quantity;
};

class ClassifyScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ClassifyScanTest, ClassifiesByLengthAndReadsQuantity) {
  const ScanCase& c = GetParam();
  const ClassifiedScan scan = ClassifyScan(c.row);
  EXPECT_EQ(scan.scanClass, c.scanClass);
  // A rejected row must carry no item at all, not one with quantity 0: zero is a legal quantity
  // for an accepted row.
  if (c.scanClass == ScanClass::Invalid) {
    EXPECT_FALSE(scan.item.has_value());
    return;
  }
  // ASSERT rather than EXPECT, because the next lines dereference the optional and must not run
  // when it is empty.
  ASSERT_TRUE(scan.item.has_value());
  EXPECT_EQ(scan.item->sku, c.sku);
  EXPECT_EQ(scan.item->quantity, c.quantity);
  EXPECT_EQ(scan.item->type, "product");
}

// Length alone decides the class: seven units are an article number with quantity 1, twelve are
// seven units of article number and five of quantity. The five are read as leading blanks, at most
// one sign, then digits up to the first other character. So "0A002" gives 0, "  -12" gives -12,
// and "- 012" gives 0 because a blank after the sign ends the number. No digits still means an
// accepted row with quantity 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClassifyScanTest,
    testing::Values(
        ScanCase{"TwelveWithQuantity", u"123456700005", ScanClass::TwelveDigit, u"1234567", 5},
        ScanCase{"SevenOrdersOne", u"7654321", ScanClass::SevenDigit, u"7654321", 1},
        ScanCase{"FiveRejected", u"12345", ScanClass::Invalid, u"", 0},
        ScanCase{"ElevenRejected", u"12345670000", ScanClass::Invalid, u"", 0},
        ScanCase{"ThirteenRejected", u"1234567000010", ScanClass::Invalid, u"", 0},
        ScanCase{"EmptyRejected", u"", ScanClass::Invalid, u"", 0},
        ScanCase{"DigitsStopAtLetter", u"98765430A002", ScanClass::TwelveDigit, u"9876543", 0},
        ScanCase{"TwelveLetters", u"ABCDEFGHIJKL", ScanClass::TwelveDigit, u"ABCDEFG", 0},
        ScanCase{"NegativeQuantity", u"1234567-0002", ScanClass::TwelveDigit, u"1234567", -2},
        ScanCase{"PlusSign", u"1234567+0012", ScanClass::TwelveDigit, u"1234567", 12},
        ScanCase{"BlankBeforeDigits", u"1234567 0012", ScanClass::TwelveDigit, u"1234567", 12},
        ScanCase{"BlanksBeforeSign", u"1234567  -12", ScanClass::TwelveDigit, u"1234567", -12},
        ScanCase{"BlankAfterSign", u"1234567- 012", ScanClass::TwelveDigit, u"1234567", 0},
        ScanCase{"TwoSigns", u"1234567--012", ScanClass::TwelveDigit, u"1234567", 0},
        ScanCase{"OtherControlBlanks", u"1234567\v\f\r\n7", ScanClass::TwelveDigit, u"1234567", 7},
        // A nine-character barcode with one TAB, shown with four spaces in its place.
        ScanCase{"TabShownAsSpaces", u"1234567    9", ScanClass::TwelveDigit, u"1234567", 9},
        ScanCase{"SpacesInsideSku", u"12 45 7", ScanClass::SevenDigit, u"12 45 7", 1},
        ScanCase{"FullWidthDigitsAreNoDigits", u"1234567\uFF11\uFF12\uFF13\uFF14\uFF15",
                 ScanClass::TwelveDigit, u"1234567", 0},
        ScanCase{"LatinOneSeven", u"\u00C4BC\u00FF\u00E9FG", ScanClass::SevenDigit, u"\u00C4BC\u00FF\u00E9FG",
                 1},
        // Length counts UTF-16 code units: a pair makes seven characters eight.
        ScanCase{"SurrogatePairCountsTwice", u"123456\U0001F600", ScanClass::Invalid, u"", 0},
        ScanCase{"SurrogatePairInSeven", u"12345\U0001F600", ScanClass::SevenDigit, u"12345\U0001F600", 1}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// The rows of the worked example, header first.
const std::vector<std::u16string> kExampleRows = {
    u"6 Barcode(s) gescannt:", u"123456700005", u"7654321",      u"12345",
    u"123456700010",           u"1234567",      u"98765430A002",
};

TEST(CollectLineItemsTest, WorkedExampleLogAndItems) {
  const CollectedScans collected = CollectLineItems(kExampleRows);
  // The number in brackets is the row's position in the list, which works as a scan count because
  // the header holds position 0. Twelve-character rows show no quantity in the log, not even the
  // last one, whose quantity is 0.
  EXPECT_EQ(collected.log,
            u"\r\nLoading scanned products:"
            u"\r\n [1]123456700005 -> gültiger Scan (12-stellig)"
            u"\r\n [2]7654321 -> gültiger Scan (7-stellig) | Menge 1"
            u"\r\n [3]12345 -> ungültiger Scan (5-stellig)"
            u"\r\n [4]123456700010 -> gültiger Scan (12-stellig)"
            u"\r\n [5]1234567 -> gültiger Scan (7-stellig) | Menge 1"
            u"\r\n [6]98765430A002 -> gültiger Scan (12-stellig)");
  // Six rows give five items: "12345" is logged but dropped, while "98765430A002" stays with
  // quantity 0. Article 1234567 appears three times because collecting does not merge.
  const std::vector<LineItem> expected = {
      {u"1234567", 5}, {u"7654321", 1}, {u"1234567", 10}, {u"1234567", 1}, {u"9876543", 0},
  };
  EXPECT_EQ(collected.items, expected);
  EXPECT_EQ(CartBody(collected.items), R"({"items":[{"quantity":5,"sku":"1234567","type":"product"},)"
                                       R"({"quantity":1,"sku":"7654321","type":"product"},)"
                                       R"({"quantity":10,"sku":"1234567","type":"product"},)"
                                       R"({"quantity":1,"sku":"1234567","type":"product"},)"
                                       R"({"quantity":0,"sku":"9876543","type":"product"}]})");
}

TEST(CollectLineItemsTest, WorkedExampleSummed) {
  // 5 + 10 + 1 = 16 for article 1234567, written at the place of its first scan. The rejected row
  // adds nothing, and the line with quantity 0 is kept.
  const std::vector<LineItem> summed = SumUpLineItems(CollectLineItems(kExampleRows).items);
  EXPECT_EQ(CartBody(summed), R"({"items":[{"quantity":16,"sku":"1234567","type":"product"},)"
                              R"({"quantity":1,"sku":"7654321","type":"product"},)"
                              R"({"quantity":0,"sku":"9876543","type":"product"}]})");
}

TEST(CollectLineItemsTest, HeaderAloneOrNoRowsGiveOnlyTheFirstLine) {
  // An empty list has no header to skip, so reading the first row unconditionally would break
  // here.
  for (const std::vector<std::u16string>& rows :
       {std::vector<std::u16string>{}, std::vector<std::u16string>{u"keine Barcodes gefunden"}}) {
    const CollectedScans collected = CollectLineItems(rows);
    EXPECT_EQ(collected.log, u"\r\nLoading scanned products:");
    EXPECT_TRUE(collected.items.empty());
    EXPECT_EQ(CartBody(collected.items), R"({"items":[]})");
  }
}

TEST(CollectLineItemsTest, HeaderIsNeverClassifiedAndRejectedRowsKeepTheirIndex) {
  // A header that happens to have seven characters must not become an item.
  const std::vector<std::u16string> rows = {u"1111111", u"", u"ABCDEFG", u"12 456789 12"};
  const CollectedScans collected = CollectLineItems(rows);
  EXPECT_EQ(collected.log,
            u"\r\nLoading scanned products:"
            u"\r\n [1] -> ungültiger Scan (0-stellig)"
            u"\r\n [2]ABCDEFG -> gültiger Scan (7-stellig) | Menge 1"
            u"\r\n [3]12 456789 12 -> gültiger Scan (12-stellig)");
  // "12 456789 12" is cut after seven characters, blank included, giving "12 4567". The remaining
  // "89 12" is read up to its blank, giving 89.
  const std::vector<LineItem> expected = {{u"ABCDEFG", 1}, {u"12 4567", 89}};
  EXPECT_EQ(collected.items, expected);
}

// Rows whose articles the shop took before keep their index and give no
// line item; the others are classified as ever.
TEST(CollectLineItemsTest, RowsSentBeforeAreLoggedAndLeftOut) {
  const std::vector<std::u16string> rows = {u"3 Barcode(s) gescannt:", u"123456700005", u"7654321", u"12345",
                                            u"1111111"};
  // The flags run parallel to the rows, with an entry for the header too: entries 1 and 4 mark
  // "123456700005" and "1111111". The flag takes precedence over the class, so the log gives no
  // digit count for those rows.
  const CollectedScans collected = CollectLineItems(rows, {false, true, false, false, true});
  EXPECT_EQ(collected.log,
            u"\r\nLoading scanned products:"
            u"\r\n [1]123456700005 -> bereits übertragen"
            u"\r\n [2]7654321 -> gültiger Scan (7-stellig) | Menge 1"
            u"\r\n [3]12345 -> ungültiger Scan (5-stellig)"
            u"\r\n [4]1111111 -> bereits übertragen");
  const std::vector<LineItem> expected = {{u"7654321", 1}};
  EXPECT_EQ(collected.items, expected);
}

TEST(CollectLineItemsTest, IndexesBeyondNineAreWrittenInFull) {
  std::vector<std::u16string> rows(12, u"1234567");
  rows[11] = u"1";
  const CollectedScans collected = CollectLineItems(rows);
  EXPECT_TRUE(
      collected.log.ends_with(u"\r\n [10]1234567 -> gültiger Scan (7-stellig) | Menge 1"
                              u"\r\n [11]1 -> ungültiger Scan (1-stellig)"));
  // Of twelve rows, row 0 is the header and row 11 is too short, which leaves rows 1 to 10.
  EXPECT_EQ(collected.items.size(), 10U);
}

struct SumCase {
  const char* name;
  std::vector<LineItem> collected;
  std::vector<LineItem> summed;
};

class SumUpLineItemsTest : public testing::TestWithParam<SumCase> {};

// Comparing vectors checks the order of the lines as well as their totals.
TEST_P(SumUpLineItemsTest, MergesByExactArticleNumber) {
  EXPECT_EQ(SumUpLineItems(GetParam().collected), GetParam().summed);
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// In the overflow case 5 does not fit onto kMax, so a second line for 1234567 opens at the end,
// behind 7654321, and the following 2 makes it 7. The limit itself is still reachable: kMax - 1
// plus 1 stays on one line.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SumUpLineItemsTest,
    testing::Values(SumCase{"Empty", {}, {}},
                    SumCase{"SevenThenTwelve", {{u"1234567", 1}, {u"1234567", 3}}, {{u"1234567", 4}}},
                    SumCase{"KeepsPlaceOfFirst",
                            {{u"7654321", 3}, {u"1234567", 1}, {u"7654321", 2}},
                            {{u"7654321", 5}, {u"1234567", 1}}},
                    SumCase{"NegativeLowersTotal", {{u"1234567", 5}, {u"1234567", -2}}, {{u"1234567", 3}}},
                    SumCase{"ZeroQuantityKept", {{u"9876543", 0}}, {{u"9876543", 0}}},
                    SumCase{"LetterCaseNotMerged",
                            {{u"ABCDEFG", 1}, {u"abcdefg", 1}},
                            {{u"ABCDEFG", 1}, {u"abcdefg", 1}}},
                    SumCase{"SumAtTheLimit", {{u"1234567", kMax - 1}, {u"1234567", 1}}, {{u"1234567", kMax}}},
                    // A sum beyond 32 bits starts a further line; later scans add to it.
                    SumCase{"OverflowStartsNewLine",
                            {{u"1234567", kMax}, {u"7654321", 1}, {u"1234567", 5}, {u"1234567", 2}},
                            {{u"1234567", kMax}, {u"7654321", 1}, {u"1234567", 7}}},
                    SumCase{"UnderflowStartsNewLine",
                            {{u"1234567", kMin}, {u"1234567", -1}},
                            {{u"1234567", kMin}, {u"1234567", -1}}}),
    [](const testing::TestParamInfo<SumCase>& info) { return std::string(info.param.name); });

// The empty first row stands in for the header. Without the summing step both scans of 1234567
// reach the body as separate lines, 1 and 3; with it they become 4.
TEST(SumUpLineItemsTest, SummingOffKeepsDuplicatesApart) {
  const CollectedScans collected =
      CollectLineItems(std::vector<std::u16string>{u"", u"1234567", u"123456700003"});
  EXPECT_EQ(CartBody(collected.items), R"({"items":[{"quantity":1,"sku":"1234567","type":"product"},)"
                                       R"({"quantity":3,"sku":"1234567","type":"product"}]})");
  EXPECT_EQ(CartBody(SumUpLineItems(collected.items)),
            R"({"items":[{"quantity":4,"sku":"1234567","type":"product"}]})");
}

// The straightforward merge: search the summed lines from the start.
std::vector<LineItem> ReferenceSum(const std::vector<LineItem>& collected) {
  std::vector<LineItem> summed;
  for (const LineItem& item : collected) {
    auto line = summed.begin();
    while (line != summed.end() && line->sku != item.sku) {
      ++line;
    }
    if (line != summed.end()) {
      // Adds without a range check, so callers must keep totals within 32 bits. The random test
      // does: 5000 scans of at most 99999 stay below 500 million.
      line->quantity += item.quantity;
    } else {
      summed.push_back(item);
    }
  }
  return summed;
}

TEST(SumUpLineItemsTest, EqualsLinearSearchOnRandomScans) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(20240611);
  for (const std::size_t count : {1U, 10U, 500U, 5000U}) {
    for (const std::size_t articles : {1U, 3U, 50U, 4000U}) {
      std::uniform_int_distribution<std::size_t> article(0, articles - 1);
      std::uniform_int_distribution<std::int32_t> quantity(-9999, 99999);
      std::vector<LineItem> collected;
      for (std::size_t i = 0; i < count; ++i) {
        std::u16string sku = u"0000000";
        std::size_t n = article(random);
        // Writes the number from the right, keeping leading zeros: 42 sets position 6 to '2' and
        // position 5 to '4', giving "0000042". At most 3999 is drawn, so the first position is
        // still '0' afterwards.
        for (std::size_t pos = 7; pos-- > 0 && n > 0; n /= 10) {
          sku[pos] = static_cast<char16_t>(u'0' + n % 10);
        }
        // Every third scan gets a letter in front, so the same number occurs under two article
        // numbers that must stay apart.
        if (i % 3 == 0) {
          sku[0] = u'a';
        }
        collected.push_back({sku, quantity(random)});
      }
      EXPECT_EQ(SumUpLineItems(collected), ReferenceSum(collected))
          << count << " scans, " << articles << " articles";
    }
  }
}

// Both texts are string objects, not literals, so that the "Nul" case can hold one zero character;
// a plain literal would end before it.
struct Utf8Case {
  const char* name;
  std::u16string text;
  std::string utf8;
};

class Utf8FromUtf16Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8FromUtf16Test, ConvertsAndReplacesLoneSurrogates) {
  EXPECT_EQ(Utf8FromUtf16(GetParam().text), GetParam().utf8);
}

// A surrogate without its partner becomes the three bytes EF BF BD, and the character after it
// survives, as in "HighBeforeLetter". A swapped pair counts as two lone ones and gives the
// replacement twice.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8FromUtf16Test,
    testing::Values(Utf8Case{"Ascii", u"1234567", "1234567"},
                    Utf8Case{"Nul", std::u16string(1, u'\0'), std::string(1, '\0')},
                    Utf8Case{"LatinOne", u"\u00E4\u00FF", "\xC3\xA4\xC3\xBF"},
                    Utf8Case{"ThreeBytes", u"\u20AC\uFFFF", "\xE2\x82\xAC\xEF\xBF\xBF"},
                    Utf8Case{"Pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                    Utf8Case{"LoneHighAtEnd", u"ab\xD83D", "ab\xEF\xBF\xBD"},
                    Utf8Case{"LoneLow", u"\xDE00x", "\xEF\xBF\xBDx"},
                    Utf8Case{"HighBeforeLetter", u"\xD83Dx", "\xEF\xBF\xBDx"},
                    Utf8Case{"SwappedPair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(CartBodyTest, NonAsciiRowsGoOutAsValidUtf8) {
  // Scanner bytes 0x80 to 0xFF are widened to characters of the same code;
  // a lone surrogate cannot come from the scanner but must not break the body.
  const std::vector<std::u16string> rows = {u"", u"\u00C4\u00D6\u00DC\u00DF\u00E9\u00FF\u0080",
                                            u"\xD800"
                                            u"23456000002"};
  const std::string body = CartBody(CollectLineItems(rows).items);
  // The lone surrogate counts as one of the seven units, so the article number is the replacement
  // character plus "234560", and "00002" gives 2. The literal is split after \xBD because a hex
  // escape would swallow the digits that follow.
  EXPECT_EQ(
      body,
      "{\"items\":[{\"quantity\":1,\"sku\":\"\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA9\xC3\xBF\xC2\x80\","
      "\"type\":\"product\"},{\"quantity\":2,\"sku\":\"\xEF\xBF\xBD"
      "234560\",\"type\":\"product\"}]}");
  // The library's parser rejects malformed UTF-8 by throwing, so getting past this line shows the
  // body is valid.
  const nlohmann::json parsed = nlohmann::json::parse(body);
  EXPECT_EQ(parsed["items"][0]["sku"], "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA9\xC3\xBF\xC2\x80");
}

TEST(CartBodyTest, EscapesOnlyWhatJsonRequires) {
  const std::vector<LineItem> items = {{u"1\"3\\5/\u0001", 1}, {u"12\t4\n67", -3}};
  EXPECT_EQ(CartBody(items), R"({"items":[{"quantity":1,"sku":"1\"3\\5/\u0001","type":"product"},)"
                             R"({"quantity":-3,"sku":"12\t4\n67","type":"product"}]})");
}

// The body is written by hand; the JSON library's text is the reference.
TEST(CartBodyTest, IsTheJsonLibrarysCompactText) {
  std::vector<LineItem> items;
  // Puts each code from 0 to 255 inside an article number, covering control characters, quote and
  // backslash, while the quantities run from -128 to 127.
  for (char16_t c = 0; c < 0x100; ++c) {
    items.push_back({std::u16string(u"12") + c + u"456", static_cast<std::int32_t>(c) - 128});
  }
  items.push_back({u"\u20AC\U0001F600\xD800x", std::numeric_limits<std::int32_t>::min()});
  items.push_back({u"", std::numeric_limits<std::int32_t>::max()});

  nlohmann::json lines = nlohmann::json::array();
  for (const LineItem& item : items) {
    // The library's dump throws on invalid UTF-8, so the text is converted first. The reference
    // thus shares Utf8FromUtf16 with the tests above, which check the conversion on its own.
    lines.push_back({{"quantity", item.quantity}, {"sku", Utf8FromUtf16(item.sku)}, {"type", item.type}});
  }
  // The library keeps object keys sorted, hence quantity, sku, type, and dump without arguments
  // adds no white space. The handwritten body must match both.
  EXPECT_EQ(CartBody(items), nlohmann::json({{"items", lines}}).dump());
}

}  // namespace
