#pragma once

#include <QByteArray>
#include <optional>
#include <string>

#include "CurlFunctions.h"

// Where a request to an address goes, read by the transfer library's own
// address reader, the one it connects by.
struct ShopEndpoint {
  std::string scheme;
  std::string host;  // an IPv6 address without its brackets
  int port = 0;      // the scheme's port when the address names none
  std::string url;   // the whole address as the library reads it
};

// Nullopt when the library cannot read the address, and then cannot send
// anything to it either.
std::optional<ShopEndpoint> ShopEndpointOf(const CurlFunctions& curl, const QByteArray& address);

// Scheme, host and port, as in "https://shop.dealer.de:443"; empty when the
// library cannot read the address.
std::string ShopHost(const CurlFunctions& curl, const QByteArray& address);
