#pragma once

#include <string>
#include <string_view>

// The rules by which the systems' proxy settings choose a proxy server for
// the shop, as plain functions.
namespace proxy_rules {

// Whether libcurl's no_proxy list sends host directly: names separated by
// commas or blanks, "*" for every host; a name covers itself and every host
// under it, with or without a leading dot; an IPv4 address covers itself, or
// with "/bits" the addresses that share those leading bits. Letter case does
// not count.
bool NoProxyCovers(std::string_view list, std::string_view host);

// Whether a bypass list of Windows' proxy settings sends host:port directly:
// entries separated by ";" or blanks, each a host that may hold "*" for any
// run of characters, may begin with a scheme ("https://") and may end in a
// port (":8443"); "<local>" for every name without a dot. The loopback
// addresses (localhost, 127.x.x.x, ::1) go directly unless the list holds
// "<-loopback>". Letter case does not count.
bool WindowsBypassCovers(std::string_view list, std::string_view host, int port);

// The proxy for https addresses in a proxy list of Windows: "host:port" for
// every scheme, or entries like "http=host:port;https=host:port", separated
// by ";" or blanks; the first entry for https or for every scheme, as
// "http://host:port" unless it names its own scheme. Empty when there is none.
std::string WindowsProxyForHttps(std::string_view list);

// The proxy's address as the log and the boxes show it: without a user name
// or password it may carry.
std::string ProxyForDisplay(std::string_view proxy);

}  // namespace proxy_rules
