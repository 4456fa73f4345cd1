#include "HttpExchange.h"

#include <AnsiCodePage.h>
#include <WorkProgress.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <initializer_list>

#include "ShopForm.h"
#include "ShopSteps.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kUserAgentLine[] = "User-Agent: LumadentBorviaScannerAppC++";
constexpr char kContentTypeLine[] = "Content-Type: application/json";
constexpr char kAccessKeyName[] = "sw-access-key: ";
constexpr char kContextTokenName[] = "sw-context-token: ";

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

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
    headers.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
  }
  return size * count;
}

// Watches one running transfer for the user's cancel and the time rules. The
// library calls it on the transfer's thread about once a second, and at
// every movement of data.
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

  bool Cancelled() const { return cancelled_; }
  bool BodySent() const { return bodySent_; }

 private:
  // Connected: the request is about to leave. This is the last moment a
  // cancel can take effect without leaving the shop in doubt.
  bool RequestReady() {
    if (progress_ != nullptr) {
      const bool open = irrevocable_ ? progress_->Commit() : !progress_->CancelRequested();
      if (!open) {
        cancelled_ = true;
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
      cancelled_ = true;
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
  bool cancelled_ = false;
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

HeaderList MakeHeaderList(std::initializer_list<std::string> lines) {
  HeaderList list;
  for (const std::string& line : lines) {
    // The head stays the same once the list has one entry.
    curl_slist* head = curl_slist_append(list.get(), WireLine(line).c_str());
    if (head == nullptr) {
      return nullptr;
    }
    if (!list) {
      list.reset(head);
    }
  }
  return list;
}

ExchangeOutcome Failure(CURLcode result) {
  ExchangeOutcome outcome;
  outcome.transportResult = result;
  outcome.transportText = curl_easy_strerror(result);
  return outcome;
}

// Why the library ended a transfer that one of our callbacks stopped.
CURLcode StopReason(CURLcode result, const TransferWatch& watch, const AnswerSink& answer) {
  if (answer.tooLarge) {
    return CURLE_FILESIZE_EXCEEDED;
  }
  if (result == CURLE_ABORTED_BY_CALLBACK && !watch.Cancelled()) {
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

TransferHandle::TransferHandle() : handle_(curl_easy_init()) {}

TransferHandle::~TransferHandle() {
  // The header lists are members and go after the handle that used them.
  curl_easy_cleanup(handle_);
}

curl_slist* TransferHandle::Keep(HeaderList list) {
  headerLists_.push_back(std::move(list));
  return headerLists_.back().get();
}

ExchangeOutcome HttpExchange::Perform(TransferHandle& handle, WorkProgress* progress) const {
  if (progress != nullptr && progress->CancelRequested()) {
    ExchangeOutcome outcome = Failure(CURLE_ABORTED_BY_CALLBACK);
    outcome.cancelled = true;
    return outcome;
  }
  CURL* curl = handle.get();
  if (curl == nullptr) {
    return Failure(CURLE_BAD_FUNCTION_ARGUMENT);
  }
  HeaderList headers =
      MakeHeaderList({kUserAgentLine, kContentTypeLine, kAccessKeyName + applicationKey, contextTokenLine});
  if (!headers) {
    return Failure(CURLE_OUT_OF_MEMORY);
  }

  ExchangeOutcome outcome;
  AnswerSink answer{outcome, limits.maxAnswerBytes};
  TransferWatch watch(limits, irrevocable, progress);
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  if (kind == RequestKind::JsonPost) {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  } else {
    // A handle that posted before would otherwise send its old body along.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.Keep(std::move(headers)));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendChunk);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &AppendHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);

  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_blob caBundleBlob{};
  if (caBundleContent) {
    caBundleBlob = {const_cast<char*>(caBundleContent->data()), caBundleContent->size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &caBundleBlob);
  } else {
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, nullptr);
    if (!caBundle.empty()) {
      curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.c_str());
    }
  }
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, freshConnection ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &TransferWatch::OnRequestReady);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &watch);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransferWatch::OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode result = StopReason(curl_easy_perform(curl), watch, answer);
  outcome.transportResult = result;
  outcome.transportText = curl_easy_strerror(result);
  outcome.cancelled = watch.Cancelled();
  // A body that left in the same write as the request head may not have
  // been seen by a progress call before the transfer ended.
  curl_off_t uploaded = 0;
  curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  const std::size_t bodySize = kind == RequestKind::JsonPost ? std::strlen(body.c_str()) : 0;
  outcome.bodySent = watch.BodySent() || (bodySize > 0 && static_cast<std::size_t>(uploaded) >= bodySize);
  if (result == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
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
