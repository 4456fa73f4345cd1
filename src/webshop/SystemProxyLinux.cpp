/*
 * Reads the environment at each call and falls back to the direct route when no proxy is named or
 * the exceptions cover the shop's host.
 */
#include <cstdlib>

#include "ProxyRules.h"
#include "SystemProxy.h"

namespace {

std::string FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // A variable set to an empty text counts as unset, so the next name in the list is tried.
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

}  // namespace

ProxyRoute SystemProxyRoute(const ShopEndpoint& shop) {
  const std::string proxy = FirstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  if (proxy.empty() || proxy_rules::NoProxyCovers(FirstSet({"no_proxy", "NO_PROXY"}), shop.host)) {
    return {};
  }
  return ProxyRoute{proxy, false};
}
