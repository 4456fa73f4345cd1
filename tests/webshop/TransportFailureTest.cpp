#include <HttpExchange.h>
#include <ShopFailure.h>
#include <TransferLibrary.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Nothing listens on port 1 of the loopback address: a connection there is
// refused at once.
constexpr char kClosedPort[] = "127.0.0.1:1";

struct FailureCase {
  const char* name;
  std::string address;
  std::optional<ProxyRoute> proxy;
  ShopFailure::Kind kind;
  std::string failureAddress;
  std::string caBundle = {};
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class TransportFailureTest : public testing::TestWithParam<FailureCase> {};

// Transfers that fail before any answer, with the real transfer library and
// the system's own error numbers: each is told as what it is, with the
// library's words for the log.
TEST_P(TransportFailureTest, NamesWhatFailed) {
  const TransferLibrary library;
  ASSERT_TRUE(library) << library.LoadFailure();
  TransferHandle handle(library);
  HttpExchange exchange;
  exchange.kind = RequestKind::JsonPost;
  exchange.address = QByteArray::fromStdString(GetParam().address + "/store-api/account/login");
  exchange.body = "{}";
  exchange.proxy = GetParam().proxy.value_or(ProxyRoute{});
  exchange.caBundle = GetParam().caBundle;

  const ExchangeOutcome outcome = exchange.Perform(handle);

  ASSERT_TRUE(outcome.TransportFailed());
  // Nothing was tried when the bundle could not be read.
  EXPECT_EQ(outcome.errorText.empty(), !GetParam().caBundle.empty());
  const ShopFailure failure = TransportFailure(outcome, exchange.address);
  EXPECT_EQ(failure.kind, GetParam().kind) << outcome.transportText << ": " << outcome.errorText;
  EXPECT_EQ(failure.address.toStdString(), GetParam().failureAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportFailureTest,
    testing::Values(FailureCase{"RefusedConnection", std::string("https://") + kClosedPort, std::nullopt,
                                ShopFailure::Kind::ConnectionRefused, std::string("https://") + kClosedPort},
                    FailureCase{"NameThatDoesNotResolve", "https://shop.kvr-companion.invalid", std::nullopt,
                                ShopFailure::Kind::UnknownHost, "shop.kvr-companion.invalid"},
                    FailureCase{"NotHttps", std::string("http://") + kClosedPort, std::nullopt,
                                ShopFailure::Kind::NotHttps, ""},
                    FailureCase{"ProxyRefusesTheConnection", "https://shop.dealer.example",
                                ProxyRoute{std::string("http://") + kClosedPort, false},
                                ShopFailure::Kind::ProxyRefused, std::string("http://") + kClosedPort},
                    FailureCase{"UnreadableBundle", std::string("https://") + kClosedPort, std::nullopt,
                                ShopFailure::Kind::UnreadableCaBundle, "kvr-missing-folder/ca.pem",
                                "kvr-missing-folder/ca.pem"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
