/*
 * Decides from plain text settings whether a host is reached directly and which proxy serves
 * https, and strips credentials from a proxy address for display. The three functions that read
 * lists cut them with Split into views of the caller's text, then judge the entries one by one.
 * NoProxyCovers compares whole names, domain suffixes and IPv4 ranges, while WindowsBypassCovers
 * matches wildcard patterns after taking off scheme and port. Nothing is kept between calls, so
 * the order of calls does not matter.
 */
#include "ProxyRules.h"

#include <AsciiText.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace proxy_rules {
namespace {

using ascii_text::EqualIgnoringCase;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && EqualIgnoringCase(text.substr(text.size() - end.size()), end);
}

// Empty parts are dropped, so callers may read front() of a part unchecked. The parts point into
// list and are valid only as long as its text is.
std::vector<std::string_view> Split(std::string_view list, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = std::min(list.find_first_of(separators, at), list.size());
    if (end > at) {
      parts.push_back(list.substr(at, end - at));
    }
    at = end + 1;
  }
  return parts;
}

std::optional<std::uint32_t> Ipv4(std::string_view text) {
  std::uint32_t address = 0;
  const std::vector<std::string_view> parts = Split(text, ".");
  // Split drops empty parts, so the dots are counted too: "1.2.3.4." gives four parts but has four
  // dots and is refused.
  if (parts.size() != 4 || std::count(text.begin(), text.end(), '.') != 3) {
    return std::nullopt;
  }
  for (const std::string_view part : parts) {
    // At most three digits, which also keeps std::stoi within its range.
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    const int value = std::stoi(std::string(part));
    if (value > 255) {
      return std::nullopt;
    }
    address = (address << 8) | static_cast<std::uint32_t>(value);
  }
  return address;
}

// "192.168.0.0/16" against an IPv4 host; nullopt when the entry is no range.
std::optional<bool> RangeCovers(std::string_view entry, std::string_view host) {
  const std::size_t slash = entry.find('/');
  const std::optional<std::uint32_t> network = Ipv4(entry.substr(0, slash));
  if (!network) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> address = Ipv4(host);
  // The entry is an IPv4 address or range but the host is a name or an IPv6 address: a definite
  // no, unlike nullopt, which lets the caller try the entry as a name.
  if (!address) {
    return false;
  }
  int bits = 32;
  if (slash != std::string_view::npos) {
    const std::string_view digits = entry.substr(slash + 1);
    if (digits.empty() || digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    // Without a slash all 32 bits must agree; a larger count such as "/40" is held to 32.
    bits = std::min(std::stoi(std::string(digits)), 32);
  }
  // Shifting a 32-bit value by 32 is undefined, so "/0" gets its empty mask separately. "/16"
  // gives 0xFFFF0000, which compares the first two numbers of the address.
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (*network & mask) == (*address & mask);
}

// '*' stands for any run of characters, also an empty one.
bool GlobMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  // Only the latest star is remembered. On a mismatch it takes in one more character and matching
  // resumes behind it: "a*c" against "abcc" first pairs its c with the third character, finds text
  // left over, and then pairs it with the fourth.
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && Lower(pattern[p]) == Lower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  // The text is used up; what remains of the pattern may only be stars, which match nothing.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

bool IsLoopback(std::string_view host) {
  const std::optional<std::uint32_t> address = Ipv4(host);
  return EqualIgnoringCase(host, "localhost") || host == "::1" || (address && (*address >> 24) == 127);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One entry of Windows' bypass list, its scheme and port taken off.
bool BypassEntryCovers(std::string_view entry, std::string_view host, int port) {
  if (const std::size_t scheme = entry.find("://"); scheme != std::string_view::npos) {
    if (!EqualIgnoringCase(entry.substr(0, scheme), "https")) {
      return false;
    }
    entry.remove_prefix(scheme + 3);
  }
  // A port after the last colon, unless the colons are those of an IPv6 address.
  if (const std::size_t colon = entry.rfind(':');
      colon != std::string_view::npos && entry.find(':') == colon && AllDigits(entry.substr(colon + 1))) {
    if (std::stoi(std::string(entry.substr(colon + 1))) != port) {
      return false;
    }
    entry = entry.substr(0, colon);
  }
  // The brackets around an IPv6 address are taken off, as the host is compared without them.
  if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
    entry = entry.substr(1, entry.size() - 2);
  }
  return GlobMatches(entry, host);
}

}  // namespace

bool NoProxyCovers(std::string_view list, std::string_view host) {
  for (std::string_view name : Split(list, ", \t")) {
    if (name == "*") {
      return true;
    }
    // An IPv4 entry is settled here and never compared as a name; an entry of another form falls
    // through to the name rules.
    if (const std::optional<bool> inRange = RangeCovers(name, host)) {
      if (*inRange) {
        return true;
      }
      continue;
    }
    if (name.front() == '.') {
      name.remove_prefix(1);
    }
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
    }
    // An entry of just "." is empty by now and must not count as a suffix of the host.
    if (name.empty()) {
      continue;
    }
    if (EqualIgnoringCase(host, name) || (host.size() > name.size() && EndsWithIgnoringCase(host, name) &&
                                          host[host.size() - name.size() - 1] == '.')) {
      return true;
    }
  }
  return false;
}

bool WindowsBypassCovers(std::string_view list, std::string_view host, int port) {
  const std::vector<std::string_view> entries = Split(list, "; \t\r\n");
  // Looked up in the whole list beforehand, so "<-loopback>" works wherever it stands.
  const bool loopbackProxied = std::any_of(entries.begin(), entries.end(), [](std::string_view entry) {
    return EqualIgnoringCase(entry, "<-loopback>");
  });
  if (IsLoopback(host) && !loopbackProxied) {
    return true;
  }
  return std::any_of(entries.begin(), entries.end(), [&](std::string_view entry) {
    if (EqualIgnoringCase(entry, "<local>")) {
      return host.find('.') == std::string_view::npos && host.find(':') == std::string_view::npos;
    }
    // "<-loopback>" is a switch and not a host pattern, so it is kept from the matching.
    return !EqualIgnoringCase(entry, "<-loopback>") && BypassEntryCovers(entry, host, port);
  });
}

std::string WindowsProxyForHttps(std::string_view list) {
  std::optional<std::string_view> forEveryScheme;
  for (const std::string_view entry : Split(list, "; \t\r\n")) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (!forEveryScheme) {
        forEveryScheme = entry;
      }
    } else if (EqualIgnoringCase(entry.substr(0, equals), "https") && equals + 1 < entry.size()) {
      forEveryScheme = entry.substr(equals + 1);
      break;
    }
  }
  if (!forEveryScheme) {
    return {};
  }
  const std::string proxy(*forEveryScheme);
  return proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
}

std::string ProxyForDisplay(std::string_view proxy) {
  const std::size_t scheme = proxy.find("://");
  const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t pathStart = std::min(proxy.find('/', hostStart), proxy.size());
  const std::size_t at = proxy.substr(0, pathStart).rfind('@');
  if (at == std::string_view::npos || at < hostStart) {
    return std::string(proxy);
  }
  return std::string(proxy.substr(0, hostStart)) + std::string(proxy.substr(at + 1));
}

}  // namespace proxy_rules
