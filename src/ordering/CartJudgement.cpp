/*
 * Compares the cart with the quantities recorded before a transfer to judge whether the shop took
 * it, and turns each record into a fact text and back. ArticleFact and ArticleOfFact share the
 * three constants below, so changing one makes facts already stored under the old wording
 * unreadable.
 */
#include "CartJudgement.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kHeld = "held ";
constexpr std::string_view kSending = " sending ";
constexpr std::string_view kArticle = " article ";

// The number at the start of text, which then begins after it.
std::optional<long long> TakeNumber(std::string_view& text) {
  long long number = 0;
  // Parsing stops at the first character that is no digit: "3 sending" gives 3 and leaves "
  // sending". A minus sign is accepted, a leading blank is not, and a number too large for long
  // long is an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return number;
}

// Leaves text untouched when the prefix does not match.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

CartJudgement JudgeCart(std::span<const RecordedArticle> recorded, const std::optional<CartContents>& now) {
  // If every article sends 0, the cart looks the same whether taken or not. This is also false for
  // an empty record, for which all_of below would be true and report Taken.
  const bool showsTransfer =
      std::any_of(recorded.begin(), recorded.end(), [](const RecordedArticle& a) { return a.sending != 0; });
  if (!now || !showsTransfer) {
    return CartJudgement::Unclear;
  }
  const auto all = [&](auto holds) {
    return std::all_of(recorded.begin(), recorded.end(), [&](const RecordedArticle& article) {
      return now->QuantityOf(article.article) == holds(article);
    });
  };
  // With held 3 and sending 1, a quantity of 4 means taken and 3 means not. If one article rose
  // and another did not, neither test holds and the result is Unclear.
  if (all([](const RecordedArticle& a) { return a.held + a.sending; })) {
    return CartJudgement::Taken;
  }
  if (all([](const RecordedArticle& a) { return a.held; })) {
    return CartJudgement::NothingTaken;
  }
  return CartJudgement::Unclear;
}

std::string ArticleFact(const RecordedArticle& article) {
  return std::string(kHeld) + std::to_string(article.held) + std::string(kSending) +
         std::to_string(article.sending) + std::string(kArticle) + article.article;
}

std::optional<RecordedArticle> ArticleOfFact(std::string_view fact) {
  RecordedArticle article;
  if (!TakePrefix(fact, kHeld)) {
    return std::nullopt;
  }
  const std::optional<long long> held = TakeNumber(fact);
  if (!held || !TakePrefix(fact, kSending)) {
    return std::nullopt;
  }
  const std::optional<long long> sending = TakeNumber(fact);
  if (!sending || !TakePrefix(fact, kArticle)) {
    return std::nullopt;
  }
  article.held = *held;
  article.sending = *sending;
  // What is left after the prefixes is the article, blanks included.
  article.article = std::string(fact);
  return article;
}
