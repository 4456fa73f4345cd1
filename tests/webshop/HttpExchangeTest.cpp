/*
 * Sends real HTTPS requests through HttpExchange to a local scripted server and compares both
 * ends: the outcome that Perform returns and the requests the server recorded. A test scripts its
 * answers, fills in an exchange, often changing one setting, and performs it on a TransferHandle,
 * which several exchanges may share one after the other. The first part covers what goes out and
 * what comes back, then come refused addresses and certificates, size and time limits. The last
 * part adds a WorkProgress, which can cancel a transfer until an irrevocable request has been
 * committed.
 */
#include <HttpExchange.h>
#include <ShopSteps.h>
#include <TestHttpsServer.h>
#include <TransferLibrary.h>
#include <WorkProgress.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The four lines the shop relies on, picked out of everything sent, in order.
std::vector<std::string> ShopHeaderLines(const RecordedRequest& request) {
  // Going through the sent lines first keeps the order in which they were sent. A header sent
  // twice is listed twice, so comparing the result with four lines also rules out duplicates. The
  // names are matched with their exact capitals, at the start of the line.
  std::vector<std::string> lines;
  for (const std::string& line : request.headerLines) {
    for (const char* name : {"User-Agent:", "Content-Type:", "sw-access-key:", "sw-context-token:"}) {
      if (line.rfind(name, 0) == 0) {
        lines.push_back(line);
      }
    }
  }
  return lines;
}

class HttpExchangeTest : public ::testing::Test {
 protected:
  // A complete exchange that trusts the test server's own authority; without that bundle the
  // handshake would fail. Tests then change what they are about. The short limits, 2 seconds to
  // connect and 1 second of stalling, keep tests of silent servers quick.
  HttpExchange Exchange(RequestKind kind, const std::string& target, std::string body = {}) const {
    HttpExchange exchange;
    exchange.kind = kind;
    exchange.address = QByteArray::fromStdString(server.BaseAddress() + target);
    exchange.body = std::move(body);
    exchange.applicationKey = "SWSCKEY123";
    exchange.contextTokenLine = kLoginContextTokenLine;
    exchange.caBundle = server.CaFile();
    exchange.limits.connectTimeout = 2s;
    exchange.limits.stallTime = 1s;
    return exchange;
  }

  // The order of these members matters: the handle is created from the library, so the library
  // must come first, and is then destroyed last.
  const TransferLibrary library;
  TestHttpsServer server;
  TransferHandle handle{library};
};

TEST_F(HttpExchangeTest, PostSendsTheFourHeaderLinesInOrderAndTheBodyAsIs) {
  server.Answer("POST", "/store-api/account/login", {200, R"({"contextToken":"x"})"});
  // Escaped quotes and the two UTF-8 bytes of "ü" must arrive unchanged, with no second escaping
  // or conversion on the way.
  const std::string body = "{\"password\":\"p\\\"w\",\"username\":\"J\xC3\xBCrgen\"}";

  const ExchangeOutcome outcome =
      Exchange(RequestKind::JsonPost, "/store-api/account/login", body).Perform(handle);

  EXPECT_FALSE(outcome.TransportFailed());
  EXPECT_EQ(outcome.transportText, "No error");
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.response, R"({"contextToken":"x"})");
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/store-api/account/login");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(
      ShopHeaderLines(requests[0]),
      (std::vector<std::string>{"User-Agent: LumadentBorviaScannerAppC++", "Content-Type: application/json",
                                "sw-access-key: SWSCKEY123", "sw-context-token: qa-pilotcase-word"}));
}

TEST_F(HttpExchangeTest, DeleteHasNoBodyButStillTheContentType) {
  server.Answer("DELETE", "/store-api/checkout/cart", {204, ""});
  HttpExchange exchange = Exchange(RequestKind::Delete, "/store-api/checkout/cart");
  exchange.contextTokenLine = ContextTokenLine("Tok3n");

  const ExchangeOutcome outcome = exchange.Perform(handle);

  EXPECT_EQ(outcome.status, 204);
  EXPECT_EQ(outcome.response, "");
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "DELETE");
  EXPECT_EQ(requests[0].body, "");
  // A DELETE without a body may leave Content-Length out or send it as 0; anything else would
  // announce a body.
  EXPECT_FALSE(requests[0].HasHeader("Content-Length") && requests[0].Header("Content-Length") != "0");
  EXPECT_EQ(
      ShopHeaderLines(requests[0]),
      (std::vector<std::string>{"User-Agent: LumadentBorviaScannerAppC++", "Content-Type: application/json",
                                "sw-access-key: SWSCKEY123", "sw-context-token: Tok3n"}));
}

