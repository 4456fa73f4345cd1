/*
 * Takes an address apart with libcurl's URL functions, so that the host compared or shown is the
 * one a transfer would connect to. ShopEndpointOf yields the parts, and ShopHost joins scheme,
 * host and port into one comparable text, where a missing port and the scheme's default port come
 * out alike.
 */
#include "ShopHost.h"

#include <cstdlib>
#include <memory>

namespace {

// The library allocates the value, so it is copied and given back through the library's own free.
// A part that is absent gives an empty text.
std::string Part(const CurlFunctions& curl, CURLU* url, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  if (curl.urlGet(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
    return {};
  }
  std::string text(value);
  curl.free(value);
  return text;
}

std::string WithoutBrackets(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

}  // namespace

std::optional<ShopEndpoint> ShopEndpointOf(const CurlFunctions& curl, const QByteArray& address) {
  const std::unique_ptr<CURLU, decltype(curl.urlCleanup)> url(curl.url(), curl.urlCleanup);
  // The flags of the library's own reading of CURLOPT_URL.
  if (!url || curl.urlSet(url.get(), CURLUPART_URL, address.constData(),
                          CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  ShopEndpoint endpoint;
  endpoint.host = WithoutBrackets(Part(curl, url.get(), CURLUPART_HOST, 0));
  if (endpoint.host.empty()) {
    return std::nullopt;
  }
  endpoint.scheme = Part(curl, url.get(), CURLUPART_SCHEME, 0);
  // An address with https and no port gives 443. If the scheme has no known default, the text is
  // empty and atoi gives 0.
  endpoint.port = std::atoi(Part(curl, url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
  endpoint.url = Part(curl, url.get(), CURLUPART_URL, 0);
  return endpoint;
}

std::string ShopHost(const CurlFunctions& curl, const QByteArray& address) {
  const std::optional<ShopEndpoint> endpoint = ShopEndpointOf(curl, address);
  if (!endpoint) {
    return {};
  }
  // Only an IPv6 host contains a colon. Its brackets are put back to keep the port distinct: "::1"
  // and 443 become "[::1]:443".
  const std::string host =
      endpoint->host.find(':') == std::string::npos ? endpoint->host : "[" + endpoint->host + "]";
  return endpoint->scheme + "://" + host + ":" + std::to_string(endpoint->port);
}
