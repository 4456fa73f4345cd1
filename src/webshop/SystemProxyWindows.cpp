// clang-format off
// winsock2.h before windows.h, as the transfer library's header wants it.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>
// clang-format on
#include <WideText.h>

#include <optional>

#include "ProxyRules.h"
#include "SystemProxy.h"

namespace {

// WinHTTP hands its texts over for the caller to free.
class GlobalText {
 public:
  explicit GlobalText(LPWSTR text = nullptr) : text_(text) {}
  GlobalText(const GlobalText&) = delete;
  GlobalText& operator=(const GlobalText&) = delete;
  ~GlobalText() {
    if (text_ != nullptr) GlobalFree(text_);
  }
  std::string Utf8() const { return text_ == nullptr ? std::string() : widetext::Narrow(text_); }
  bool Empty() const { return text_ == nullptr || *text_ == L'\0'; }
  LPCWSTR Get() const { return text_; }

 private:
  LPWSTR text_;
};

class Session {
 public:
  Session()
      : handle_(WinHttpOpen(L"KVR Companion", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  HINTERNET Get() const { return handle_; }

 private:
  HINTERNET handle_;
};

ProxyRoute ThroughProxy(const std::string& list) {
  const std::string proxy = proxy_rules::WindowsProxyForHttps(list);
  return ProxyRoute{proxy, !proxy.empty()};
}

// What a PAC script, given or found by automatic detection, says for the
// shop; nullopt when there is no script or it cannot be run.
std::optional<ProxyRoute> AutomaticRoute(const ShopEndpoint& shop, bool detect,
                                         const GlobalText& scriptAddress) {
  const Session session;
  if (session.Get() == nullptr) return std::nullopt;
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (detect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (!scriptAddress.Empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = scriptAddress.Get();
  }
  // The script's server may ask for the account's login as well.
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetProxyForUrl(session.Get(), widetext::Widen(shop.url).c_str(), &options, &info)) {
    return std::nullopt;
  }
  const GlobalText proxy(info.lpszProxy);
  const GlobalText bypass(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || proxy.Empty()) return ProxyRoute{};
  return ThroughProxy(proxy.Utf8());
}

}  // namespace

// As Windows' own programs do: a script first, and the fixed proxy when
// there is none or it cannot be run.
ProxyRoute SystemProxyRoute(const ShopEndpoint& shop) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return {};
  const GlobalText scriptAddress(config.lpszAutoConfigUrl);
  const GlobalText proxy(config.lpszProxy);
  const GlobalText bypass(config.lpszProxyBypass);
  if (config.fAutoDetect || !scriptAddress.Empty()) {
    if (std::optional<ProxyRoute> route = AutomaticRoute(shop, config.fAutoDetect, scriptAddress)) {
      return *route;
    }
  }
  if (proxy.Empty() || proxy_rules::WindowsBypassCovers(bypass.Utf8(), shop.host, shop.port)) return {};
  return ThroughProxy(proxy.Utf8());
}
