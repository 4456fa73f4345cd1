/*
 * Checks how the ini functions read, edit and convert text held in memory, so no file is involved.
 * Rows of the tables become single tests that ask for a key of the section GLOBAL and compare the
 * outcome with the row. The write tests read each edited text back through ReadValue, so writer
 * and reader have to agree on what a line means. Random text then repeats that round trip on input
 * no table would think of. The last two tables fix how a stored value turns into a number or a
 * truth value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "IniText.h"

namespace {

using namespace std::string_literals;

// The text is a std::string because some rows hold NUL bytes. An expected nullopt means the key is
// not there, which differs from "", a key that is there with an empty value.
struct ReadCase {
  const char* name;
  std::string text;
  const char* key;
  std::optional<std::string> expected;
};

// GoogleTest picks this up by the argument's type. A failure then shows the row's name, not the
// raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheValueAsTheProfileReaderDoes) {
  const auto& c = GetParam();
  // The section is asked for in capitals even where the row's text has [global], so such rows also
  // test that section names ignore case.
  EXPECT_EQ(ini::ReadValue(c.text, "GLOBAL", c.key), c.expected);
}

// FirstSectionCounts has A only under the second [GLOBAL], and the search ends with the first,
// hence nullopt. UnclosedSectionIsNoHeader stays in GLOBAL because "[OTHER" lacks its bracket, so
// A=1 is found. OnlyOnePairStripped turns ""x"" into "x" with one pair of quotes left. Rows with a
// NUL need the s suffix, as a plain literal would end at that byte. The row names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    testing::Values(
        ReadCase{"Plain", "[GLOBAL]\nTIMEOUT=250\n", "TIMEOUT", "250"},
        ReadCase{"NamesIgnoreCase", "[global]\nTimeOut=7\n", "TIMEOUT", "7"},
        ReadCase{"BlanksTrimmed", "  [ GLOBAL ]  \n \t USED_PORT \t=\t 3 \t\n", "USED_PORT", "3"},
        ReadCase{"CrLf", "[GLOBAL]\r\nA=1\r\nB=2\r\n", "A", "1"},
        ReadCase{"DoubleQuotesStripped", "[GLOBAL]\nA=\"x y\"\n", "A", "x y"},
        ReadCase{"SingleQuotesStripped", "[GLOBAL]\nA='x'\n", "A", "x"},
        ReadCase{"OnlyOnePairStripped", "[GLOBAL]\nA=\"\"x\"\"\n", "A", "\"x\""},
        ReadCase{"MismatchedQuotesKept", "[GLOBAL]\nA=\"x'\n", "A", "\"x'"},
        ReadCase{"LoneQuoteKept", "[GLOBAL]\nA=\"\n", "A", "\""},
        ReadCase{"EmptyValueIsPresent", "[GLOBAL]\nA=\n", "A", ""},
        ReadCase{"FirstEqualsSplits", "[GLOBAL]\nURL=https://x/?a=b\n", "URL", "https://x/?a=b"},
        ReadCase{"FirstKeyCounts", "[GLOBAL]\nA=1\na=2\n", "A", "1"},
        ReadCase{"FirstSectionCounts", "[GLOBAL]\nB=1\n[GLOBAL]\nA=2\n", "A", std::nullopt},
        ReadCase{"OtherSectionIgnored", "[OTHER]\nA=1\n[GLOBAL]\nB=2\n", "A", std::nullopt},
        ReadCase{"KeyBeforeAnySection", "A=1\n[GLOBAL]\n", "A", std::nullopt},
        ReadCase{"LinesWithoutEqualsIgnored", "[GLOBAL]\nA\nA=5\n", "A", "5"},
        ReadCase{"CommentIgnored", "[GLOBAL]\n;A=1\nA=2\n", "A", "2"},
        ReadCase{"MissingKey", "[GLOBAL]\nA=1\n", "B", std::nullopt},
        ReadCase{"MissingSection", "A=1\n", "A", std::nullopt}, ReadCase{"EmptyText", "", "A", std::nullopt},
        ReadCase{"NoFinalLineEnd", "[GLOBAL]\nA=last", "A", "last"},
        ReadCase{"Utf8BomAndUmlauts", "\xEF\xBB\xBF[GLOBAL]\nUSERNAME_INPUT=J\xC3\xBCrgen\n",
                 "USERNAME_INPUT", "J\xC3\xBCrgen"},
        ReadCase{"Exactly511", "[GLOBAL]\nA=" + std::string(511, 'x') + "\n", "A", std::string(511, 'x')},
        ReadCase{"Long", "[GLOBAL]\nA=" + std::string(100000, 'y') + "\n", "A", std::string(100000, 'y')},
        ReadCase{"BinaryBytesKept", "[GLOBAL]\nA=\x01\x00\xFF\xFE z\n"s, "A", "\x01\x00\xFF\xFE z"s},
        ReadCase{"NulInKeyDoesNotMatch", "[GLOBAL]\nA\0=1\n"s, "A", std::nullopt},
        ReadCase{"UnclosedSectionIsNoHeader", "[GLOBAL]\n[OTHER\nA=1\n", "A", "1"},
        ReadCase{"EmptyKeyAsked", "[GLOBAL]\n=1\n", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds the whole text before and after the edit, so a row also says which line ends and which
// neighbouring lines must survive.
struct WriteCase {
  const char* name;
  std::string before;
  const char* key;
  const char* value;
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheKeysLine) {
  const auto& c = GetParam();
  const auto edited = ini::WithValue(c.before, "GLOBAL", c.key, c.value);
  // Stops the test here on a refusal, because the lines below dereference the optional.
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(*edited, c.after);
  // An absent key would give nullopt, which equals no string. ReplaceWithEmpty therefore passes
  // only if the key is still there with an empty value.
  EXPECT_EQ(ini::ReadValue(*edited, "GLOBAL", c.key), c.value);
}

// New lines take the line end the text already uses, and CR LF where it has none: "[X]" grows with
// CR LF, "[X]\nA=1" with LF. A replacement keeps everything up to the equals sign and drops the
// rest, so "  user = old  " becomes "  user =x". An added key goes after the section's last entry
// but before the blank line that follows it. The Utf8 literals are split before the "e" because it
// is a hex digit and would be taken into the escape \x9F.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    testing::Values(
        WriteCase{"NewTextGetsCrLf", "", "A", "1", "[GLOBAL]\r\nA=1\r\n"},
        WriteCase{"OneLineWithoutEndGetsCrLf", "[X]", "A", "1", "[X]\r\n[GLOBAL]\r\nA=1\r\n"},
        WriteCase{"ReplaceInPlaceCrLf", "; note\r\n[GLOBAL]\r\nA=1\r\nB=2\r\n[X]\r\nA=9\r\n", "A", "new",
                  "; note\r\n[GLOBAL]\r\nA=new\r\nB=2\r\n[X]\r\nA=9\r\n"},
        WriteCase{"ReplaceKeepsKeySpelling", "[global]\n  user = old  \nz=1\n", "USER", "x",
                  "[global]\n  user =x\nz=1\n"},
        WriteCase{"ReplaceWithEmpty", "[GLOBAL]\nA=1\n", "A", "", "[GLOBAL]\nA=\n"},
        WriteCase{"ReplaceLastLineWithoutEnd", "[GLOBAL]\nA=1", "A", "2", "[GLOBAL]\nA=2"},
        WriteCase{"AddAtEndOfSection", "[GLOBAL]\r\nA=1\r\n\r\n[X]\r\nB=1\r\n", "B", "2",
                  "[GLOBAL]\r\nA=1\r\nB=2\r\n\r\n[X]\r\nB=1\r\n"},
        WriteCase{"AddToEmptySection", "[GLOBAL]\n[X]\n", "A", "1", "[GLOBAL]\nA=1\n[X]\n"},
        WriteCase{"AddAfterLastLineWithoutEnd", "[GLOBAL]\nA=1", "B", "2", "[GLOBAL]\nA=1\nB=2\n"},
        WriteCase{"AddSection", "[X]\r\nA=1\r\n", "A", "2", "[X]\r\nA=1\r\n[GLOBAL]\r\nA=2\r\n"},
        WriteCase{"AddSectionAfterTextWithoutEnd", "[X]\nA=1", "A", "2", "[X]\nA=1\n[GLOBAL]\nA=2\n"},
        WriteCase{"OnlyFirstSectionTouched", "[GLOBAL]\nA=1\n[GLOBAL]\nA=1\n", "A", "2",
                  "[GLOBAL]\nA=2\n[GLOBAL]\nA=1\n"},
        WriteCase{"Long", "[GLOBAL]\nA=1\n", "A", "0123456789abcdef0123456789abcdef0123456789abcdef",
                  "[GLOBAL]\nA=0123456789abcdef0123456789abcdef0123456789abcdef\n"},
        WriteCase{"Utf8", "[GLOBAL]\nA=1\n", "A",
                  "Gr\xC3\xBC\xC3\x9F"
                  "e",
                  "[GLOBAL]\nA=Gr\xC3\xBC\xC3\x9F"
                  "e\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal is nullopt and not a shortened or cleaned value, so a caller can tell that nothing was
// edited.
TEST(IniWrite, RefusesWhatWouldNotReadBackAsOneKey) {
  const std::string text = "[GLOBAL]\nA=1\n";
  // Written as it stands, the first value would end A's line after "x" and add a second key,
  // INJECTED. The s suffix keeps the NUL in the third, which would otherwise be a harmless "x".
  for (const auto& value : {"x\nINJECTED=1"s, "x\r"s, "x\0y"s}) {
    EXPECT_EQ(ini::WithValue(text, "GLOBAL", "A", value), std::nullopt) << value;
  }
  // Each key would read back as something else or not at all: "A=B" splits at its first equals
  // sign into the key A, ";A" is a comment, and the blank ones trim to nothing.
  for (const char* key : {"", "  ", "A=B", "A\nB", "[A]", ";A"}) {
    EXPECT_EQ(ini::WithValue(text, "GLOBAL", key, "1"), std::nullopt) << key;
  }
}

// The seed is fixed, so a failure comes back on the next run with the same standard library. The
// distributions may yield other texts with another library.
TEST(IniWrite, AnyTextTakesTheKeyAndKeepsItReadable) {
  // Garbage: random bytes with many line ends, brackets and equals signs.
  std::mt19937 random(20240611);
  // The s suffix matters: without it the string would end at the NUL, and the bytes after it would
  // never be drawn. The letters of GLOBAL in both cases give partial and, now and then, whole
  // section names a chance.
  const std::string alphabet = "[]=;\r\n\t \"'GLOBALgloba\0\xFF\xEF\xBB\xBF"s;
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  // Zero is included, so empty texts can occur too.
  std::uniform_int_distribution<std::size_t> length(0, 400);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (std::size_t i = length(random); i > 0; --i) text += alphabet[pick(random)];
    // The result is dropped on purpose, as random text may or may not hold the key. The call only
    // has to return.
    ini::ReadValue(text, "GLOBAL", "A");
    const auto edited = ini::WithValue(text, "GLOBAL", "A", "value");
    ASSERT_TRUE(edited.has_value());
    ASSERT_EQ(ini::ReadValue(*edited, "GLOBAL", "A"), "value") << testing::PrintToString(text);
    // The second write meets a text that already has the key and must replace it. The first of two
    // equal keys counts, so a writer that merely added another line below would still read back
    // "value" and fail.
    const auto again = ini::WithValue(*edited, "GLOBAL", "A", "other");
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(ini::ReadValue(*again, "GLOBAL", "A"), "other") << testing::PrintToString(text);
  }
}

// These rows have no name, so GoogleTest numbers the tests by their place in the table.
struct IntCase {
  const char* text;
  std::int32_t expected;
};

class ProfileIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(ProfileIntTest, ConvertsTheLeadingNumber) {
  EXPECT_EQ(ini::ParseProfileInt(GetParam().text), GetParam().expected);
}

// Blanks and one sign may lead, then digits count up to the first other character: "250ms" gives
// 250, "0x10" gives 0, and "- 5" gives 0 because a blank follows the sign. Large numbers wrap to
// 32 bits, so 2147483648 becomes the least value, spelled -2147483647 - 1 as 2147483648 does not
// fit an int. Above 4294967295 the result stays -1, with a minus sign too, whereas "-4294967295"
// is still in range and wraps to 1.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileIntTest,
                         testing::Values(IntCase{"1000", 1000}, IntCase{"250ms", 250}, IntCase{"abc", 0},
                                         IntCase{"-5", -5}, IntCase{"  42", 42}, IntCase{"+7", 7},
                                         IntCase{"- 5", 0}, IntCase{"-", 0}, IntCase{"0x10", 0},
                                         IntCase{"2147483647", 2147483647},
                                         IntCase{"2147483648", -2147483647 - 1}, IntCase{"4294967295", -1},
                                         IntCase{"4294967296", -1}, IntCase{"99999999999999999999999", -1},
                                         IntCase{"-99999999999999999999999", -1}, IntCase{"-4294967295", 1},
                                         IntCase{"007", 7}));

struct BoolCase {
  const char* text;
  bool expected;
};

class ProfileBoolTest : public testing::TestWithParam<BoolCase> {};

TEST_P(ProfileBoolTest, TakesWordsAndNumbers) {
  // BoolCase has no PrintTo, so the text is added to the message to tell which row failed.
  EXPECT_EQ(ini::ParseProfileBool(GetParam().text), GetParam().expected) << GetParam().text;
}

// The words yes and true count in either case, but only whole, so "truex" is false. Other text
// goes by its leading number, and anything but zero is true, even "-1" or a number too large for
// 32 bits. "on" is neither such a word nor a number and therefore false.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileBoolTest,
                         testing::Values(BoolCase{"1", true}, BoolCase{"yes", true}, BoolCase{"YES", true},
                                         BoolCase{"True", true}, BoolCase{"true", true}, BoolCase{"2", true},
                                         BoolCase{"-1", true}, BoolCase{"99999999999", true},
                                         BoolCase{"0", false}, BoolCase{"FALSE", false},
                                         BoolCase{"NO", false}, BoolCase{"no", false}, BoolCase{"on", false},
                                         BoolCase{"x", false}, BoolCase{"-0", false},
                                         BoolCase{"truex", false}, BoolCase{"", false}));

}  // namespace
