#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CartContents.h"

// An article of line items about to be sent: how many pieces the cart held
// before they left, and how many they add.
struct RecordedArticle {
  std::string article;  // UTF-8
  long long held = 0;
  long long sending = 0;

  friend bool operator==(const RecordedArticle&, const RecordedArticle&) = default;
};

// What the cart after a transfer without a settled answer says of it. The
// shop adds a product sent again to the quantity already in the cart, so:
enum class CartJudgement {
  // every article rose by exactly what was sent;
  Taken,
  // no article changed;
  NothingTaken,
  // anything else: some rose, a quantity moved otherwise, the cart could not
  // be read, nothing was recorded, or nothing sent would show.
  Unclear,
};

CartJudgement JudgeCart(std::span<const RecordedArticle> recorded, const std::optional<CartContents>& now);

// An article as the fact line of the scan journal's block holds it:
// "held 3 sending 1 article 1234567", the article last, as it may hold blanks.
std::string ArticleFact(const RecordedArticle& article);
// Nullopt for a fact of another kind.
std::optional<RecordedArticle> ArticleOfFact(std::string_view fact);
