#include "ShopHost.h"

#include <memory>

namespace {

std::string Part(const CurlFunctions& curl, CURLU* url, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  if (curl.urlGet(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
    return {};
  }
  std::string text(value);
  curl.free(value);
  return text;
}

}  // namespace

std::string ShopHost(const CurlFunctions& curl, const QByteArray& address) {
  const std::unique_ptr<CURLU, decltype(curl.urlCleanup)> url(curl.url(), curl.urlCleanup);
  // The flags of the library's own reading of CURLOPT_URL.
  if (!url || curl.urlSet(url.get(), CURLUPART_URL, address.constData(),
                          CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return {};
  }
  const std::string host = Part(curl, url.get(), CURLUPART_HOST, 0);
  if (host.empty()) {
    return {};
  }
  return Part(curl, url.get(), CURLUPART_SCHEME, 0) + "://" + host + ":" +
         Part(curl, url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}
