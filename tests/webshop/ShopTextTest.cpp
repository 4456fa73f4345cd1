#include <ShopText.h>
#include <gtest/gtest.h>

namespace {

struct MaskCase {
  const char* name;
  const char* bytes;
  const char* token;
  const char* masked;
};

class MaskSecretsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsTest, LeavesNoSecretAndEverythingElseAsItWas) {
  EXPECT_EQ(MaskSecrets(GetParam().bytes, GetParam().token), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MaskSecretsTest,
    ::testing::Values(MaskCase{"CartAnswer", R"({"apiAlias":"cart","token":"Tok3n","lineItems":[]})", "Tok3n",
                               R"({"apiAlias":"cart","token":"***","lineItems":[]})"},
                      MaskCase{"TokenInAMessage", R"({"errors":{"x":{"message":"cart Tok3n is locked"}}})",
                               "Tok3n", R"({"errors":{"x":{"message":"cart *** is locked"}}})"},
                      MaskCase{"EveryOccurrence", "Tok3nTok3n and Tok3n", "Tok3n", "****** and ***"},
                      MaskCase{"MembersWithoutAKnownToken", R"({"contextToken" : "a\"b","n":{"token":"c"}})",
                               "", R"({"contextToken" : "***","n":{"token":"***"}})"},
                      MaskCase{"OtherTokenOfAnEarlierLogin", R"({"token":"old","data":"Tok3n"})", "Tok3n",
                               R"({"token":"***","data":"***"})"},
                      MaskCase{"NonStringValuesStay", R"({"token":null,"contextToken":5})", "",
                               R"({"token":null,"contextToken":5})"},
                      MaskCase{"NamesAsValuesStay", R"(["token","contextToken"])", "",
                               R"(["token","contextToken"])"},
                      MaskCase{"MemberTextInsideAStringStays", R"({"a":"\"token\":\"x\""})", "",
                               R"({"a":"\"token\":\"x\""})"},
                      MaskCase{"OtherMembersStay", R"({"tokens":"a","myToken":"b"})", "",
                               R"({"tokens":"a","myToken":"b"})"},
                      MaskCase{"NoJson", "Service Unavailable", "Tok3n", "Service Unavailable"},
                      MaskCase{"UnterminatedValue", R"({"token":"abc)", "", R"({"token":"abc)"},
                      MaskCase{"Empty", "", "Tok3n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShopTextTest, IsShownLikeEveryLoggedValue) {
  EXPECT_EQ(ShopText("{\"token\":\"T\",\"label\":\"Zahnb\xC3\xBCrste\"}", "T"),
            QStringLiteral("{\"token\":\"***\",\"label\":\"ZahnbÃ¼rste\"}"));
}

}  // namespace
