/*
 * Reduces the cart's messages to a set of article numbers, so an article named by several problems
 * appears once.
 */
#include "TakenArticles.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> kQuantityChanged = {"product-stock-reached", "min-order-quantity",
                                                              "purchase-steps-quantity"};

bool KeptWithOtherQuantity(const CartMessage& message) {
  for (const std::string_view key : kQuantityChanged) {
    if (message.messageKey == key) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::unordered_set<std::string> RejectedArticles(const CartVerdict& verdict) {
  std::unordered_set<std::string> rejected;
  for (const CartMessage& message : verdict.messages) {
    // A problem without an article number adds nothing, so an empty result does not prove that the
    // cart reported no problem.
    if (message.IsProblem() && !message.article.empty() && !KeptWithOtherQuantity(message)) {
      rejected.insert(message.article);
    }
  }
  return rejected;
}
