#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One entry of the "errors" member of the shop's cart.
struct CartMessage {
  // 0 notice, 10 warning, 20 error; none when the shop gave none, or none
  // that is an int, which counts as an error.
  std::optional<int> level;
  std::string messageKey;
  std::string message;  // UTF-8, as the shop wrote it
  std::string article;  // the sent article number the entry names; empty when it names none

  // The cart did not take the line items as sent.
  bool IsProblem() const { return !level || *level >= 10; }
};

struct CartVerdict {
  std::vector<CartMessage> messages;  // in the order of the answer
  // Some of the answer could not be read, so it may hide a problem.
  bool unreadable = false;

  bool Incomplete() const;
  // A problem names none of the articles sent, so any of them may be the one
  // the shop did not take.
  bool HasUntiedProblem() const;
};

// Examines the shop's answer (status 200) to the line items: a JSON object
// whose "errors" is an object keyed by error key, or a list, of objects. An
// object without "errors" carries no message. Anything else (no JSON, no
// object, "errors" of another type, an entry that is no object) is
// unreadable. sentArticles: the article numbers of the request in UTF-8; an
// entry names the one found in its "key", else in its "parameters", else in
// its "message", not as part of a longer number.
CartVerdict ExamineCartAnswer(std::string_view answer, std::span<const std::string> sentArticles);
