#pragma once

#include <string>

#include "ShopHost.h"

// How requests reach the shop: directly or through a proxy server.
struct ProxyRoute {
  std::string proxy;  // as libcurl takes it, e.g. "http://proxy.praxis.local:3128"; empty: directly
  // A proxy that asks for a login gets this Windows account's own (Negotiate
  // or NTLM through SSPI, no name or password of the program's). Otherwise
  // only a name and password in the proxy's address are sent (Basic).
  bool accountLogin = false;

  bool Direct() const { return proxy.empty(); }
};

// The route this account's system settings give for the shop. Windows: the
// current user's proxy settings (a fixed proxy with its bypass list, a PAC
// script, automatic detection). Linux: the variables https_proxy,
// HTTPS_PROXY, all_proxy, ALL_PROXY (the first that is set) and no_proxy,
// NO_PROXY, which libcurl reads by itself elsewhere. One file per system;
// it may take a while (automatic detection), so it runs with the transfer.
ProxyRoute SystemProxyRoute(const ShopEndpoint& shop);
