/*
 * Parses the head of a proxy request and decides on and words the answer, with no socket in sight.
 * The caller passes the raw head to ReadProxyRequest, its result to AnswerProxyRequest, and the
 * resulting status to ProxyAnswerHead, which also words a 502 the decision itself does not return.
 * No state is kept between calls.
 */
#include "ProxyRequest.h"

#include <AsciiText.h>

#include <algorithm>
#include <cctype>

namespace {

using ascii_text::EqualIgnoringCase;
using ascii_text::Trimmed;

// Packs up to 3 bytes into 24 bits and cuts these into four 6-bit digits. Missing bytes count as
// zero, and digits past index n become '='. "a:b" gives 24, 19, 41, 34, so "YTpi"; a lone "a" has
// n = 1, two digits and two signs of padding: "YQ==".
std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    unsigned value = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      value = (value << 8) | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      text += i <= n ? kDigits[(value >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  return text;
}

}  // namespace

ProxyRequest ReadProxyRequest(std::string_view head) {
  ProxyRequest request;
  std::size_t lineEnd = head.find("\r\n");
  request.requestLine = std::string(head.substr(0, lineEnd));
  const std::string_view line = request.requestLine;
  const std::size_t methodEnd = line.find(' ');
  // Without a space methodEnd + 1 wraps to 0, which does no harm, as the next check rejects that
  // line. Without a second space the target runs to the end of the line, since substr clips the
  // count.
  const std::size_t targetEnd = line.find(' ', methodEnd + 1);
  if (methodEnd != std::string_view::npos && line.substr(0, methodEnd) == "CONNECT") {
    const std::string_view target = line.substr(methodEnd + 1, targetEnd - methodEnd - 1);
    // The last colon starts the port, so "[::1]:443" splits into "[::1]" and "443"; the brackets
    // are then dropped.
    const std::size_t colon = target.rfind(':');
    if (colon != std::string_view::npos) {
      request.connect = true;
      std::string_view host = target.substr(0, colon);
      if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
      }
      request.host = std::string(host);
      request.port = std::string(target.substr(colon + 1));
    }
  }
  // lineEnd stands at the line break before the next header. A repeated Proxy-Authorization
  // overwrites the earlier one.
  while (lineEnd != std::string_view::npos && lineEnd + 2 < head.size()) {
    const std::size_t next = head.find("\r\n", lineEnd + 2);
    const std::string_view header = head.substr(lineEnd + 2, next - lineEnd - 2);
    const std::size_t colon = header.find(':');
    if (colon != std::string_view::npos &&
        EqualIgnoringCase(header.substr(0, colon), "Proxy-Authorization")) {
      request.authorization = std::string(Trimmed(header.substr(colon + 1)));
    }
    lineEnd = next;
  }
  return request;
}

ProxyAnswer AnswerProxyRequest(const ProxyRequest& request, const std::optional<std::string>& login) {
  if (!request.connect) {
    return {405, false};
  }
  if (login && request.authorization != "Basic " + Base64(*login)) {
    return {407, true};
  }
  return {200, false};
}

std::string ProxyAnswerHead(int status, bool askForLogin) {
  switch (status) {
    case 200:
      return "HTTP/1.1 200 Connection established\r\n\r\n";
    case 407:
      return std::string("HTTP/1.1 407 Proxy Authentication Required\r\n") +
             (askForLogin ? "Proxy-Authenticate: Basic realm=\"KVR proxy\"\r\n" : "") +
             "Content-Length: 0\r\n\r\n";
    case 405:
      return "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    default:
      return "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
}
