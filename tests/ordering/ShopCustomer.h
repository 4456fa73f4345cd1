/*
 * Reads and changes the cart of a simulated shop over a connection separate from the upload's. The
 * public methods go through Send, which logs in before the first request and keeps the token for
 * the later ones. The shop is held by reference and must outlive the customer.
 */
#pragma once

#include <HttpExchange.h>
#include <ShopSimProcess.h>
#include <TransferHandle.h>
#include <TransferLibrary.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

using Quantities = std::map<std::string, long long>;

// The customer of the upload window (UploadWindow.h), at the simulated shop
// on a connection of its own: what the cart holds, and a change of it by hand
// in the browser.
class Customer {
 public:
  explicit Customer(const ShopSimProcess& shop) : shop_(shop) {}

  Quantities Cart() {
    const nlohmann::json cart =
        nlohmann::json::parse(Send(RequestKind::Get, "/store-api/checkout/cart", {}).response);
    Quantities quantities;
    for (const nlohmann::json& line : cart.at("lineItems")) {
      // Keyed by product number, so two lines with the same number would leave only the later
      // quantity. A missing field makes at() throw.
      quantities[line.at("payload").at("productNumber").get<std::string>()] =
          line.at("quantity").get<long long>();
    }
    return quantities;
  }

  void Add(const char* article, int quantity) {
    // The extra pair of braces makes an array of one object:
    // {"items":[{"quantity":2,"sku":"1234567","type":"product"}]}.
    const nlohmann::json items = {
        {"items", {{{"quantity", quantity}, {"sku", article}, {"type", "product"}}}}};
    Send(RequestKind::JsonPost, "/store-api/checkout/cart/line-item", items.dump());
  }

  void Empty() { Send(RequestKind::Delete, "/store-api/checkout/cart", {}); }

 private:
  ExchangeOutcome Send(RequestKind kind, const char* path, std::string body) {
    // An empty token means not logged in yet; login and request share the same handle.
    if (token_.empty()) {
      HttpExchange login =
          Exchange(RequestKind::JsonPost, "/store-api/account/login", kLoginContextTokenLine);
      login.body = nlohmann::json{{"password", "Geheim\"1"}, {"username", "kunde@example.com"}}.dump();
      token_ = nlohmann::json::parse(login.Perform(handle_).response).at("contextToken").get<std::string>();
    }
    HttpExchange exchange = Exchange(kind, path, ContextTokenLine(token_));
    exchange.body = std::move(body);
    return exchange.Perform(handle_);
  }

  HttpExchange Exchange(RequestKind kind, const char* path, std::string tokenLine) const {
    HttpExchange exchange;
    exchange.kind = kind;
    exchange.address = QByteArray::fromStdString(shop_.Address() + path);
    exchange.applicationKey = "SWSCKEY123";
    exchange.contextTokenLine = std::move(tokenLine);
    exchange.caBundle = shop_.CaFile();
    return exchange;
  }

  const ShopSimProcess& shop_;
  // Must stay before handle_, which is built from it and has to be destroyed first.
  TransferLibrary library_;
  TransferHandle handle_{library_};
  std::string token_;
};
