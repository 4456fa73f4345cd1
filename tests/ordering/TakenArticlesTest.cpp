/*
 * Runs shop answers through ExamineCartAnswer and RejectedArticles and checks which of three sent
 * articles count as rejected. The comparison uses sets, so neither order nor repetition matters.
 */
#include <TakenArticles.h>
#include <gtest/gtest.h>

namespace {

struct RejectionCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* answer;
  std::vector<std::string> rejected;
};

const std::vector<std::string> kSent = {"1234567", "7654321", "1111111"};

class RejectedArticlesTest : public ::testing::TestWithParam<RejectionCase> {};

TEST_P(RejectedArticlesTest, NamesTheArticlesNotInTheCart) {
  const std::unordered_set<std::string> rejected =
      RejectedArticles(ExamineCartAnswer(GetParam().answer, kSent));
  EXPECT_EQ(rejected,
            std::unordered_set<std::string>(GetParam().rejected.begin(), GetParam().rejected.end()));
}

// The errors come as an object or as an array. At level 20 an article is rejected whether its
// number stands in the key or only in the message, as with 1111111. Changed quantities at level 10
// and a notice at level 0 reject nothing, and neither does a level 20 problem that names no sent
// article.
INSTANTIATE_TEST_SUITE_P(
    Answers, RejectedArticlesTest,
    ::testing::Values(
        RejectionCase{"NoErrors", R"({"errors":[]})", {}},
        RejectionCase{
            "NotFound",
            R"({"errors":{"product-not-found7654321":{"key":"product-not-found7654321","level":20,)"
            R"("message":"The product 7654321 could not be found.","messageKey":"product-not-found"}}})",
            {"7654321"}},
        RejectionCase{"OutOfStockAndAProblemOfUnknownKind",
                      R"({"errors":[{"level":20,"key":"1234567","messageKey":"product-out-of-stock"},)"
                      R"({"level":20,"message":"Article 1111111 blocked"}]})",
                      {"1234567", "1111111"}},
        RejectionCase{"QuantitiesTheShopChanged",
                      R"({"errors":[{"level":10,"key":"1234567","messageKey":"product-stock-reached"},)"
                      R"({"level":10,"key":"7654321","messageKey":"min-order-quantity"},)"
                      R"({"level":10,"key":"1111111","messageKey":"purchase-steps-quantity"}]})",
                      {}},
        RejectionCase{"ANoticeNamingAnArticle",
                      R"({"errors":[{"level":0,"key":"1234567","message":"Promotion applied"}]})",
                      {}},
        RejectionCase{
            "AProblemNamingNoArticle", R"({"errors":[{"level":20,"message":"Account locked"}]})", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
