#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One entry of the "errors" member of the shop's cart.
struct CartMessage {
  std::optional<int> level;  // 0 notice, 10 warning, 20 error; none when the shop gave none
  std::string messageKey;
  std::string message;  // UTF-8, as the shop wrote it
  std::string article;  // the sent article number the entry names; empty when it names none

  // The cart did not take the line items as sent.
  bool IsProblem() const { return !level || *level >= 10; }
};

struct CartVerdict {
  std::vector<CartMessage> messages;  // in the order of the answer

  bool Incomplete() const;
};

// Examines the shop's answer (status 200) to the line items. Its "errors" is
// an object keyed by error key, or a list; an answer that is no JSON object,
// or has no "errors", carries no message. sentArticles: the article numbers
// of the request in UTF-8; an entry names the one found in its "key", else in
// its "parameters", else in its "message", not as part of a longer number.
CartVerdict ExamineCartAnswer(std::string_view answer, std::span<const std::string> sentArticles);