// A libcurl handle keeps its options between transfers, so each exchange has to reset what the one
// before it set. The order of the kinds provokes leftovers: a DELETE after a POST with a body, a
// GET after the DELETE, a POST after the GET, and again a GET after a POST. Method, body and token
// are then checked per request.
TEST_F(HttpExchangeTest, AReusedHandleCarriesNothingOfTheEarlierRequestOver) {
  server.Answer("", "/a", {200, "first"});
  server.Answer("", "/b", {200, "second"});
  server.Answer("", "/c", {200, "third"});
  server.Answer("", "/d", {200, "fourth"});
  server.Answer("", "/e", {200, "fifth"});
  HttpExchange deletion = Exchange(RequestKind::Delete, "/b");
  deletion.contextTokenLine = ContextTokenLine("one");
  HttpExchange reading = Exchange(RequestKind::Get, "/c");
  reading.contextTokenLine = ContextTokenLine("two");
  HttpExchange post = Exchange(RequestKind::JsonPost, "/d", R"({"items":[]})");
  post.contextTokenLine = ContextTokenLine("three");
  HttpExchange readingAgain = Exchange(RequestKind::Get, "/e");

  const ExchangeOutcome first = Exchange(RequestKind::JsonPost, "/a", R"({"password":"x"})").Perform(handle);
  const ExchangeOutcome second = deletion.Perform(handle);
  const ExchangeOutcome third = reading.Perform(handle);
  const ExchangeOutcome fourth = post.Perform(handle);
  const ExchangeOutcome fifth = readingAgain.Perform(handle);

  // Each exchange fills a buffer of its own.
  EXPECT_EQ(first.response, "first");
  EXPECT_EQ(second.response, "second");
  EXPECT_EQ(third.response, "third");
  EXPECT_EQ(fourth.response, "fourth");
  EXPECT_EQ(fifth.response, "fifth");
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[1].method, "DELETE");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[2].method, "GET");
  EXPECT_EQ(requests[2].body, "");
  EXPECT_EQ(requests[3].method, "POST");
  EXPECT_EQ(requests[3].body, R"({"items":[]})");
  EXPECT_EQ(requests[4].method, "GET");
  EXPECT_EQ(requests[4].body, "");
  EXPECT_FALSE(requests[4].HasHeader("Content-Length") && requests[4].Header("Content-Length") != "0");
  for (const RecordedRequest& request : requests) {
    // Exactly four for each request: headers left from an earlier exchange would add to the count.
    EXPECT_EQ(ShopHeaderLines(request).size(), 4u) << request.target;
  }
  EXPECT_EQ(requests[1].Header("sw-context-token"), "one");
  EXPECT_EQ(requests[2].Header("sw-context-token"), "two");
  EXPECT_EQ(requests[3].Header("sw-context-token"), "three");
}

// libcurl takes a custom header line "Name:" without a value as an order to leave that header out,
// so a blank value needs special treatment to be sent at all. No answer is scripted because only
// the request matters here.
TEST_F(HttpExchangeTest, BlankHeaderValuesStillGoOut) {
  HttpExchange exchange = Exchange(RequestKind::Delete, "/store-api/checkout/cart");
  exchange.applicationKey.clear();
  exchange.contextTokenLine = ContextTokenLine("");

  exchange.Perform(handle);

  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(ShopHeaderLines(requests[0]), (std::vector<std::string>{"User-Agent: LumadentBorviaScannerAppC++",
                                                                    "Content-Type: application/json",
                                                                    "sw-access-key:", "sw-context-token:"}));
}

