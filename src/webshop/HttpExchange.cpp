#include "HttpExchange.h"

#include <AnsiCodePage.h>
#include <AsciiText.h>
#include <FileDigest.h>
#include <Utf8Path.h>
#include <WorkProgress.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "ShopForm.h"
#include "ShopHost.h"
#include "ShopSteps.h"

namespace {

using Clock = std::chrono::steady_clock;
using ascii_text::EqualIgnoringCase;
using ascii_text::Trimmed;

constexpr char kUserAgentLine[] = "User-Agent: LumadentBorviaScannerAppC++";
constexpr char kContentTypeLine[] = "Content-Type: application/json";
constexpr char kAccessKeyName[] = "sw-access-key: ";
constexpr char kContextTokenName[] = "sw-context-token: ";

// The answer as it arrives: the body up to the size limit, and the header
// lines of the last response (a "100 Continue" comes before the real one).
struct AnswerSink {
  ExchangeOutcome& outcome;
  std::size_t limit;
  bool tooLarge = false;
};

std::size_t AppendChunk(char* data, std::size_t size, std::size_t count, void* sink) {
  AnswerSink& answer = *static_cast<AnswerSink*>(sink);
  const std::size_t bytes = size * count;
  if (bytes > answer.limit - answer.outcome.response.size()) {
    answer.tooLarge = true;
    return 0;
  }
  answer.outcome.response.append(data, bytes);
  return bytes;
}

std::size_t AppendHeader(char* data, std::size_t size, std::size_t count, void* sink) {
  auto& headers = static_cast<AnswerSink*>(sink)->outcome.responseHeaders;
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    headers.clear();
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    headers.emplace_back(Trimmed(line.substr(0, colon), " \t\r\n"),
                         Trimmed(line.substr(colon + 1), " \t\r\n"));
  }
  return size * count;
}

// Watches one running transfer for the user's cancel and the time rules. The
// library calls it on the transfer's thread about once a second, and at
// every movement of data; a cancel while it waits wakes the transfer itself.
class TransferWatch {
 public:
  TransferWatch(const TransferLimits& limits, bool irrevocable, WorkProgress* progress)
      : limits_(limits), irrevocable_(irrevocable), progress_(progress) {}

  static int OnRequestReady(void* watch, char*, char*, int, int) {
    return static_cast<TransferWatch*>(watch)->RequestReady() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }

  static int OnProgress(void* watch, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal,
                        curl_off_t uploaded) {
    return static_cast<TransferWatch*>(watch)->Progress(downloaded, uploadTotal, uploaded) ? 0 : 1;
  }

  bool BodySent() const { return bodySent_; }

 private:
  // Connected: the request is about to leave. This is the last moment a
  // cancel can take effect without leaving the shop in doubt.
  bool RequestReady() {
    if (progress_ != nullptr) {
      const bool open = irrevocable_ ? progress_->Commit() : !progress_->CancelRequested();
      if (!open) {
        return false;
      }
      if (irrevocable_) {
        progress_->SetStep(QString::fromUtf8(shop_steps::kAwaitingAnswer));
      }
    }
    requestStarted_ = true;
    lastMovement_ = Clock::now();
    return true;
  }

  bool Progress(curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded) {
    if (progress_ != nullptr && progress_->CancelRequested()) {
      return false;
    }
    const Clock::time_point now = Clock::now();
    if (downloaded != downloaded_ || uploaded != uploaded_) {
      downloaded_ = downloaded;
      uploaded_ = uploaded;
      lastMovement_ = now;
    }
    if (!bodySent_ && uploadTotal > 0 && uploaded == uploadTotal) {
      bodySent_ = true;
      bodySentAt_ = now;
    }
    if (irrevocable_ && bodySent_) {
      return now - bodySentAt_ < limits_.answerWait;
    }
    if (requestStarted_ && now - lastMovement_ >= limits_.stallTime) {
      return false;
    }
    return irrevocable_ || now - started_ < limits_.overallLimit;
  }

  const TransferLimits& limits_;
  const bool irrevocable_;
  WorkProgress* const progress_;
  const Clock::time_point started_ = Clock::now();
  Clock::time_point lastMovement_ = started_;
  Clock::time_point bodySentAt_;
  curl_off_t downloaded_ = 0;
  curl_off_t uploaded_ = 0;
  bool requestStarted_ = false;
  bool bodySent_ = false;
};

