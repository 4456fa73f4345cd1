#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of the shop's cart.
struct CartLine {
  // The article number: the line's payload.productNumber, UTF-8; empty when
  // it names none. Its "id" and "referencedId" are the shop's own product id.
  std::string article{};
  long long quantity = 0;
  std::string label{};  // UTF-8, as the shop wrote it
  std::optional<double> unitPrice{};
  std::optional<double> totalPrice{};
};

// The cart as the shop describes it, in the answer to the line items and to
// GET /store-api/checkout/cart.
struct CartContents {
  std::vector<CartLine> lines;
  std::optional<double> total;  // price.totalPrice
  // As the shop names it ("currency": a text, or an object with "symbol" or
  // "isoCode"); empty when it names none.
  std::string currency;

  // The pieces of the article the cart holds, over all its lines; 0 when absent.
  long long QuantityOf(std::string_view article) const;
};

// The cart of an answer: a JSON object whose "lineItems" is a list of objects
// with an integer "quantity". Nullopt for anything else: such an answer tells
// nothing certain of what the cart holds. Prices and labels that are missing
// or of another type are left out.
std::optional<CartContents> ReadCartContents(std::string_view answer);
