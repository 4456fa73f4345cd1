/*
 * Two tables drive these tests: one checks which byte strings profile_text::IsValidUtf8 accepts,
 * the other what profile_text::FromFile makes of a stored value. Each row becomes a test named by
 * its first field. The two belong together: a stored value that is valid UTF-8 is expected back
 * unchanged, and one that is not is expected to be converted from a single-byte code page.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProfileText.h"

namespace {

using namespace std::string_literals;

struct Utf8Case {
  // Also the suffix of the test's name, so it must be unique within the table and hold no spaces
  // or punctuation.
  const char* name;
  std::string text;
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the row.
void PrintTo(const Utf8Case& row, std::ostream* out) { *out << row.name; }

class Utf8Validity : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, IsTold) { EXPECT_EQ(profile_text::IsValidUtf8(GetParam().text), GetParam().valid); }

// A hex escape swallows every hex digit after it, so the literal is split before the "e" that
// follows \x9F. The s suffix on NulByte keeps the text at 3 bytes; without it the string would end
// after "a". The overlong C0 AF would decode to 2F, a plain slash, ED A0 80 to the surrogate
// U+D800, and F4 90 80 80 to U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    testing::Values(
        Utf8Case{"Empty", "", true}, Utf8Case{"Ascii", "praxis@lumadent.example", true},
        Utf8Case{"Umlauts",
                 "M\xC3\xBCller Gr\xC3\xBC\xC3\x9F"
                 "e",
                 true},
        Utf8Case{"EuroSign", "\xE2\x82\xAC", true}, Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true},
        Utf8Case{"NulByte", "a\0b"s, true}, Utf8Case{"LatinOneUmlaut", "M\xFCller", false},
        Utf8Case{"Windows1252Euro", "\x80", false}, Utf8Case{"LoneContinuation", "\xBC", false},
        Utf8Case{"CutAtTheEnd", "M\xC3", false}, Utf8Case{"CutBeforeAscii", "\xE2\x82x", false},
        Utf8Case{"OverlongSlash", "\xC0\xAF", false}, Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", false},
        Utf8Case{"Surrogate", "\xED\xA0\x80", false}, Utf8Case{"PastTheLast", "\xF4\x90\x80\x80", false},
        Utf8Case{"LeadF5", "\xF5\x80\x80\x80", false}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

struct StoredCase {
  const char* name;
  std::string stored;
  std::string read;
};

void PrintTo(const StoredCase& row, std::ostream* out) { *out << row.name; }

class StoredValue : public testing::TestWithParam<StoredCase> {};

// The ANSI code page of a German or Western European Windows, as Linux takes it.
TEST_P(StoredValue, IsReadInUtf8) { EXPECT_EQ(profile_text::FromFile(GetParam().stored), GetParam().read); }

// The euro row tells Windows-1252 from Latin-1: byte 80 is the euro sign only in the former. FC
// alone is no valid UTF-8, so "M\xFCller" is converted and its umlaut becomes C3 BC.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValue,
    testing::Values(StoredCase{"AsciiKept", "Zahn-Demo-2026", "Zahn-Demo-2026"},
                    StoredCase{"Utf8Kept", "M\xC3\xBCller", "M\xC3\xBCller"},
                    StoredCase{"UmlautsOfTheEarlierVersion",
                               "M\xFCller Gr\xFC\xDF"
                               "e \xC4\xD6\xE4\xF6",
                               "M\xC3\xBCller Gr\xC3\xBC\xC3\x9F"
                               "e \xC3\x84\xC3\x96\xC3\xA4\xC3\xB6"},
                    StoredCase{"EuroOfTheEarlierVersion", "Preis 5\x80", "Preis 5\xE2\x82\xAC"},
                    StoredCase{"PathOfTheEarlierVersion", "C:\\Praxis M\xFCller\\scans.txt",
                               "C:\\Praxis M\xC3\xBCller\\scans.txt"}),
    [](const testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

}  // namespace
