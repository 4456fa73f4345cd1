/*
 * Reads the shop's cart from JSON, strictly for quantities and leniently for the rest.
 * ReadCartContents gives up on the whole cart when LineOf rejects one line, because a skipped line
 * would make QuantityOf too low and mislead JudgeCart, which compares those sums. Prices, labels
 * and currency are only for display, so their absence is tolerated.
 */
#include "CartContents.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

std::optional<double> Price(const json& owner, const char* name) {
  if (!owner.is_object() || !owner.contains("price") || !owner["price"].is_object()) {
    return std::nullopt;
  }
  const json& price = owner["price"];
  // Whole numbers count as well as fractions. A price of 0 is returned as 0, distinct from a
  // missing one.
  if (!price.contains(name) || !price[name].is_number()) {
    return std::nullopt;
  }
  return price[name].get<double>();
}

std::string Text(const json& owner, const char* name) {
  return owner.contains(name) && owner[name].is_string() ? owner[name].get<std::string>() : std::string();
}

std::string CurrencyOf(const json& cart) {
  if (!cart.contains("currency")) {
    return {};
  }
  const json& currency = cart["currency"];
  if (currency.is_string()) {
    return currency.get<std::string>();
  }
  if (!currency.is_object()) {
    return {};
  }
  const std::string symbol = Text(currency, "symbol");
  // An empty symbol counts as missing: with "isoCode" "EUR" the result is "EUR".
  return symbol.empty() ? Text(currency, "isoCode") : symbol;
}

std::optional<CartLine> LineOf(const json& item) {
  // The parser stores 2.0 as a floating-point number, so such a quantity is rejected.
  if (!item.is_object() || !item.contains("quantity") || !item["quantity"].is_number_integer()) {
    return std::nullopt;
  }
  CartLine line;
  line.quantity = item["quantity"].get<long long>();
  if (item.contains("payload") && item["payload"].is_object()) {
    line.article = Text(item["payload"], "productNumber");
  }
  line.label = Text(item, "label");
  line.unitPrice = Price(item, "unitPrice");
  line.totalPrice = Price(item, "totalPrice");
  return line;
}

}  // namespace

long long CartContents::QuantityOf(std::string_view article) const {
  long long quantity = 0;
  for (const CartLine& line : lines) {
    // One article may stand on several lines: quantities 2 and 3 give 5. The comparison is byte
    // for byte.
    if (line.article == article) {
      quantity += line.quantity;
    }
  }
  return quantity;
}

std::optional<CartContents> ReadCartContents(std::string_view answer) {
  const json cart = json::parse(answer, nullptr, false);
  if (cart.is_discarded() || !cart.is_object() || !cart.contains("lineItems") ||
      !cart["lineItems"].is_array()) {
    return std::nullopt;
  }
  CartContents contents;
  for (const json& item : cart["lineItems"]) {
    std::optional<CartLine> line = LineOf(item);
    if (!line) {
      return std::nullopt;
    }
    contents.lines.push_back(std::move(*line));
  }
  contents.total = Price(cart, "totalPrice");
  contents.currency = CurrencyOf(cart);
  return contents;
}
