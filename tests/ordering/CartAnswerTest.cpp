/*
 * Hands raw answer texts and the list of sent article numbers to ExamineCartAnswer and compares
 * the verdict with a table of expectations. An answer that cannot be read counts as incomplete,
 * and so does an entry without a level, while entries of level 0 alone leave the cart complete.
 * Messages are expected in the order the shop wrote them, not sorted by key, and each carries the
 * sent article it speaks of, if one is found.
 */
#include <CartAnswer.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

struct Expected {
  // Empty when the entry has no level or one outside int. A mere cut to 32 bits would turn
  // 4294967296 into 0, which passes as a notice, and -4294967286 into 10.
  std::optional<int> level;
  // One of kSent, found in the entry's key, message or parameters, or empty when none of them is
  // named there.
  std::string article;
  std::string message;
};

struct AnswerCase {
  const char* name;
  const char* answer;
  bool incomplete;
  std::vector<Expected> messages;
  // Goes with incomplete = true in the rows that set it. LevelBeyondInt leaves it out: a level
  // that does not fit int does not make the answer unreadable.
  bool unreadable = false;
};

// The third number begins with the first, so a search content with the first hit would name
// 1234567 for a message about 123456789012.
const std::vector<std::string> kSent = {"1234567", "7654321", "123456789012"};

class CartAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CartAnswerTest, TellsWhatTheCartDidNotTake) {
  const CartVerdict verdict = ExamineCartAnswer(GetParam().answer, kSent);

  EXPECT_EQ(verdict.Incomplete(), GetParam().incomplete);
  EXPECT_EQ(verdict.unreadable, GetParam().unreadable);
  // Has to end the test on a mismatch, because the loop below indexes the expected messages by the
  // verdict's positions.
  ASSERT_EQ(verdict.messages.size(), GetParam().messages.size());
  for (std::size_t i = 0; i < verdict.messages.size(); ++i) {
    EXPECT_EQ(verdict.messages[i].level, GetParam().messages[i].level) << i;
    EXPECT_EQ(verdict.messages[i].article, GetParam().messages[i].article) << i;
    EXPECT_EQ(verdict.messages[i].message, GetParam().messages[i].message) << i;
  }
}

// The digits around a number decide whether it names an article: in "Product 12345678 limited" an
// 8 follows 1234567, so no article is named, while the letters before 7654321 in
// "product-not-found7654321" do no harm.
INSTANTIATE_TEST_SUITE_P(
    Answers, CartAnswerTest,
    ::testing::Values(
        AnswerCase{"NoErrors", R"({"token":"t","lineItems":[],"errors":[]})", false, {}},
        AnswerCase{"EmptyObject", R"({"errors":{}})", false, {}},
        AnswerCase{"NoErrorsMember", R"({"lineItems":[]})", false, {}},
        AnswerCase{"NoJson", "OK", true, {}, true}, AnswerCase{"Empty", "", true, {}, true},
        AnswerCase{"CutOff", R"({"errors":{"x":{"level":0)", true, {}, true},
        AnswerCase{"NotAnObject", R"([{"level":20}])", true, {}, true},
        AnswerCase{"ErrorsAString", R"({"errors":"locked"})", true, {}, true},
        AnswerCase{"ErrorsANumber", R"({"errors":0})", true, {}, true},
        AnswerCase{"EntriesThatAreNoObjects",
                   R"({"errors":[0,{"level":0,"message":"n"},"x"]})",
                   true,
                   {{0, "", "n"}},
                   true},
        AnswerCase{"LevelBeyondInt",
                   R"({"errors":[{"level":4294967296,"message":"a"},{"level":-4294967286,"message":"b"}]})",
                   true,
                   {{std::nullopt, "", "a"}, {std::nullopt, "", "b"}}},
        AnswerCase{"LevelAtTheEdgesOfInt",
                   R"({"errors":[{"level":2147483647,"message":"a"},{"level":-2147483648,"message":"b"}]})",
                   true,
                   {{std::numeric_limits<int>::max(), "", "a"}, {std::numeric_limits<int>::min(), "", "b"}}},
        AnswerCase{"UnknownArticleInTheKey",
                   R"({"errors":{"product-not-found7654321":{"code":0,"key":"product-not-found7654321",)"
                   R"("level":20,"message":"The product 7654321 could not be found.",)"
                   R"("messageKey":"product-not-found"}}})",
                   true,
                   {{20, "7654321", "The product 7654321 could not be found."}}},
        AnswerCase{"QuantityCutNamedInAParameter",
                   R"({"errors":{"product-stock-reached-x":{"key":"product-stock-reached-x","level":10,)"
                   R"("message":"Only 3 left.","messageKey":"product-stock-reached",)"
                   R"("parameters":{"name":"Bohrer","productNumber":"1234567","quantity":3}}}})",
                   true,
                   {{10, "1234567", "Only 3 left."}}},
        AnswerCase{"LongestArticleWins",
                   R"({"errors":[{"level":20,"message":"Unknown: 123456789012"}]})",
                   true,
                   {{20, "123456789012", "Unknown: 123456789012"}}},
        AnswerCase{"NoArticleInsideALongerNumber",
                   R"({"errors":[{"level":10,"message":"Product 12345678 limited"}]})",
                   true,
                   {{10, "", "Product 12345678 limited"}}},
        AnswerCase{"WithoutALevel",
                   R"({"errors":{"x":{"message":"Something"}}})",
                   true,
                   {{std::nullopt, "", "Something"}}},
        AnswerCase{"NoticesOnly",
                   R"({"errors":{"b":{"level":0,"message":"Promotion applied"},)"
                   R"("a":{"level":0,"key":"a1234567","message":"Shipping changed"}}})",
                   false,
                   {{0, "", "Promotion applied"}, {0, "1234567", "Shipping changed"}}},
        AnswerCase{
            "NoticeAndProblemInTheShopsOrder",
            R"({"errors":{"z":{"level":0,"message":"n"},"a":{"level":20,"key":"7654321","message":"e"}}})",
            true,
            {{0, "", "n"}, {20, "7654321", "e"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
