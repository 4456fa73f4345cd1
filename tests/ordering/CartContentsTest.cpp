/*
 * Checks the way from a cart's JSON to the decision whether the shop took an order.
 * ReadCartContents turns the text into lines with article and quantity, or into nothing when it is
 * no cart; JudgeCart then compares those quantities with what was recorded before sending.
 * ArticleFact and ArticleOfFact write such a record as one line of text and read it back, so both
 * have to agree on the format.
 */
#include <CartContents.h>
#include <CartJudgement.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The second line's id is 1234567 but its product number is 7654321, so a lookup by id would count
// it for the wrong article. Article 1234567 stands in two lines, 3 and 4 pieces, which add up to
// 7. The promotion has no product number and still counts as a line.
TEST(ReadCartContents, NamesEachLineByItsProductNumberNotTheShopsId) {
  const std::optional<CartContents> cart = ReadCartContents(
      R"({"apiAlias":"cart","price":{"totalPrice":1242.0},"currency":{"isoCode":"EUR","symbol":"€"},)"
      R"("lineItems":[{"id":"ec75ca32","referencedId":"ec75ca32","label":"Zahnbürste","quantity":3,)"
      R"("payload":{"productNumber":"1234567"},"price":{"unitPrice":2.5,"totalPrice":7.5}},)"
      R"({"id":"1234567","referencedId":"1234567","quantity":2,"payload":{"productNumber":"7654321"}},)"
      R"({"id":"p","quantity":1,"type":"promotion","payload":{}},)"
      R"({"id":"x","quantity":4,"payload":{"productNumber":"1234567"},"price":{"unitPrice":"2,50"}}]})");

  ASSERT_TRUE(cart);
  ASSERT_EQ(cart->lines.size(), 4u);
  EXPECT_EQ(cart->lines[0].article, "1234567");
  EXPECT_EQ(cart->lines[0].label, "Zahnbürste");
  EXPECT_EQ(cart->lines[0].unitPrice, 2.5);
  EXPECT_EQ(cart->lines[0].totalPrice, 7.5);
  EXPECT_FALSE(cart->lines[1].unitPrice);
  EXPECT_FALSE(cart->lines[3].unitPrice) << "a price that is no number is left out";
  EXPECT_EQ(cart->total, 1242.0);
  EXPECT_EQ(cart->currency, "€");
  EXPECT_EQ(cart->QuantityOf("1234567"), 7);
  EXPECT_EQ(cart->QuantityOf("7654321"), 2);
  EXPECT_EQ(cart->QuantityOf("ec75ca32"), 0);
  EXPECT_EQ(cart->QuantityOf("9999999"), 0);
}

// One line with a missing, textual or fractional quantity spoils the whole cart, since a sum
// without that line could pass for a real quantity.
TEST(ReadCartContents, AnAnswerThatIsNoCartTellsNothing) {
  for (const char* answer :
       {"", "OK", "[]", R"({"errors":[]})", R"({"lineItems":{}})", R"({"lineItems":[{"payload":{}}]})",
        R"({"lineItems":[{"quantity":"3","payload":{"productNumber":"1234567"}}]})",
        R"({"lineItems":[{"quantity":1.5,"payload":{"productNumber":"1234567"}}]})",
        R"({"lineItems":[7]})"}) {
    EXPECT_FALSE(ReadCartContents(answer)) << answer;
  }
  // An empty cart is a valid reading and must differ from an unreadable one: JudgeCart can draw
  // conclusions only from the former.
  const std::optional<CartContents> empty = ReadCartContents(R"({"lineItems":[],"currency":"EUR"})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->lines.empty());
  EXPECT_FALSE(empty->total);
  EXPECT_EQ(empty->currency, "EUR");
}

// Fills in only article and quantity, with prices and total left unset.
CartContents Holding(std::vector<std::pair<std::string, long long>> quantities) {
  CartContents cart;
  for (auto& [article, quantity] : quantities) {
    cart.lines.push_back(CartLine{.article = article, .quantity = quantity});
  }
  return cart;
}

struct JudgeCase {
  const char* name;
  std::vector<RecordedArticle> recorded;
  // Empty stands for a cart that could not be read.
  std::optional<CartContents> now;
  CartJudgement expected;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of JudgeCase;
// otherwise a failure would not show the row's name as its value.
void PrintTo(const JudgeCase& row, std::ostream* out) { *out << row.name; }

class JudgeCartTest : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeCartTest, TheCartTellsWhatTheShopTook) {
  EXPECT_EQ(JudgeCart(GetParam().recorded, GetParam().now), GetParam().expected);
}

// Each entry is article, quantity held before, quantity sent. Taken therefore needs exactly 0 + 2
// = 2 pieces of 1234567 and 3 + 1 = 4 of 7654321.
const std::vector<RecordedArticle> kSent = {{"1234567", 0, 2}, {"7654321", 3, 1}};

// An article absent from the cart counts as 0, so "no article changed" lists only 7654321. With 0
// pieces sent, or nothing recorded, taken and not taken would look alike, hence Unclear.
INSTANTIATE_TEST_SUITE_P(
    Carts, JudgeCartTest,
    testing::Values(
        JudgeCase{"every article risen by what was sent", kSent, Holding({{"7654321", 4}, {"1234567", 2}}),
                  CartJudgement::Taken},
        JudgeCase{"other articles beside them", kSent,
                  Holding({{"1234567", 2}, {"7654321", 4}, {"5555555", 9}}), CartJudgement::Taken},
        JudgeCase{"no article changed", kSent, Holding({{"7654321", 3}}), CartJudgement::NothingTaken},
        JudgeCase{"only some risen", kSent, Holding({{"1234567", 2}, {"7654321", 3}}),
                  CartJudgement::Unclear},
        JudgeCase{"risen by more than was sent", kSent, Holding({{"1234567", 4}, {"7654321", 5}}),
                  CartJudgement::Unclear},
        JudgeCase{"fallen below what it held", kSent, Holding({{"1234567", 2}}), CartJudgement::Unclear},
        JudgeCase{"the cart could not be read", kSent, std::nullopt, CartJudgement::Unclear},
        JudgeCase{"nothing recorded", {}, Holding({}), CartJudgement::Unclear},
        JudgeCase{"nothing sent would show",
                  {{"1234567", 2, 0}},
                  Holding({{"1234567", 2}}),
                  CartJudgement::Unclear}),
    [](const testing::TestParamInfo<JudgeCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        // GoogleTest wants only letters, digits and underscores in test names. The cast is needed
        // because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(ArticleFact, ReadsBackWhatItWrote) {
  // The article may hold spaces or be empty, so it has to be read as the whole rest of the line,
  // not as one word.
  for (const RecordedArticle& article :
       {RecordedArticle{"1234567", 0, 2}, RecordedArticle{"12 4 67", 12, -3}, RecordedArticle{"", 1, 1}}) {
    const std::string fact = ArticleFact(article);
    EXPECT_EQ(ArticleOfFact(fact), article) << fact;
  }
  EXPECT_EQ(ArticleFact({"1234567", 3, 1}), "held 3 sending 1 article 1234567");
  for (const char* other : {"", "held", "held x sending 1 article 1", "held 1 sending 1", "torn", "end"}) {
    EXPECT_FALSE(ArticleOfFact(other)) << other;
  }
}

}  // namespace