// Both values end at their first line break, whether "\n" or "\r\n": "KEY" and "abc" go out, and
// the rest is dropped instead of becoming a header line.
TEST_F(HttpExchangeTest, ALineBreakInAValueCannotAddHeaderLines) {
  HttpExchange exchange = Exchange(RequestKind::Delete, "/store-api/checkout/cart");
  exchange.applicationKey = "KEY\nX-Key-Injected: 1";
  exchange.contextTokenLine = ContextTokenLine("abc\r\nX-Token-Injected: 1");

  exchange.Perform(handle);

  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].HasHeader("X-Key-Injected"));
  EXPECT_FALSE(requests[0].HasHeader("X-Token-Injected"));
  EXPECT_EQ(
      ShopHeaderLines(requests[0]),
      (std::vector<std::string>{"User-Agent: LumadentBorviaScannerAppC++", "Content-Type: application/json",
                                "sw-access-key: KEY", "sw-context-token: abc"}));
}

struct SchemeCase {
  const char* name;
  const char* prefix;  // put before "127.0.0.1:<port>/store-api/account/login"
};

class SchemeTest : public HttpExchangeTest, public ::testing::WithParamInterface<SchemeCase> {};

// The refusal has to come before any connection is made, so that the password in the body never
// travels unencrypted. The second exchange uses the same handle and shows that a refusal leaves it
// usable.
TEST_P(SchemeTest, OnlyHttpsLeavesAndNothingIsSentOtherwise) {
  server.Answer("", "/store-api/account/login", {200, R"({"contextToken":"x"})"});
  HttpExchange refused = Exchange(RequestKind::JsonPost, "", R"({"password":"Geheim"})");
  // Without a scheme libcurl guesses one, normally http, so the "NoScheme" row must be refused
  // like the rows that name http or ftp. Schemes ignore case, hence the row in capitals.
  refused.address = QByteArray(GetParam().prefix) + "127.0.0.1:" + QByteArray::number(server.Port()) +
                    "/store-api/account/login";

  const ExchangeOutcome outcome = refused.Perform(handle);
  const ExchangeOutcome next =
      Exchange(RequestKind::JsonPost, "/store-api/account/login", "{}").Perform(handle);

  EXPECT_EQ(outcome.transportResult, CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_FALSE(outcome.bodySent);
  EXPECT_EQ(next.status, 200);
  // The server never saw a connection before the one of the next exchange.
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].connection, 1);
  EXPECT_EQ(requests[0].body, "{}");
}