// A value from the shop or the settings must not start header lines of its
// own, so a line ends at its first line break. The library leaves out a line
// whose value is blank; written as "Name;" it goes out as "Name:" with the
// empty value the shop expects.
std::string WireLine(std::string line) {
  line.resize(std::min(line.find_first_of("\r\n"), line.size()));
  const std::size_t colon = line.find(':');
  if (colon != std::string::npos && line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
    line.resize(colon);
    line += ';';
  }
  return line;
}

ExchangeOutcome Failure(const TransferLibrary& library, CURLcode result) {
  ExchangeOutcome outcome;
  outcome.transportResult = result;
  outcome.transportText = library.ResultText(result);
  return outcome;
}

// Why the transfer ended when one of our callbacks or the user's cancel stopped it.
CURLcode StopReason(CURLcode result, bool cancelled, const AnswerSink& answer) {
  if (answer.tooLarge) {
    return CURLE_FILESIZE_EXCEEDED;
  }
  if (result == CURLE_ABORTED_BY_CALLBACK && !cancelled) {
    return CURLE_OPERATION_TIMEDOUT;
  }
  return result;
}

}  // namespace

std::optional<std::string> ExchangeOutcome::ResponseHeader(std::string_view name) const {
  for (const auto& [headerName, value] : responseHeaders) {
    if (EqualIgnoringCase(headerName, name)) {
      return value;
    }
  }
  return std::nullopt;
}

std::string ContextTokenLine(std::string_view token) {
  std::string line = kContextTokenName;
  line += token;
  return line;
}

