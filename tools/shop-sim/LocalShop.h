#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The store API of a shop: login, line items and the cart, with the checks a
// real shop makes. Safe to call from several server threads at once.
class LocalShop {
 public:
  struct Settings {
    std::string accessKey;
    std::map<std::string, std::string> passwords;  // by customer name
    // Article numbers the shop sells; nullopt = every article number.
    std::optional<std::set<std::string>> catalogue;
    // Pieces in stock by article number; a cart holds no more of an article
    // than this. Articles not named here are in stock without limit.
    std::map<std::string, long long> stock;
    // As newer store APIs do: the login answer carries the context token only
    // in its sw-context-token header, not in its body.
    bool tokenInHeaderOnly = false;
    // The unit price of an article (gross, in the currency below); a cart
    // line of an article without one has no price, nor has the cart a total.
    std::map<std::string, double> prices;
    // The label of an article; "Artikel <number>" when none is given.
    std::map<std::string, std::string> labels;
    std::string currencySymbol = "\xE2\x82\xAC";
    std::string currencyIsoCode = "EUR";
  };

  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  // The value of a request header (name matched ignoring case), or nullopt.
  using HeaderLookup = std::function<std::optional<std::string>(const std::string& name)>;

  explicit LocalShop(Settings settings);

  Reply Handle(const std::string& method, const std::string& path, const HeaderLookup& header,
               const std::string& body);

 private:
  struct LineItem {
    std::string sku;
    long long quantity = 0;
  };

  Reply Login(const std::string& body);
  Reply AddLineItems(const std::string& customer, const std::string& token, const std::string& body);
  Reply Cart(const std::string& customer, const std::string& token,
             const nlohmann::ordered_json& errors) const;
  nlohmann::ordered_json CartLine(const LineItem& line) const;
  std::string NewToken();

  Settings settings_;
  std::mutex mutex_;
  std::mt19937_64 random_;
  std::map<std::string, std::string> customerOfToken_;
  std::map<std::string, std::vector<LineItem>> carts_;  // by customer name
};
