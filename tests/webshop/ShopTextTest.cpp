/*
 * Checks how text from the shop is masked and made fit to show. MaskSecrets puts *** in place of
 * the known password, the known token and the string values of token members, and its rows compare
 * the whole result, so a byte changed elsewhere fails as well. ShopText and BoxShopText mask too
 * but return a QString: the first shows one character per byte, the second reads UTF-8 and cuts
 * after 2048 bytes. The cases are table rows whose name member becomes part of the test name.
 */
#include <ShopText.h>
#include <gtest/gtest.h>

namespace {

// An empty password or token stands for a secret that is not known. A row with both empty can
// still expect *** in a token member, because its name alone marks the value.
struct MaskCase {
  const char* name;
  const char* bytes;
  const char* password;
  const char* token;
  const char* masked;
};

class MaskSecretsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsTest, LeavesNoSecretAndEverythingElseAsItWas) {
  EXPECT_EQ(MaskSecrets(GetParam().bytes, ShopSecrets{GetParam().password, GetParam().token}),
            GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"CartAnswer", R"({"apiAlias":"cart","token":"Tok3n","lineItems":[]})", "", "Tok3n",
                 R"({"apiAlias":"cart","token":"***","lineItems":[]})"},
        MaskCase{"TokenInAMessage", R"({"errors":{"x":{"message":"cart Tok3n is locked"}}})", "", "Tok3n",
                 R"({"errors":{"x":{"message":"cart *** is locked"}}})"},
        MaskCase{"EveryOccurrence", "Tok3nTok3n and Tok3n", "", "Tok3n", "****** and ***"},
        MaskCase{"MembersWithoutAKnownToken", R"({"contextToken" : "a\"b","n":{"token":"c"}})", "", "",
                 R"({"contextToken" : "***","n":{"token":"***"}})"},
        MaskCase{"OtherTokenOfAnEarlierLogin", R"({"token":"old","data":"Tok3n"})", "", "Tok3n",
                 R"({"token":"***","data":"***"})"},
        MaskCase{"NonStringValuesStay", R"({"token":null,"contextToken":5})", "", "",
                 R"({"token":null,"contextToken":5})"},
        MaskCase{"NamesAsValuesStay", R"(["token","contextToken"])", "", "", R"(["token","contextToken"])"},
        MaskCase{"MemberTextInsideAStringStays", R"({"a":"\"token\":\"x\""})", "", "",
                 R"({"a":"\"token\":\"x\""})"},
        MaskCase{"OtherMembersStay", R"({"tokens":"a","myToken":"b"})", "", "",
                 R"({"tokens":"a","myToken":"b"})"},
        MaskCase{"NoJson", "Service Unavailable", "", "Tok3n", "Service Unavailable"},
        MaskCase{"UnterminatedValue", R"({"token":"abc)", "", "", R"({"token":"abc)"},
        MaskCase{"Empty", "", "Geheim", "Tok3n", ""},
        MaskCase{"PasswordAndTokenTogether", R"({"password":"Geh\u0065im","token":"Tok3n","s":"Tok3n"})",
                 "Geheim", "Tok3n", R"({"password":"***","token":"***","s":"***"})"},
        MaskCase{"PasswordEscapedForAUrl", "username=u&password=G%C3%A4+hen", "G\xC3\xA4 hen", "",
                 "username=u&password=***"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShopTextTest, IsShownLikeEveryLoggedValue) {
  // The bytes C3 BC appear as two characters, one for each byte, whereas BoxShopText shows them as
  // ü.
  EXPECT_EQ(ShopText("{\"token\":\"T\",\"label\":\"Zahnb\xC3\xBCrste\"}", ShopSecrets{"", "T"}),
            QStringLiteral("{\"token\":\"***\",\"label\":\"ZahnbÃ¼rste\"}"));
}

struct BoxCase {
  const char* name;
  std::string text;
  QString shown;
};

class BoxShopTextTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxShopTextTest, ShowsAtMostTwoKibibytes) {
  EXPECT_EQ(BoxShopText(GetParam().text, ShopSecrets{"Geheim", "Tok3n"}), GetParam().shown);
}

const std::string kTwoKiB(2048, 'a');

// The limit counts bytes, not characters. In NotInsideACharacter the ü would occupy bytes 2048 and
// 2049, so the cut falls back to 2047 and 2 + 10 = 12 bytes are left over. In MaskedBeforeTheCut
// masking shortens 2150 bytes to 2147, and the 2048 shown end with *** and one b, which leaves 99.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoxShopTextTest,
    ::testing::Values(
        BoxCase{"Short", "Zahnb\xC3\xBCrste", QStringLiteral("Zahnbürste")},
        BoxCase{"ExactlyTheLimit", kTwoKiB, QString::fromStdString(kTwoKiB)},
        BoxCase{"OneByteMore", kTwoKiB + "b",
                QString::fromStdString(kTwoKiB) + QStringLiteral(" … (1 Bytes nicht angezeigt)")},
        BoxCase{"NotInsideACharacter", std::string(2047, 'a') + "\xC3\xBC" + std::string(10, 'b'),
                QString(2047, QLatin1Char('a')) + QStringLiteral(" … (12 Bytes nicht angezeigt)")},
        // Masked first, so that the cut leaves no part of the secret and
        // counts what the box would have shown.
        BoxCase{"MaskedBeforeTheCut", std::string(2044, 'a') + "Geheim" + std::string(100, 'b'),
                QString(2044, QLatin1Char('a')) + QStringLiteral("***b … (99 Bytes nicht angezeigt)")},
        BoxCase{"TokenEscapedByTheShop", R"(cart \u0054ok3n is locked)",
                QStringLiteral("cart *** is locked")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
