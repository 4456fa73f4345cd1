#include <SecretMask.h>
#include <gtest/gtest.h>

namespace {

// A password with every kind of character a form can escape: a quote, a
// slash, a backslash, a blank, an umlaut and an ampersand.
constexpr char kPassword[] = "Pa\"\xC3\x9F\\/ x&1";
constexpr char kToken[] = "Tok3nX";

struct MaskCase {
  const char* name;
  const char* text;
  const char* masked;
};

class MaskEncodedSecretsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskEncodedSecretsTest, FindsTheSecretInEveryFormAndLeavesTheRest) {
  EXPECT_EQ(MaskEncodedSecrets(GetParam().text, {kPassword, kToken}), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MaskEncodedSecretsTest,
    ::testing::Values(
        MaskCase{"AsSent", "pw Pa\"\xC3\x9F\\/ x&1 end", "pw *** end"},
        MaskCase{"JsonAsTheProgramSendsIt", R"({"password":"Pa\"ß\\/ x&1","username":"u"})",
                 R"({"password":"***","username":"u"})"},
        MaskCase{"JsonWithEveryCharacterEscaped",
                 R"("\u0050\u0061\u0022\u00DF\u005c\u002f\u0020\u0078\u0026\u0031")", R"("***")"},
        MaskCase{"JsonAsciiOnlyWithEscapedSlash", R"("Pa\"\u00df\\\/ x\u00261")", R"("***")"},
        MaskCase{"UrlEncodedForm", "password=Pa%22%C3%9F%5C%2F+x%261&username=u", "password=***&username=u"},
        MaskCase{"UrlEncodedLowerCaseWithPercentBlank", "Pa%22%c3%9f%5c%2f%20x%261", "***"},
        MaskCase{"HtmlNamedEntities", "<td>Pa&quot;\xC3\x9F\\/ x&amp;1</td>", "<td>***</td>"},
        MaskCase{"HtmlNumericEntities", "Pa&#34;&#xDF;&#92;&#X2f;&#32;x&#38;1", "***"},
        MaskCase{"JsonBodyRepeatedInsideAJsonString",
                 R"({"detail":"bad body {\"password\":\"Pa\\\"ß\\\\/ x&1\"}"})",
                 R"({"detail":"bad body {\"password\":\"***\"}"})"},
        MaskCase{"JsonBodyOnAnHtmlErrorPage",
                 R"(<pre>{&quot;password&quot;:&quot;Pa\&quot;ß\\/ x&amp;1&quot;}</pre>)",
                 R"(<pre>{&quot;password&quot;:&quot;***&quot;}</pre>)"},
        MaskCase{"JsonBodyUrlEncoded", "body=%7B%22password%22%3A%22Pa%5C%22%C3%9F%5C%5C%2F%20x%261%22%7D",
                 "body=%7B%22password%22%3A%22***%22%7D"},
        MaskCase{"EscapedUnicodeInsideAJsonString", R"({"detail":"token \\u0054ok3nX expired"})",
                 R"({"detail":"token *** expired"})"},
        MaskCase{"TokenEscapedAsTheShopDoes", R"({"detail":"context \u0054\u006F\u006B3nX unknown"})",
                 R"({"detail":"context *** unknown"})"},
        MaskCase{"EveryOccurrence", "Tok3nXTok3nX and Tok3nX", "****** and ***"},
        MaskCase{"APartThenTheWhole", "Tok3nTok3nX", "Tok3n***"},
        MaskCase{"APrefixAloneIsNoSecret", "Pa\"\xC3\x9F\\/ x and Tok3n", "Pa\"\xC3\x9F\\/ x and Tok3n"},
        MaskCase{"EscapesOfOtherTextStay", R"(a\"b %41 &amp; \u00e4 + &#x;)",
                 R"(a\"b %41 &amp; \u00e4 + &#x;)"},
        MaskCase{"AnEscapeCutShortStays", R"(Tok3n\u005)", R"(Tok3n\u005)"}, MaskCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaskEncodedSecretsTest, SurrogatePairsAndCharactersBeyondTheBasicPlane) {
  const std::string secret = "a\xF0\x9F\x98\x80z";  // a, U+1F600, z
  EXPECT_EQ(MaskEncodedSecrets(R"(x a\ud83d\ude00z x)", {secret}), "x *** x");
  EXPECT_EQ(MaskEncodedSecrets("x a&#128512;z x", {secret}), "x *** x");
  EXPECT_EQ(MaskEncodedSecrets("x a%F0%9F%98%80z x", {secret}), "x *** x");
  // Half a pair stands for no character, not even the replacement character.
  EXPECT_EQ(MaskEncodedSecrets(R"(a\ud83dz)", {"a\xEF\xBF\xBDz"}), R"(a\ud83dz)");
}

TEST(MaskEncodedSecretsTest, OverlappingPlacesBecomeOneMask) {
  EXPECT_EQ(MaskEncodedSecrets("xaaay", {"aa"}), "x***y");
  EXPECT_EQ(MaskEncodedSecrets("x Secret y", {"Secret", "cre"}), "x *** y");
}

TEST(MaskEncodedSecretsTest, EmptySecretsMaskNothing) {
  EXPECT_EQ(MaskEncodedSecrets("nothing secret", {"", ""}), "nothing secret");
  EXPECT_EQ(MaskEncodedSecrets("nothing secret", {}), "nothing secret");
}

TEST(MaskEncodedSecretsTest, ASecretMadeOfEscapeCharacters) {
  EXPECT_EQ(MaskEncodedSecrets(R"(x %25%5C+ y %\+ z)", {"%\\+"}), "x *** y *** z");
  EXPECT_EQ(MaskEncodedSecrets(R"("\\\\")", {"\\\\"}), R"("***")");
}

}  // namespace
