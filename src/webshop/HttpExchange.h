#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SystemProxy.h"
#include "TransferHandle.h"
#include "TransferLimits.h"

struct ShopForm;
class WorkProgress;

namespace storeapi {
inline constexpr char kLoginPath[] = "/store-api/account/login";
inline constexpr char kCartPath[] = "/store-api/checkout/cart";
inline constexpr char kLineItemPath[] = "/store-api/checkout/cart/line-item";
}  // namespace storeapi

// The fourth header line of the login request, which marks it as the login.
inline constexpr char kLoginContextTokenLine[] = "sw-context-token: qa-pilotcase-word";
// The fourth header line of every request after the login: the token as received.
std::string ContextTokenLine(std::string_view token);

enum class RequestKind { JsonPost, Get, Delete };

// What an exchange hands back for the caller to judge. The status is read only
// after a completed transfer; it stays 0 on a transport failure.
struct ExchangeOutcome {
  CURLcode transportResult = CURLE_OK;
  std::string transportText;
  long status = 0;
  // The system's error number of the last failed connect (SocketError.h);
  // 0 when there was none.
  long osError = 0;
  // The transfer library's own words on what failed (CURLOPT_ERRORBUFFER),
  // unmasked; empty when it gave none.
  std::string errorText;
  // The way the request took: directly or through a proxy server.
  ProxyRoute proxy;
  // The proxy's answer to the request for a tunnel to the shop; 0 when there
  // was none.
  long proxyStatus = 0;
  // The CA_BUNDLE file whose roots the transfer trusted besides the system's,
  // or could not read (CURLE_SSL_CACERT_BADFILE); empty without one.
  std::string caBundle;
  std::string response;
  // The answer's header lines as name and value, without the status line.
  std::vector<std::pair<std::string, std::string>> responseHeaders;
  // The request body had left completely when the transfer ended.
  bool bodySent = false;
  // The user's cancel stopped the transfer. An irrevocable request is never
  // cancelled once it has started to leave.
  bool cancelled = false;

  bool TransportFailed() const { return transportResult != CURLE_OK; }
  // The value of the first answer header of that name (ignoring case).
  std::optional<std::string> ResponseHeader(std::string_view name) const;
};

// One synchronous HTTPS request with the shop's four header lines, in order:
// User-Agent, Content-Type, "sw-access-key: " + applicationKey, and
// contextTokenLine. A header line ends at its first line break; one with a
// blank value still goes out, as "Name:".
//
//   const TransferLibrary library;  // first, so that it is released last
//   TransferHandle handle(library);
//   HttpExchange exchange = ShopExchange(form, RequestKind::JsonPost,
//                                        RequestAddress(form, storeapi::kLineItemPath),
//                                        ContextTokenLine(context.token));
//   exchange.body = body;
//   const ExchangeOutcome outcome = exchange.Perform(handle, &progress);   // blocks: run it on a worker
//
// The shop's certificate is trusted when the system's roots or those of the
// CA_BUNDLE file vouch for it: a transfer with a bundle first trusts the
// bundle alone (libcurl cannot add roots to Windows' own), and when that does
// not vouch for the shop, it connects once more with the system's roots. No
// byte of the request leaves before the certificate is trusted.
//
// Past connectTimeout, stallTime, overallLimit or answerWait the transfer
// ends with CURLE_OPERATION_TIMEDOUT; an answer past maxAnswerBytes ends it
// with CURLE_FILESIZE_EXCEEDED. An address of any scheme but https, or a
// redirect to one, ends it with CURLE_UNSUPPORTED_PROTOCOL before anything
// is sent.
struct HttpExchange {
  RequestKind kind = RequestKind::JsonPost;
  QByteArray address;  // a GET and a DELETE send no body
  std::string body;    // JSON POST only; taken up to its first NUL byte
  std::string applicationKey;
  std::string contextTokenLine;
  std::string caBundle;  // a PEM file of roots trusted besides the system's; empty: none
  // When set, trusted in place of the file caBundle names: the bytes the
  // program has checked, which another account cannot swap in the meantime.
  std::optional<std::string> caBundleContent;
  // The way to the shop; nullopt: as the system's settings say (SystemProxy.h).
  std::optional<ProxyRoute> proxy;
  TransferLimits limits;
  // A connection of its own: libcurl sends a request once more when a reused
  // connection closes without an answer, which a request that must reach the
  // shop at most once cannot allow.
  bool freshConnection = false;
  // The request cannot be taken back once it has left (an order). It goes out
  // only if progress->Commit() succeeds right before sending, after which the
  // step becomes the wait for the answer; once the body is out the stall rule
  // ends and the answer is awaited for limits.answerWait instead of the
  // overall limit.
  bool irrevocable = false;

  // Sets every option anew, so a handle that served an earlier request (of
  // either kind) carries nothing of it over. Certificate and host checks stay
  // on. The transfer reads progress, when given, for the user's cancel, which
  // ends it at once; it touches nothing else, so it may run on any one thread
  // at a time.
  ExchangeOutcome Perform(TransferHandle& handle, WorkProgress* progress = nullptr) const;
};

// An exchange with the shop of the form: its application key, CA bundle and
// limits, the given address and context-token line. The body is left empty.
HttpExchange ShopExchange(const ShopForm& form, RequestKind kind, QByteArray address,
                          std::string contextTokenLine);

// The shop address field's text in the ANSI code page followed directly by
// path; nothing is trimmed, so a field ending in "/" gives "//store-api".
QByteArray RequestAddress(const ShopForm& form, const char* path);

// The shop's page the browser opens after a successful operation.
QString CheckoutPage(const ShopForm& form);

// The whole field text in UTF-8 for a JSON value; empty when the text is not
// valid UTF-16.
std::string JsonFieldText(const QString& text);
