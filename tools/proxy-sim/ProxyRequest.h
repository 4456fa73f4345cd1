#pragma once

#include <optional>
#include <string>
#include <string_view>

// One request to the proxy, read from its head.
struct ProxyRequest {
  std::string requestLine;  // as received, e.g. "CONNECT localhost:8443 HTTP/1.1"
  bool connect = false;     // a request for a tunnel; the proxy serves nothing else
  std::string host;
  std::string port;
  std::string authorization;  // the value of Proxy-Authorization; empty when there is none
};

ProxyRequest ReadProxyRequest(std::string_view head);

struct ProxyAnswer {
  int status = 200;
  bool askForLogin = false;
};

// 200 for a tunnel the proxy opens; 405 for anything but CONNECT; 407, asking
// for a Basic login, when login ("name:password") is set and the request
// does not carry it.
ProxyAnswer AnswerProxyRequest(const ProxyRequest& request, const std::optional<std::string>& login);

// The head of the answer with that status.
std::string ProxyAnswerHead(int status, bool askForLogin);
