#include "HttpExchange.h"

#include <AnsiCodePage.h>

#include <algorithm>
#include <initializer_list>

#include "ShopForm.h"

namespace {

constexpr char kUserAgentLine[] = "User-Agent: LumadentBorviaScannerAppC++";
constexpr char kContentTypeLine[] = "Content-Type: application/json";
constexpr char kAccessKeyName[] = "sw-access-key: ";
constexpr char kContextTokenName[] = "sw-context-token: ";

std::size_t AppendChunk(char* data, std::size_t size, std::size_t count, void* buffer) {
  static_cast<std::string*>(buffer)->append(data, size * count);
  return size * count;
}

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

}  // namespace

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

ExchangeOutcome HttpExchange::Perform(TransferHandle& handle) const {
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
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &outcome.response);

  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caBundle.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.stallBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallTime.count()));
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, freshConnection ? 1L : 0L);

  const CURLcode result = curl_easy_perform(curl);
  outcome.transportResult = result;
  outcome.transportText = curl_easy_strerror(result);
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