ExchangeOutcome HttpExchange::Perform(TransferHandle& handle, WorkProgress* progress) const {
  const TransferLibrary& library = handle.Library();
  if (progress != nullptr && progress->CancelRequested()) {
    ExchangeOutcome outcome = Failure(library, CURLE_ABORTED_BY_CALLBACK);
    outcome.cancelled = true;
    return outcome;
  }
  if (!handle) {
    return Failure(library, CURLE_BAD_FUNCTION_ARGUMENT);
  }
  const CurlFunctions& curl = library.Functions();
  CURL* easy = handle.get();
  // The password must never leave in clear, not even after a redirect.
  for (const CURLoption option : {CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR}) {
    if (const CURLcode refused = curl.easySetopt(easy, option, "https"); refused != CURLE_OK) {
      return Failure(library, refused);
    }
  }
  std::optional<std::string> bundle = caBundleContent;
  if (!bundle && !caBundle.empty()) {
    std::optional<HashedFile> read = ReadHashedFile(PathOfUtf8(caBundle));
    if (!read) {
      ExchangeOutcome unread = Failure(library, CURLE_SSL_CACERT_BADFILE);
      unread.caBundle = caBundle;
      return unread;
    }
    bundle = std::move(read->content);
  }
  curl_slist* headers =
      handle.HeaderList({WireLine(kUserAgentLine), WireLine(kContentTypeLine),
                         WireLine(kAccessKeyName + applicationKey), WireLine(contextTokenLine)});
  if (headers == nullptr) {
    return Failure(library, CURLE_OUT_OF_MEMORY);
  }

  ExchangeOutcome outcome;
  if (proxy) {
    outcome.proxy = *proxy;
  } else if (const std::optional<ShopEndpoint> shop = ShopEndpointOf(curl, address)) {
    outcome.proxy = SystemProxyRoute(*shop);
  }
  if (bundle) {
    outcome.caBundle = caBundle;
  }
  AnswerSink answer{outcome, limits.maxAnswerBytes};
  curl.easySetopt(easy, CURLOPT_URL, address.constData());
  if (kind == RequestKind::JsonPost) {
    curl.easySetopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    curl.easySetopt(easy, CURLOPT_POST, 1L);
    curl.easySetopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  } else {
    // A handle that posted before would otherwise send its old body along.
    curl.easySetopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl.easySetopt(easy, CURLOPT_HTTPGET, 1L);
    curl.easySetopt(easy, CURLOPT_CUSTOMREQUEST, kind == RequestKind::Delete ? "DELETE" : nullptr);
  }
  curl.easySetopt(easy, CURLOPT_HTTPHEADER, headers);
  curl.easySetopt(easy, CURLOPT_WRITEFUNCTION, &AppendChunk);
  curl.easySetopt(easy, CURLOPT_WRITEDATA, &answer);
  curl.easySetopt(easy, CURLOPT_HEADERFUNCTION, &AppendHeader);
  curl.easySetopt(easy, CURLOPT_HEADERDATA, &answer);

  // The route is decided here alone: an empty proxy goes directly, and no
  // variable of the environment overrides it.
  curl.easySetopt(easy, CURLOPT_PROXY, outcome.proxy.proxy.c_str());
  curl.easySetopt(easy, CURLOPT_NOPROXY, "");
  if (outcome.proxy.accountLogin) {
    curl.easySetopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NEGOTIATE | CURLAUTH_NTLM));
    // ":" lets Windows' SSPI log in as the account that runs the program.
    curl.easySetopt(easy, CURLOPT_PROXYUSERPWD, ":");
  } else {
    curl.easySetopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl.easySetopt(easy, CURLOPT_PROXYUSERPWD, nullptr);
  }

  curl.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Windows' TLS also asks whether the certificate was revoked; a shop's own
  // authority often publishes no revocation list, and a list that cannot be
  // reached must not stop an order. A certificate known as revoked still fails.
  curl.easySetopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  curl.easySetopt(easy, CURLOPT_CAINFO_BLOB, nullptr);
  curl.easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  curl.easySetopt(easy, CURLOPT_FRESH_CONNECT, freshConnection ? 1L : 0L);
  curl.easySetopt(easy, CURLOPT_PREREQFUNCTION, &TransferWatch::OnRequestReady);
  curl.easySetopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferWatch::OnProgress);
  curl.easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
  char errorText[CURL_ERROR_SIZE] = {};
  curl.easySetopt(easy, CURLOPT_ERRORBUFFER, errorText);

  CURLcode ended = CURLE_OK;
  std::optional<TransferWatch> watch;
  curl_blob bundleBlob{};
  // The bundle's roots first; the system's when they do not vouch for the shop.
  for (const bool trustBundle : {bundle.has_value(), false}) {
    if (trustBundle) {
      bundleBlob = {bundle->data(), bundle->size(), CURL_BLOB_COPY};
      curl.easySetopt(easy, CURLOPT_CAINFO_BLOB, &bundleBlob);
    } else {
      curl.easySetopt(easy, CURLOPT_CAINFO_BLOB, nullptr);
    }
    watch.emplace(limits, irrevocable, progress);
    curl.easySetopt(easy, CURLOPT_PREREQDATA, &*watch);
    curl.easySetopt(easy, CURLOPT_XFERINFODATA, &*watch);
    errorText[0] = '\0';
    ended = handle.Run(progress);
    if (!trustBundle || (ended != CURLE_PEER_FAILED_VERIFICATION && ended != CURLE_SSL_CACERT_BADFILE)) {
      break;
    }
  }
  // The buffer ends with this call; the handle may serve another.
  curl.easySetopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  outcome.errorText = errorText;

  // A cancel is final, so a transfer stopped after one was stopped by it.
  outcome.cancelled =
      ended == CURLE_ABORTED_BY_CALLBACK && progress != nullptr && progress->CancelRequested();
  const CURLcode result = StopReason(ended, outcome.cancelled, answer);
  // When one of the program's own rules stopped the transfer, the library's
  // words are about that stop, not about what went wrong.
  if (result != ended || outcome.cancelled) {
    outcome.errorText.clear();
  }
  outcome.transportResult = result;
  outcome.transportText = library.ResultText(result);
  // A body that left in the same write as the request head may not have
  // been seen by a progress call before the transfer ended.
  curl_off_t uploaded = 0;
  curl.easyGetinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  const std::size_t bodySize = kind == RequestKind::JsonPost ? std::strlen(body.c_str()) : 0;
  outcome.bodySent = watch->BodySent() || (bodySize > 0 && static_cast<std::size_t>(uploaded) >= bodySize);
  curl.easyGetinfo(easy, CURLINFO_HTTP_CONNECTCODE, &outcome.proxyStatus);
  if (result == CURLE_OK) {
    curl.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.status);
  } else {
    curl.easyGetinfo(easy, CURLINFO_OS_ERRNO, &outcome.osError);
  }
  return outcome;
}

HttpExchange ShopExchange(const ShopForm& form, RequestKind kind, QByteArray address,
                          std::string contextTokenLine) {
  HttpExchange exchange;
  exchange.kind = kind;
  exchange.address = std::move(address);
  exchange.applicationKey = ansi::FromUnicode(form.applicationKey->text()).toStdString();
  exchange.contextTokenLine = std::move(contextTokenLine);
  exchange.caBundle = form.caBundle;
  exchange.limits = form.limits;
  return exchange;
}

QByteArray RequestAddress(const ShopForm& form, const char* path) {
  return ansi::FromUnicode(form.shopAddress->text()) + path;
}

QString CheckoutPage(const ShopForm& form) { return form.shopAddress->text() + QStringLiteral("checkout"); }

std::string JsonFieldText(const QString& text) {
  if (!text.isValidUtf16()) {
    return {};
  }
  return text.toUtf8().toStdString();
}
