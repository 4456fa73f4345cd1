/*
 * Plays the login and cart part of a shop's store API on state held in memory. Handle checks a
 * request step by step and passes it to Login, AddLineItems or Cart, which build the JSON reply.
 * Login issues a token that leads to a customer, and carts belong to the customer, so two logins
 * of one customer share a cart. Tokens, carts and the random generator are used under one lock:
 * Login takes it itself, while AddLineItems and Cart rely on Handle holding it.
 */
#include "LocalShop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

constexpr char kLogin[] = "/store-api/account/login";
constexpr char kCart[] = "/store-api/checkout/cart";
constexpr char kLineItem[] = "/store-api/checkout/cart/line-item";
// Limits one item of a request, not the line in the cart, which can grow past it over several
// requests.
constexpr long long kMaxQuantity = 1'000'000;

// The status goes out twice, as the reply's number and as a string in the body, where clients
// expect a list of errors.
LocalShop::Reply Error(int status, const char* code, const char* title, const std::string& detail) {
  json error = {{"status", std::to_string(status)}, {"code", code}, {"title", title}, {"detail", detail}};
  return {status, json{{"errors", json::array({error})}}.dump(), {}};
}

// The shop's own id of a product, as a real shop has one: 32 hex digits,
// not the article number.
std::string ProductId(const std::string& article) {
  std::uint64_t hash = 14695981039346656037ULL;
  std::string id;
  // The hash runs on into the second round instead of starting again, so the second 16 digits
  // differ from the first. The same article gives the same id in every run.
  for (int half = 0; half < 2; ++half) {
    for (const char c : article) {
      // Without the cast, bytes above 127 would be negative where char is signed, and the id would
      // depend on the platform.
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    // Room for 16 digits and the closing null.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    id += digits;
  }
  return id;
}

// Cents as the store API writes prices: a JSON number with two decimals.
double Rounded(double amount) { return std::round(amount * 100) / 100; }

LocalShop::Reply BadRequest(const std::string& detail) {
  return Error(400, "FRAMEWORK__INVALID_REQUEST_PARAMETER", "Bad Request", detail);
}

std::optional<json> ParseObject(const std::string& body) {
  // With false as the last argument, bad JSON gives a discarded value instead of an exception. An
  // empty body ends up there too.
  json value = json::parse(body, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

LocalShop::LocalShop(Settings settings) : settings_(std::move(settings)), random_(std::random_device{}()) {}

LocalShop::Reply LocalShop::Handle(const std::string& method, const std::string& path,
                                   const HeaderLookup& header, const std::string& body) {
  // The checks run from path to method to access key to token, and the first failure decides the
  // status. An unknown path is thus 404 even without a key, and a wrong method 405.
  const bool known = path == kLogin || path == kCart || path == kLineItem;
  if (!known) {
    return Error(404, "FRAMEWORK__ROUTE_NOT_FOUND", "Not Found",
                 "No route found for \"" + method + " " + path + "\".");
  }
  const bool allowed = (path == kLogin && method == "POST") || (path == kLineItem && method == "POST") ||
                       (path == kCart && (method == "GET" || method == "DELETE"));
  if (!allowed) {
    return Error(405, "FRAMEWORK__METHOD_NOT_ALLOWED", "Method Not Allowed",
                 "Method " + method + " is not allowed for " + path + ".");
  }

  const std::optional<std::string> accessKey = header("sw-access-key");
  // A missing or empty key gives 401, a key that does not match 412.
  if (!accessKey || accessKey->empty()) {
    return Error(401, "FRAMEWORK__API_UNAUTHORIZED", "Unauthorized", "Header \"sw-access-key\" is required.");
  }
  if (*accessKey != settings_.accessKey) {
    return Error(412, "FRAMEWORK__ROUTING_SALES_CHANNEL_NOT_FOUND", "Precondition Failed",
                 "Unable to find a matching sales channel for the given access key.");
  }
  const std::optional<std::string> token = header("sw-context-token");
  if (path == kLogin) {
    // Only the presence of the header counts here; Login makes a new token whatever its value.
    if (!token) {
      return BadRequest("Header \"sw-context-token\" is required.");
    }
    // Must return before the lock below, because Login locks the same mutex.
    return Login(body);
  }

  const std::lock_guard lock(mutex_);
  // A missing token and an unknown one both end at end(), so both get the 403. Past that check the
  // token is known to be set.
  const auto customer = token ? customerOfToken_.find(*token) : customerOfToken_.end();
  if (customer == customerOfToken_.end()) {
    return Error(403, "CHECKOUT__CUSTOMER_NOT_LOGGED_IN", "Forbidden", "Customer is not logged in.");
  }
  if (path == kLineItem) {
    return AddLineItems(customer->second, *token, body);
  }
  if (method == "DELETE") {
    // Erasing a cart that does not exist does nothing, so the reply is 204 either way. The login
    // stays valid.
    carts_.erase(customer->second);
    return {204, {}, {}};
  }
  return Cart(customer->second, *token, json::object());
}

LocalShop::Reply LocalShop::Login(const std::string& body) {
  const std::optional<json> request = ParseObject(body);
  // The contains checks must come first: reading a missing key of a const json object is
  // undefined.
  if (!request || !request->contains("username") || !request->contains("password") ||
      !(*request)["username"].is_string() || !(*request)["password"].is_string()) {
    return BadRequest("The body must be an object with the strings \"username\" and \"password\".");
  }
  const auto customer = settings_.passwords.find((*request)["username"].get<std::string>());
  // An unknown user and a wrong password get the same reply.
  if (customer == settings_.passwords.end() ||
      customer->second != (*request)["password"].get<std::string>()) {
    return Error(401, "CHECKOUT__CUSTOMER_AUTH_BAD_CREDENTIALS", "Unauthorized",
                 "Invalid username and/or password.");
  }
  // Held from here on because NewToken uses the shared generator and compares with the tokens
  // already issued.
  const std::lock_guard lock(mutex_);
  const std::string token = NewToken();
  customerOfToken_[token] = customer->first;
  // The header carries the token in both cases. With tokenInHeaderOnly the body holds just a null
  // redirectUrl, so a client that reads only the body finds no token.
  const json answer =
      settings_.tokenInHeaderOnly ? json{{"redirectUrl", nullptr}} : json{{"contextToken", token}};
  return {200, answer.dump(), {{"sw-context-token", token}}};
}

LocalShop::Reply LocalShop::AddLineItems(const std::string& customer, const std::string& token,
                                         const std::string& body) {
  const std::optional<json> request = ParseObject(body);
  if (!request || !request->contains("items") || !(*request)["items"].is_array()) {
    return BadRequest("The body must be an object with an array \"items\".");
  }
  // Checked whole first, so that a bad request changes nothing.
  for (const json& item : (*request)["items"]) {
    // Each test relies on the ones before it, so their order matters. A quantity of 2.0 or "2" is
    // refused, as neither is a JSON integer.
    if (!item.is_object() || !item.contains("sku") || !item["sku"].is_string() ||
        item["sku"].get<std::string>().empty() || !item.contains("quantity") ||
        !item["quantity"].is_number_integer() || item["quantity"].get<long long>() < 1 ||
        item["quantity"].get<long long>() > kMaxQuantity) {
      return BadRequest("Every item needs a non-empty string \"sku\" and an integer \"quantity\" from 1 to " +
                        std::to_string(kMaxQuantity) + ".");
    }
    if (!item.contains("type") || item["type"] != "product") {
      return Error(400, "CHECKOUT__CART_LINE_ITEM_TYPE_NOT_SUPPORTED", "Bad Request",
                   "Line item type \"" + item.value("type", json()).dump() + "\" is not supported.");
    }
  }

  json errors = json::object();
  // Creates an empty cart on the customer's first use.
  std::vector<LineItem>& cart = carts_[customer];
  for (const json& item : (*request)["items"]) {
    const std::string sku = item["sku"].get<std::string>();
    // Without a catalogue every article number is accepted. An unknown one is reported in the
    // cart's errors while the other items still go in, and the status remains 200.
    if (settings_.catalogue && settings_.catalogue->count(sku) == 0) {
      const std::string key = "product-not-found" + sku;
      errors[key] = {{"code", 0},
                     {"key", key},
                     {"level", 20},
                     {"message", "The product " + sku + " could not be found."},
                     {"messageKey", "product-not-found"}};
      continue;
    }
    // Keeps one line per article, also when a request names it twice.
    auto same = std::find_if(cart.begin(), cart.end(), [&](const LineItem& line) { return line.sku == sku; });
    if (same == cart.end()) {
      cart.push_back({sku, 0});
      // push_back may move the lines, so the iterator is fetched again afterwards.
      same = std::prev(cart.end());
    }
    same->quantity += item["quantity"].get<long long>();
    // An article without a stock entry is unlimited. With 3 in the cart, 4 more asked for and a
    // stock of 5, the sum of 7 is cut to 5 and reported.
    if (const auto stock = settings_.stock.find(sku);
        stock != settings_.stock.end() && same->quantity > stock->second) {
      same->quantity = stock->second;
      const std::string key = "product-stock-reached" + sku;
      errors[key] = {{"code", 0},
                     {"key", key},
                     {"level", 10},
                     {"message", "The product " + sku + " is only available " +
                                     std::to_string(stock->second) + " times."},
                     {"messageKey", "product-stock-reached"},
                     {"parameters", {{"productNumber", sku}, {"quantity", stock->second}}}};
      // With a stock of 0 no line remains, only the message. Erasing comes last, since the
      // iterator is invalid afterwards.
      if (same->quantity == 0) {
        cart.erase(same);
      }
    }
  }
  return Cart(customer, token, errors);
}

json LocalShop::CartLine(const LineItem& line) const {
  const auto label = settings_.labels.find(line.sku);
  json item = {{"id", ProductId(line.sku)},
               {"referencedId", ProductId(line.sku)},
               {"label", label != settings_.labels.end() ? label->second : "Artikel " + line.sku},
               {"quantity", line.quantity},
               {"type", "product"},
               {"payload", {{"productNumber", line.sku}}}};
  // An article without a price gets no price field at all, which Cart takes as a sign to leave out
  // the total.
  if (const auto price = settings_.prices.find(line.sku); price != settings_.prices.end()) {
    item["price"] = {{"unitPrice", price->second},
                     {"totalPrice", Rounded(price->second * static_cast<double>(line.quantity))},
                     {"quantity", line.quantity}};
  }
  return item;
}

LocalShop::Reply LocalShop::Cart(const std::string& customer, const std::string& token,
                                 const json& errors) const {
  json lineItems = json::array();
  double total = 0;
  // One line without a price drops the price of the whole cart, as the sum would be too low. An
  // empty cart keeps its price of 0.
  bool priced = true;
  // Looks up without creating, so a customer who has no cart yet simply gets an empty one.
  if (const auto cart = carts_.find(customer); cart != carts_.end()) {
    for (const LineItem& line : cart->second) {
      json item = CartLine(line);
      if (item.contains("price")) {
        total += item["price"]["totalPrice"].get<double>();
      } else {
        priced = false;
      }
      lineItems.push_back(std::move(item));
    }
  }
  json cart = {{"apiAlias", "cart"}, {"token", token}};
  if (priced) {
    // Rounded again because adding doubles leaves traces: 0.1 + 0.2 gives 0.30000000000000004,
    // which goes out as 0.3.
    cart["price"] = {{"totalPrice", Rounded(total)}, {"positionPrice", Rounded(total)}};
  }
  cart["currency"] = {{"isoCode", settings_.currencyIsoCode}, {"symbol", settings_.currencySymbol}};
  cart["lineItems"] = lineItems;
  cart["errors"] = errors;
  return {200, cart.dump(), {}};
}

std::string LocalShop::NewToken() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The bounds are inclusive and sizeof counts the closing null: 63 - 2 = 61 is the index of the
  // last of 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string token;
  // Drawn again on a clash, since reusing a token would move another customer's login to this one.
  do {
    token.clear();
    for (int i = 0; i < 32; ++i) {
      token += kAlphabet[pick(random_)];
    }
  } while (customerOfToken_.count(token) != 0);
  return token;
}