INSTANTIATE_TEST_SUITE_P(Schemes, SchemeTest,
                         ::testing::Values(SchemeCase{"Http", "http://"},
                                           SchemeCase{"HttpInCapitals", "HTTP://"},
                                           SchemeCase{"NoScheme", ""}, SchemeCase{"Ftp", "ftp://"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpExchangeTest, ARedirectIsNotFollowed) {
  server.Answer("", "/store-api/account/login", {301, "moved", {"Location: /elsewhere"}});
  // Scripted so that following the redirect would succeed and show up as a second request.
  server.Answer("", "/elsewhere", {200, "followed"});

  const ExchangeOutcome outcome =
      Exchange(RequestKind::JsonPost, "/store-api/account/login", "{}").Perform(handle);

  EXPECT_EQ(outcome.status, 301);
  EXPECT_EQ(outcome.response, "moved");
  EXPECT_EQ(server.Requests().size(), 1u);
}

struct BodyCase {
  const char* name;
  std::size_t size;
  std::size_t chunkSize;
};

class ResponseBodyTest : public HttpExchangeTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(ResponseBodyTest, ArrivesWholeAndInOrder) {
  std::string body;
  for (std::size_t i = 0; body.size() < GetParam().size; ++i) {
    // Counting up, "0,1,2,...", makes lost, repeated or swapped pieces visible, which a body of
    // equal characters would not. The loop may overshoot: for 300000 bytes it stops at 300002, and
    // the resize below cuts the last two. For size 0 it does not run.
    body += std::to_string(i) + ",";
  }
  body.resize(GetParam().size);
  ScriptedAnswer answer{200, body};
  answer.chunkSize = GetParam().chunkSize;
  server.Answer("", "/store-api/checkout/cart/line-item", answer);

  const ExchangeOutcome outcome =
      Exchange(RequestKind::JsonPost, "/store-api/checkout/cart/line-item", "{}").Perform(handle);

  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.response, body);
}

// The library hands over at most 16 KiB per call, so the large bodies reach
// the buffer in many pieces whatever the network does.
INSTANTIATE_TEST_SUITE_P(Bodies, ResponseBodyTest,
                         ::testing::Values(BodyCase{"Empty", 0, 0}, BodyCase{"SmallChunks", 50, 3},
                                           BodyCase{"LargeChunks", 300000, 7000},
                                           BodyCase{"LargePlain", 300000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpExchangeTest, ACertificateFromAnUntrustedAuthorityIsRefused) {
  server.Answer("", "/store-api/account/login", {200, "{}"});
  HttpExchange exchange = Exchange(RequestKind::JsonPost, "/store-api/account/login", "{}");
  // Takes away the bundle with the test server's authority. The check fails during the handshake,
  // before any HTTP is sent, hence status 0 and no recorded request.
  exchange.caBundle.clear();

  const ExchangeOutcome outcome = exchange.Perform(handle);

  EXPECT_EQ(outcome.transportResult, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(outcome.transportText, library.ResultText(CURLE_PEER_FAILED_VERIFICATION));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpExchangeHostTest, ACertificateForAnotherHostIsRefused) {
  const TransferLibrary library;
  // The certificate names only another host. Its authority is trusted below, so the host name is
  // the only thing left to refuse.
  TestHttpsServer server({"shop.invalid"});
  TransferHandle handle(library);
  HttpExchange exchange;
  exchange.address = QByteArray::fromStdString(server.BaseAddress() + "/store-api/account/login");
  exchange.body = "{}";
  exchange.caBundle = server.CaFile();

  const ExchangeOutcome outcome = exchange.Perform(handle);

  EXPECT_EQ(outcome.transportResult, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpExchangeTest, TheTrustedCertificateServesLocalhostToo) {
  server.Answer("", "/x", {200, "ok"});
  HttpExchange exchange = Exchange(RequestKind::JsonPost, "/x", "{}");
  exchange.address = QByteArray::fromStdString("https://localhost:" + std::to_string(server.Port()) + "/x");

  EXPECT_EQ(exchange.Perform(handle).response, "ok");
}

TEST_F(HttpExchangeTest, AnEmptyAddressIsAMalformedAddress) {
  HttpExchange exchange = Exchange(RequestKind::JsonPost, "", "{}");
  // What remains when the shop address is empty and only the path is appended: no scheme and no
  // host.
  exchange.address = "/store-api/account/login";

  const ExchangeOutcome outcome = exchange.Perform(handle);

  EXPECT_EQ(outcome.transportResult, CURLE_URL_MALFORMAT);
  EXPECT_EQ(outcome.transportText, "URL using bad/illegal format or missing URL");
}

// The request arrives, as the one recorded request shows, and then nothing moves until the
// fixture's stall time of 1 second ends the wait.
TEST_F(HttpExchangeTest, AShopThatNeverAnswersIsAbortedByTheStallLimit) {
  ScriptedAnswer silence;
  silence.neverAnswer = true;
  server.Answer("", "/store-api/account/login", silence);

  const ExchangeOutcome outcome =
      Exchange(RequestKind::JsonPost, "/store-api/account/login", "{}").Perform(handle);

  EXPECT_EQ(outcome.transportResult, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(outcome.transportText, "Timeout was reached");
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpExchangeTest, AServerThatNeverStartsTheHandshakeIsAbortedByTheConnectTimeout) {
  const SilentListener listener;
  HttpExchange exchange = Exchange(RequestKind::JsonPost, "", "{}");
  exchange.address = QByteArray::fromStdString("https://127.0.0.1:" + std::to_string(listener.Port()) + "/x");
  exchange.limits.connectTimeout = 300ms;
  // Set far above the connect timeout, so that only the 300 ms can end this exchange. The
  // connection itself is accepted; libcurl counts the TLS handshake as part of connecting.
  exchange.limits.stallTime = 60s;

  EXPECT_EQ(exchange.Perform(handle).transportResult, CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpExchangeTest, AClosedConnectionWithoutAnswerIsATransportFailure) {
  ScriptedAnswer hangUp;
  hangUp.closeWithoutAnswer = true;
  server.Answer("", "/x", hangUp);

  const ExchangeOutcome outcome = Exchange(RequestKind::JsonPost, "/x", "{}").Perform(handle);

  EXPECT_EQ(outcome.transportResult, CURLE_GOT_NOTHING);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(HttpExchangeTest, AnswerHeadersAreReadIgnoringCase) {
  // The name differs in capitals from the one looked up, and the value has blanks on both sides
  // that must be gone when it is read. A header that was not sent gives nullopt, not an empty
  // string.
  server.Answer("", "/x", {200, "{}", {"SW-Context-Token:  HeaderTok3n ", "X-Other: 1"}});

  const ExchangeOutcome outcome = Exchange(RequestKind::JsonPost, "/x", "{}").Perform(handle);

  EXPECT_EQ(outcome.ResponseHeader("sw-context-token"), std::optional<std::string>("HeaderTok3n"));
  EXPECT_EQ(outcome.ResponseHeader("x-other"), std::optional<std::string>("1"));
  EXPECT_EQ(outcome.ResponseHeader("sw-access-key"), std::nullopt);
}

struct SizeCase {
  const char* name;
  std::size_t size;
  std::size_t chunkSize;
  CURLcode result;
};

class AnswerSizeTest : public HttpExchangeTest, public ::testing::WithParamInterface<SizeCase> {};

// The limit of 100000 bytes is inclusive: exactly that many pass, one more is an error. In pieces
// of 7000 the limit falls inside the 15th, which would reach 105000. Even then the response must
// not hold more than the limit.
TEST_P(AnswerSizeTest, ReadingStopsPastTheLimit) {
  ScriptedAnswer answer{200, std::string(GetParam().size, 'x')};
  answer.chunkSize = GetParam().chunkSize;
  server.Answer("", "/x", answer);
  HttpExchange exchange = Exchange(RequestKind::JsonPost, "/x", "{}");
  exchange.limits.maxAnswerBytes = 100000;

  const ExchangeOutcome outcome = exchange.Perform(handle);

  EXPECT_EQ(outcome.transportResult, GetParam().result);
  EXPECT_EQ(outcome.transportText, library.ResultText(GetParam().result));
  EXPECT_LE(outcome.response.size(), 100000u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnswerSizeTest,
                         ::testing::Values(SizeCase{"AtTheLimit", 100000, 0, CURLE_OK},
                                           SizeCase{"AtTheLimitInChunks", 100000, 7000, CURLE_OK},
                                           SizeCase{"PastTheLimit", 100001, 0, CURLE_FILESIZE_EXCEEDED},
                                           SizeCase{"FarPastTheLimitInChunks", 1000000, 7000,
                                                    CURLE_FILESIZE_EXCEEDED}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpExchangeTest, ADrippingAnswerEndsAtTheOverallLimit) {
  // One byte every 50 ms never trips the stall rule and would take a minute.
  ScriptedAnswer drip{200, std::string(1200, 'x')};
  drip.chunkSize = 1;
  drip.pause = 50ms;
  server.Answer("", "/store-api/account/login", drip);
  HttpExchange exchange = Exchange(RequestKind::JsonPost, "/store-api/account/login", "{}");
  // About 20 of the 1200 bytes can arrive in this second. A stall ends with the same result code,
  // but a byte every 50 ms keeps the 1 second stall time from running out.
  exchange.limits.overallLimit = 1s;

  const ExchangeOutcome outcome = exchange.Perform(handle);

  EXPECT_EQ(outcome.transportResult, CURLE_OPERATION_TIMEDOUT);
  EXPECT_LT(outcome.response.size(), 1200u);
}

class IrrevocableExchangeTest : public HttpExchangeTest {
 protected:
  // An order that must not be sent twice or taken back once it is out. The stall time is only 200
  // ms, so a test in which the shop takes longer shows whether that limit still applies after the
  // body has been sent.
  HttpExchange Order() const {
    HttpExchange exchange = Exchange(RequestKind::JsonPost, "/store-api/checkout/cart/line-item",
                                     R"({"items":[{"quantity":1,"sku":"1234567","type":"product"}]})");
    exchange.irrevocable = true;
    exchange.freshConnection = true;
    exchange.limits.stallTime = 200ms;
    return exchange;
  }

  WorkProgress progress{QStringLiteral("Verbindung zum Webshop"), QStringLiteral("Senden"),
                        WorkProgress::Cancel::Offered};
};

TEST_F(IrrevocableExchangeTest, CommitsBeforeSendingAndThenAwaitsTheAnswer) {
  server.Answer("", "/store-api/checkout/cart/line-item", {200, "{}"});

  const ExchangeOutcome outcome = Order().Perform(handle, &progress);

  EXPECT_EQ(outcome.status, 200);
  EXPECT_TRUE(outcome.bodySent);
  EXPECT_TRUE(progress.Committed());
  // Once committed, a cancel is turned down although the progress was created with cancelling
  // offered.
  EXPECT_FALSE(progress.RequestCancel());
  EXPECT_EQ(progress.Step(), QString::fromUtf8(shop_steps::kAwaitingAnswer));
}

TEST_F(IrrevocableExchangeTest, AnAnswerLaterThanTheStallTimeCounts) {
  ScriptedAnswer late{200, R"({"lineItems":[]})"};
  // Ten times the stall time of 200 ms: while an irrevocable exchange awaits its answer, silence
  // alone must not end it, since the order may already have been carried out.
  late.delay = 2s;
  server.Answer("", "/store-api/checkout/cart/line-item", late);

  const ExchangeOutcome outcome = Order().Perform(handle, &progress);

  EXPECT_FALSE(outcome.TransportFailed()) << outcome.transportText;
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.response, R"({"lineItems":[]})");
}

struct SilenceCase {
  const char* name;
  bool hangUp;
};

class SilentShopTest : public IrrevocableExchangeTest, public ::testing::WithParamInterface<SilenceCase> {};

// The shop has the whole order, but either stays silent until the answerWait of 1 second is over
// or closes the connection. The outcome must tell this apart from a request that never left:
// failed, yet with bodySent set and not cancelled. The single request shows that the order is not
// repeated.
TEST_P(SilentShopTest, NoAnswerAfterTheBodyLeavesTheOutcomeUnknown) {
  ScriptedAnswer silence;
  silence.neverAnswer = !GetParam().hangUp;
  silence.closeWithoutAnswer = GetParam().hangUp;
  server.Answer("", "/store-api/checkout/cart/line-item", silence);
  HttpExchange exchange = Order();
  exchange.limits.answerWait = 1s;

  const ExchangeOutcome outcome = exchange.Perform(handle, &progress);

  EXPECT_TRUE(outcome.TransportFailed());
  EXPECT_TRUE(outcome.bodySent);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Silences, SilentShopTest,
                         ::testing::Values(SilenceCase{"NeverAnswers", false}, SilenceCase{"HangsUp", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpExchangeTest, ACancelStopsTheTransferAndNothingFollows) {
  ScriptedAnswer silence;
  silence.neverAnswer = true;
  server.Answer("", "/store-api/account/login", silence);
  HttpExchange exchange = Exchange(RequestKind::JsonPost, "/store-api/account/login", "{}");
  // Long enough that a stall cannot end the transfer before the cancel does.
  exchange.limits.stallTime = 60s;
  WorkProgress progress(QStringLiteral("Verbindung zum Webshop"), QStringLiteral("Anmeldung"),
                        WorkProgress::Cancel::Offered);
  // The cancel comes from a second thread because Perform blocks this one. It waits for the
  // request to arrive, so the transfer is stopped midway and not before it starts.
  std::thread user([&] {
    server.WaitForRequests(1);
    progress.RequestCancel();
  });

  const ExchangeOutcome first = exchange.Perform(handle, &progress);
  user.join();
  // The same progress is passed again: its cancel still holds, so this exchange is given up
  // without sending anything and the server's count stays at 1.
  const ExchangeOutcome second = Exchange(RequestKind::JsonPost, "/x", "{}").Perform(handle, &progress);

  EXPECT_TRUE(first.cancelled);
  EXPECT_EQ(first.transportResult, CURLE_ABORTED_BY_CALLBACK);
  EXPECT_TRUE(second.cancelled);
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
