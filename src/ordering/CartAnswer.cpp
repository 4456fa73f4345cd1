/*
 * Turns the shop's JSON answer into a CartVerdict. ExamineCartAnswer parses it, prepares the sent
 * article numbers longest first, and passes each object in "errors" to MessageOf, which reads the
 * level and texts and has ArticleOf find the article. Members of an unexpected type become empty
 * values instead of exceptions, while an entry that is no object sets unreadable and leaves the
 * other messages in place.
 */
#include "CartAnswer.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

namespace {

using json = nlohmann::ordered_json;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The article occurs in text, not as part of a longer number.
bool Names(std::string_view text, std::string_view article) {
  // The search resumes one character on, not after the match, because matches can overlap: "1-1"
  // in "21-1-1" fails at 1, after the digit 2, but holds at 3.
  for (std::size_t at = text.find(article); at != std::string_view::npos; at = text.find(article, at + 1)) {
    const std::size_t after = at + article.size();
    // Only digits extend a number: 123 is named in "A123B" but not in "41235".
    if ((at == 0 || !IsDigit(text[at - 1])) && (after == text.size() || !IsDigit(text[after]))) {
      return true;
    }
  }
  return false;
}

// The longest sent article number the text names; a short number may be part
// of a longer one that was sent as well.
std::string NamedArticle(std::string_view text, const std::vector<std::string>& articlesLongestFirst) {
  for (const std::string& article : articlesLongestFirst) {
    // An empty number would be found at the start of nearly any text.
    if (!article.empty() && Names(text, article)) {
      return article;
    }
  }
  return {};
}

std::string Text(const json& value) {
  if (value.is_string()) {
    return value.get<std::string>();
  }
  // An article number given as a JSON integer is still found by its digits; fractions, booleans
  // and null yield an empty text.
  if (value.is_number_integer()) {
    return value.dump();
  }
  return {};
}

std::string ArticleOf(const json& entry, const std::vector<std::string>& articles) {
  // The const operator[] must not be used with a missing key, so contains comes first.
  if (entry.contains("key")) {
    if (std::string article = NamedArticle(Text(entry["key"]), articles); !article.empty()) {
      return article;
    }
  }
  if (entry.contains("parameters") && entry["parameters"].is_structured()) {
    for (const json& parameter : entry["parameters"]) {
      if (std::string article = NamedArticle(Text(parameter), articles); !article.empty()) {
        return article;
      }
    }
  }
  return entry.contains("message") ? NamedArticle(Text(entry["message"]), articles) : std::string();
}

// get<int>() would cut a level beyond the range of int down to any value, a
// notice included.
std::optional<int> LevelOf(const json& level) {
  // The library's is_number_integer also holds for unsigned values, so this test must come first:
  // read as int64_t, 18446744073709551615 would turn into -1.
  if (level.is_number_unsigned()) {
    if (const auto value = level.get<std::uint64_t>(); std::in_range<int>(value)) {
      return static_cast<int>(value);
    }
  } else if (level.is_number_integer()) {
    if (const auto value = level.get<std::int64_t>(); std::in_range<int>(value)) {
      return static_cast<int>(value);
    }
  }
  return std::nullopt;
}

CartMessage MessageOf(const json& entry, const std::vector<std::string>& articles) {
  CartMessage message;
  if (entry.contains("level")) {
    message.level = LevelOf(entry["level"]);
  }
  message.messageKey = entry.contains("messageKey") ? Text(entry["messageKey"]) : std::string();
  message.message = entry.contains("message") ? Text(entry["message"]) : std::string();
  message.article = ArticleOf(entry, articles);
  return message;
}

}  // namespace

bool CartVerdict::Incomplete() const {
  return unreadable ||
         std::any_of(messages.begin(), messages.end(), [](const CartMessage& m) { return m.IsProblem(); });
}

bool CartVerdict::HasUntiedProblem() const {
  // Looks at the messages alone, so a caller has to check unreadable separately.
  return std::any_of(messages.begin(), messages.end(),
                     [](const CartMessage& m) { return m.IsProblem() && m.article.empty(); });
}

CartVerdict ExamineCartAnswer(std::string_view answer, std::span<const std::string> sentArticles) {
  // With false as the last argument, a syntax error gives a discarded value instead of an
  // exception.
  const json cart = json::parse(answer, nullptr, false);
  if (cart.is_discarded() || !cart.is_object()) {
    return CartVerdict{.messages = {}, .unreadable = true};
  }
  if (!cart.contains("errors")) {
    return {};
  }
  // An "errors" of null ends here too.
  if (!cart["errors"].is_structured()) {
    return CartVerdict{.messages = {}, .unreadable = true};
  }
  std::vector<std::string> articles(sentArticles.begin(), sentArticles.end());
  // Longest first lets "123-4" win over "123" in a text that holds both. The comparison by content
  // puts equal numbers side by side, which std::unique needs to drop every duplicate.
  std::sort(articles.begin(), articles.end(), [](const std::string& a, const std::string& b) {
    return a.size() > b.size() || (a.size() == b.size() && a < b);
  });
  articles.erase(std::unique(articles.begin(), articles.end()), articles.end());

  CartVerdict verdict;
  // The ordered JSON type keeps an object's members as the shop wrote them; the default type would
  // sort them by key.
  for (const json& entry : cart["errors"]) {
    if (entry.is_object()) {
      verdict.messages.push_back(MessageOf(entry, articles));
    } else {
      verdict.unreadable = true;
    }
  }
  return verdict;
}
