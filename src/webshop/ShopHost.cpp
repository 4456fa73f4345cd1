#include "ShopHost.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
    return {};
  }
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace

std::string ShopHost(const QByteArray& address) {
  const std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  // The flags of the library's own reading of CURLOPT_URL.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.constData(),
                           CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return {};
  }
  const std::string host = Part(url.get(), CURLUPART_HOST, 0);
  if (host.empty()) {
    return {};
  }
  return Part(url.get(), CURLUPART_SCHEME, 0) + "://" + host + ":" +
         Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}
