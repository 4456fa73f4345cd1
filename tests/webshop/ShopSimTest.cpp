/*
 * Starts kvr-shop-sim as a process of its own and talks to it through the program's HttpExchange,
 * checking routes, carts, refusals, the request log and the scripted faults. The usual path is a
 * login that yields a context token, cart requests that carry this token as a header line, and a
 * look at the JSON cart in the answer. A ShopClient only refers to its ShopSim, so the shop has to
 * be created first and must outlive it. Tests that change a cart start a shop of their own; the
 * rejection cases share one.
 */
#include <HttpExchange.h>
#include <ShopSimProcess.h>
#include <TransferLibrary.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr char kKey[] = "SWSCTESTKEY42";
constexpr char kLogin[] = "/store-api/account/login";
constexpr char kCart[] = "/store-api/checkout/cart";
constexpr char kLineItem[] = "/store-api/checkout/cart/line-item";

// The simulator must end cleanly, as after SIGTERM it does.
class ShopSim : public ShopSimProcess {
 public:
  using ShopSimProcess::ShopSimProcess;
  // Checking the exit code here covers each test that owns a shop. It has to be EXPECT: the ASSERT
  // macros return from the function, which a destructor does not allow.
  ~ShopSim() { EXPECT_EQ(Stop(), 0) << "kvr-shop-sim did not end cleanly"; }
};

// Each --password belongs to the --customer before it. The quote in the first password forces the
// login body to escape it, and the uneven blanks in the article list must not become part of a
// number: 7654321 is found although a blank precedes it.
const std::vector<std::string> kShopOptions = {
    "--access-key", kKey,     "--customer", "kunde", "--password", "Geh\"eim",
    "--customer",   "zweite", "--password", "x",     "--articles", "1234567, 7654321,123456789012"};

// Requests to a shop through the exchange, as the program makes them.
class ShopClient {
 public:
  explicit ShopClient(const ShopSim& shop) : shop_(shop) {}

  // Builds a new exchange for each request, so only the transfer handle is carried over from one
  // to the next. The shop's own CA file is passed along for the HTTPS connection. The key defaults
  // to the one the shops here are started with, so just the rejection cases need to name another.
  ExchangeOutcome Send(RequestKind kind, const char* path, std::string body, std::string contextTokenLine,
                       std::string key = kKey) {
    HttpExchange exchange;
    exchange.kind = kind;
    exchange.address = QByteArray::fromStdString(shop_.Address() + path);
    exchange.body = std::move(body);
    exchange.applicationKey = std::move(key);
    exchange.contextTokenLine = std::move(contextTokenLine);
    exchange.caBundle = shop_.CaFile();
    return exchange.Perform(handle_);
  }

  // A refused login does not end here with an empty token: EXPECT lets the code go on, but parsing
  // the answer or at("contextToken") then throws, which GoogleTest reports as a failure of the
  // test.
  std::string Login(const std::string& user = "kunde", const std::string& password = "Geh\"eim") {
    const ExchangeOutcome outcome =
        Send(RequestKind::JsonPost, kLogin, json{{"password", password}, {"username", user}}.dump(),
             kLoginContextTokenLine);
    EXPECT_EQ(outcome.status, 200) << outcome.transportText << outcome.response;
    return json::parse(outcome.response).at("contextToken").get<std::string>();
  }

 private:
  const ShopSim& shop_;
  // Must stay above handle_, which is built from it and has to be destroyed before it.
  TransferLibrary library_;
  TransferHandle handle_{library_};
};

class ShopSimTest : public ::testing::Test {
 protected:
  // Declared before client, which keeps a reference to it; in the reverse order of destruction the
  // client's handle goes before the shop is stopped.
  ShopSim shop{kShopOptions};
  ShopClient client{shop};
};

// Starting from json::array() keeps an empty list an array, {"items":[]}, instead of null. The
// tests send this empty list to get the cart back without changing it.
json Items(std::initializer_list<std::pair<const char*, int>> items) {
  json array = json::array();
  for (const auto& [sku, quantity] : items) {
    array.push_back({{"quantity", quantity}, {"sku", sku}, {"type", "product"}});
  }
  return json{{"items", array}};
}

// Keyed by the article number, so comparisons do not depend on the order of the lines. If a cart
// held two lines for one article, only the quantity of the later one would remain.
std::map<std::string, long long> Quantities(const json& cart) {
  std::map<std::string, long long> quantities;
  for (const json& item : cart.at("lineItems")) {
    quantities[item.at("payload").at("productNumber").get<std::string>()] =
        item.at("quantity").get<long long>();
  }
  return quantities;
}

TEST_F(ShopSimTest, LineItemsGoIntoTheCustomersCartUntilItIsDeleted) {
  const std::string token = client.Login();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_TRUE(std::all_of(token.begin(), token.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));

  // One request mixes three cases: 1234567 comes twice and ends up as one line with 2 + 3 = 5,
  // 7654321 is added once, and 9999999 is not among the shop's articles. The unknown article does
  // not fail the request: the status is 200, and the cart reports it under a key made of the
  // message key and the number.
  const ExchangeOutcome added =
      client.Send(RequestKind::JsonPost, kLineItem,
                  Items({{"1234567", 2}, {"9999999", 1}, {"1234567", 3}, {"7654321", 1}}).dump(),
                  ContextTokenLine(token));
  ASSERT_EQ(added.status, 200) << added.response;
  const json cart = json::parse(added.response);
  EXPECT_EQ(Quantities(cart), (std::map<std::string, long long>{{"1234567", 5}, {"7654321", 1}}));
  EXPECT_EQ(cart.at("errors").size(), 1u);
  EXPECT_EQ(cart.at("errors").at("product-not-found9999999").at("messageKey"), "product-not-found");
  EXPECT_EQ(cart.at("errors").at("product-not-found9999999").at("level"), 20);
  EXPECT_EQ(cart.at("token"), token);

  // A second login of the same customer sees the same cart; another customer has an empty one.
  const std::string again = client.Login();
  EXPECT_NE(again, token);
  const ExchangeOutcome more = client.Send(RequestKind::JsonPost, kLineItem,
                                           Items({{"123456789012", 4}}).dump(), ContextTokenLine(again));
  EXPECT_EQ(Quantities(json::parse(more.response)),
            (std::map<std::string, long long>{{"1234567", 5}, {"7654321", 1}, {"123456789012", 4}}));
  const ExchangeOutcome other = client.Send(RequestKind::JsonPost, kLineItem, Items({}).dump(),
                                            ContextTokenLine(client.Login("zweite", "x")));
  EXPECT_TRUE(json::parse(other.response).at("lineItems").empty());

  // Deletes with the first token and reads with the second, which shows that the cart belongs to
  // the customer and not to a single login.
  const ExchangeOutcome deleted = client.Send(RequestKind::Delete, kCart, {}, ContextTokenLine(token));
  EXPECT_EQ(deleted.status, 204);
  EXPECT_EQ(deleted.response, "");
  const ExchangeOutcome after =
      client.Send(RequestKind::JsonPost, kLineItem, Items({}).dump(), ContextTokenLine(again));
  EXPECT_TRUE(json::parse(after.response).at("lineItems").empty());
}

// A shop address that ends in "/" doubles the slash before "store-api".
TEST_F(ShopSimTest, DoubledSlashesReachTheSameRoutes) {
  // Sent by hand because Login() always uses the path with a single slash.
  const ExchangeOutcome login =
      client.Send(RequestKind::JsonPost, "//store-api/account/login",
                  json{{"password", "Geh\"eim"}, {"username", "kunde"}}.dump(), kLoginContextTokenLine);
  ASSERT_EQ(login.status, 200) << login.response;
  const std::string token = json::parse(login.response).at("contextToken").get<std::string>();
  EXPECT_EQ(client.Send(RequestKind::Delete, "//store-api/checkout/cart", {}, ContextTokenLine(token)).status,
            204);
}

TEST_F(ShopSimTest, EveryRequestIsLoggedAsOneJsonLine) {
  const std::string token = client.Login();
  client.Send(RequestKind::Delete, kCart, {}, ContextTokenLine(token));

  // The shop is still running here, so the test relies on a request's line being in the file by
  // the time its answer has arrived.
  std::ifstream file(shop.RequestLogPath());
  std::vector<json> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(json::parse(line));
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("method"), "POST");
  EXPECT_EQ(lines[0].at("path"), kLogin);
  // The body is logged as the text that was sent, escapes included, and not as nested JSON. The
  // order of the names is fixed because nlohmann::json sorts the keys of an object.
  EXPECT_EQ(lines[0].at("body"), R"({"password":"Geh\"eim","username":"kunde"})");
  EXPECT_EQ(lines[1].at("method"), "DELETE");
  EXPECT_EQ(lines[1].at("status"), 204);
  // Headers are logged as pairs of name and value. Their position is left open, since the request
  // carries other headers too.
  EXPECT_TRUE(
      std::any_of(lines[1].at("headers").begin(), lines[1].at("headers").end(), [&](const json& header) {
        return header == json::array({"sw-context-token", token});
      }));
}

// One request that the shop must refuse, with the HTTP status and the error code it must give.
struct Rejection {
  // Becomes part of the test's name, so it must be unique and consist of letters and digits.
  const char* name;
  RequestKind kind;
  const char* path;
  const char* key;
  const char* tokenLine;  // nullptr: a token from a real login
  const char* body;
  long status;
  const char* code;
};

// Rejections change no cart, so one shop serves them all.
class ShopSimRejectionTest : public ::testing::TestWithParam<Rejection> {
 protected:
  // Runs before the first case is constructed; the client member of the fixture dereferences shop
  // and would meet a null pointer otherwise.
  static void SetUpTestSuite() { shop = new ShopSim(kShopOptions); }
  static void TearDownTestSuite() {
    // Runs the destructor of ShopSim, so the clean end is checked once for the whole suite.
    delete shop;
    shop = nullptr;
  }

  static ShopSim* shop;
  ShopClient client{*shop};
};

ShopSim* ShopSimRejectionTest::shop = nullptr;

TEST_P(ShopSimRejectionTest, AnswersWithTheShopsError) {
  const Rejection& rejection = GetParam();
  // Rows about a bad body leave the token null and get a real login, so that the refusal is due to
  // the body and not to a lacking session.
  const std::string tokenLine =
      rejection.tokenLine != nullptr ? rejection.tokenLine : ContextTokenLine(client.Login());

  const ExchangeOutcome outcome =
      client.Send(rejection.kind, rejection.path, rejection.body, tokenLine, rejection.key);

  EXPECT_EQ(outcome.status, rejection.status);
  const json errors = json::parse(outcome.response).at("errors");
  ASSERT_EQ(errors.size(), 1u) << outcome.response;
  // The status appears twice in an answer, as a number in HTTP and as a string in the body, such
  // as 401 and "401"; both must match the row.
  EXPECT_EQ(errors[0].at("status"), std::to_string(rejection.status));
  EXPECT_EQ(errors[0].at("code"), rejection.code);
}

// Valid credentials, so that a refusal in the rows using them can only come from the access key or
// the token header.
const char kGoodLogin[] = R"({"password":"Geh\"eim","username":"kunde"})";

// Some rows differ from a valid request in one detail only. The wrong password differs from the
// right one just in the case of a letter, and an unknown customer gets the same code as a wrong
// password. The header line that a login sends does not count as a session for the cart, so it is
// refused with 403 like a made-up token.
INSTANTIATE_TEST_SUITE_P(
    Requests, ShopSimRejectionTest,
    ::testing::Values(
        Rejection{"MissingAccessKey", RequestKind::JsonPost, kLogin, "", kLoginContextTokenLine, kGoodLogin,
                  401, "FRAMEWORK__API_UNAUTHORIZED"},
        Rejection{"UnknownAccessKey", RequestKind::JsonPost, kLogin, "OTHERKEY", kLoginContextTokenLine,
                  kGoodLogin, 412, "FRAMEWORK__ROUTING_SALES_CHANNEL_NOT_FOUND"},
        Rejection{"LoginWithoutContextToken", RequestKind::JsonPost, kLogin, kKey, "X-Nothing: 1", kGoodLogin,
                  400, "FRAMEWORK__INVALID_REQUEST_PARAMETER"},
        Rejection{"WrongPassword", RequestKind::JsonPost, kLogin, kKey, kLoginContextTokenLine,
                  R"({"password":"geh\"eim","username":"kunde"})", 401,
                  "CHECKOUT__CUSTOMER_AUTH_BAD_CREDENTIALS"},
        Rejection{"UnknownCustomer", RequestKind::JsonPost, kLogin, kKey, kLoginContextTokenLine,
                  R"({"password":"x","username":"niemand"})", 401, "CHECKOUT__CUSTOMER_AUTH_BAD_CREDENTIALS"},
        Rejection{"MalformedLogin", RequestKind::JsonPost, kLogin, kKey, kLoginContextTokenLine,
                  "{\"username\":", 400, "FRAMEWORK__INVALID_REQUEST_PARAMETER"},
        Rejection{"LineItemsWithoutLogin", RequestKind::JsonPost, kLineItem, kKey,
                  "sw-context-token: made-up", R"({"items":[]})", 403, "CHECKOUT__CUSTOMER_NOT_LOGGED_IN"},
        Rejection{"LineItemsWithTheLoginMarker", RequestKind::JsonPost, kLineItem, kKey,
                  kLoginContextTokenLine, R"({"items":[]})", 403, "CHECKOUT__CUSTOMER_NOT_LOGGED_IN"},
        Rejection{"DeletionWithoutLogin", RequestKind::Delete, kCart, kKey, "sw-context-token:", "", 403,
                  "CHECKOUT__CUSTOMER_NOT_LOGGED_IN"},
        Rejection{"ItemsNotAnArray", RequestKind::JsonPost, kLineItem, kKey, nullptr, R"({"items":{}})", 400,
                  "FRAMEWORK__INVALID_REQUEST_PARAMETER"},
        Rejection{"QuantityZero", RequestKind::JsonPost, kLineItem, kKey, nullptr,
                  R"({"items":[{"quantity":0,"sku":"1234567","type":"product"}]})", 400,
                  "FRAMEWORK__INVALID_REQUEST_PARAMETER"},
        Rejection{"SkuMissing", RequestKind::JsonPost, kLineItem, kKey, nullptr,
                  R"({"items":[{"quantity":1,"type":"product"}]})", 400,
                  "FRAMEWORK__INVALID_REQUEST_PARAMETER"},
        Rejection{"OtherType", RequestKind::JsonPost, kLineItem, kKey, nullptr,
                  R"({"items":[{"quantity":1,"sku":"1234567","type":"promotion"}]})", 400,
                  "CHECKOUT__CART_LINE_ITEM_TYPE_NOT_SUPPORTED"},
        Rejection{"NotJson", RequestKind::JsonPost, kLineItem, kKey, nullptr, "items=1", 400,
                  "FRAMEWORK__INVALID_REQUEST_PARAMETER"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the text of the whole body, so the order of the fields, the title and the detail count
// too, which the parsed comparisons of the rejection cases leave unchecked.
TEST_F(ShopSimTest, TheWrongPasswordAnswerIsTheShopsOwn) {
  const ExchangeOutcome outcome = client.Send(
      RequestKind::JsonPost, kLogin, R"({"password":"no","username":"kunde"})", kLoginContextTokenLine);

  EXPECT_EQ(outcome.status, 401);
  EXPECT_EQ(
      outcome.response,
      R"({"errors":[{"status":"401","code":"CHECKOUT__CUSTOMER_AUTH_BAD_CREDENTIALS","title":"Unauthorized","detail":"Invalid username and/or password."}]})");
}

// With a stock of 3, the first request for 2 passes and the second would make 4, so the line is
// cut to 3. A stock of 0 leaves no line at all, only the report. 2222222 is named by no option:
// without --stock its 4 pieces are not limited, and without --articles its number is accepted.
TEST(ShopSimStockTest, AQuantityBeyondTheStockIsCutAndReported) {
  ShopSim shop({"--access-key", kKey, "--customer", "kunde", "--password", "x", "--stock", "1234567=3",
                "--stock", "7654321=0"});
  ShopClient client(shop);
  const std::string token = client.Login("kunde", "x");

  const ExchangeOutcome first =
      client.Send(RequestKind::JsonPost, kLineItem, Items({{"1234567", 2}, {"2222222", 4}}).dump(),
                  ContextTokenLine(token));
  const ExchangeOutcome second =
      client.Send(RequestKind::JsonPost, kLineItem, Items({{"1234567", 2}, {"7654321", 1}}).dump(),
                  ContextTokenLine(token));

  EXPECT_TRUE(json::parse(first.response).at("errors").empty()) << first.response;
  const json cart = json::parse(second.response);
  EXPECT_EQ(Quantities(cart), (std::map<std::string, long long>{{"1234567", 3}, {"2222222", 4}}));
  const json& cut = cart.at("errors").at("product-stock-reached1234567");
  EXPECT_EQ(cut.at("level"), 10);
  EXPECT_EQ(cut.at("messageKey"), "product-stock-reached");
  // The reported quantity is what the cart now holds, not what was asked for or what was cut off.
  EXPECT_EQ(cut.at("parameters").at("quantity"), 3);
  EXPECT_EQ(cart.at("errors").at("product-stock-reached7654321").at("level"), 10);
}

TEST(ShopSimHeaderTokenTest, TheTokenCanComeInTheHeaderAlone) {
  ShopSim shop({"--access-key", kKey, "--customer", "kunde", "--password", "x", "--token-in-header-only"});
  ShopClient client(shop);

  // ShopClient::Login() reads the token from the body and would throw here, so the request is sent
  // directly and the token taken from the header.
  const ExchangeOutcome login = client.Send(RequestKind::JsonPost, kLogin,
                                            R"({"password":"x","username":"kunde"})", kLoginContextTokenLine);

  ASSERT_EQ(login.status, 200);
  EXPECT_FALSE(json::parse(login.response).contains("contextToken")) << login.response;
  const std::optional<std::string> token = login.ResponseHeader("sw-context-token");
  ASSERT_TRUE(token);
  // An empty item list is enough to show that the token is accepted, since a cart request without
  // a session gets 403.
  EXPECT_EQ(client.Send(RequestKind::JsonPost, kLineItem, Items({}).dump(), ContextTokenLine(*token)).status,
            200);
}

// The shop has no access key and no customers, and the exchange carries neither key nor token:
// scripted answers come without these checks. Path and value are separated by "=". For the login
// only the body is replaced, so its status stays 200 and the text need not be JSON. The delay is
// not measured; the answer must merely arrive.
TEST(ShopSimFaultTest, AnswersAChosenStatusAndBodyForAPath) {
  const TransferLibrary library;
  ShopSim shop({"--answer-status", "/store-api/checkout/cart=503", "--answer-body",
                "/store-api/checkout/cart={\"down\":true}", "--answer-body",
                "/store-api/account/login=not json", "--delay", "/store-api/account/login=50"});
  TransferHandle handle(library);
  HttpExchange exchange;
  exchange.caBundle = shop.CaFile();

  exchange.kind = RequestKind::Delete;
  exchange.address = QByteArray::fromStdString(shop.Address() + kCart);
  const ExchangeOutcome deletion = exchange.Perform(handle);
  // The same exchange is used again; only kind and address change, while the CA file set above
  // stays.
  exchange.kind = RequestKind::JsonPost;
  exchange.address = QByteArray::fromStdString(shop.Address() + kLogin);
  const ExchangeOutcome login = exchange.Perform(handle);

  EXPECT_EQ(deletion.status, 503);
  EXPECT_EQ(deletion.response, R"({"down":true})");
  EXPECT_EQ(login.status, 200);
  EXPECT_EQ(login.response, "not json");
}

// Like a real shop's cart: each line names its article in
// payload.productNumber, while its id is the shop's own product id.
TEST(ShopSimCartTest, TheCartNamesEachArticleWithItsLabelPriceAndTotal) {
  // The label is written as UTF-8 bytes; the escape \xBC ends before the "r" because that is no
  // hexadecimal digit. The prices are exact in binary, so the sums below can be compared with
  // EXPECT_EQ.
  ShopSim shop({"--access-key", kKey, "--customer", "kunde", "--password", "x", "--price", "1234567=2.5",
                "--price", "7654321=1234.5", "--label", "1234567=Zahnb\xC3\xBCrste weich"});
  ShopClient client(shop);
  const std::string token = client.Login("kunde", "x");
  ASSERT_EQ(client
                .Send(RequestKind::JsonPost, kLineItem, Items({{"1234567", 2}, {"7654321", 1}}).dump(),
                      ContextTokenLine(token))
                .status,
            200);
  // Adds to the line that is already there: 2 + 1 = 3 pieces at 2.5 make 7.5, and the article
  // stays at index 0. With 1234.5 for the other line the cart's total is 1242.
  ASSERT_EQ(
      client.Send(RequestKind::JsonPost, kLineItem, Items({{"1234567", 1}}).dump(), ContextTokenLine(token))
          .status,
      200);

  const ExchangeOutcome read = client.Send(RequestKind::Get, kCart, {}, ContextTokenLine(token));

  ASSERT_EQ(read.status, 200);
  const json cart = json::parse(read.response);
  const json& first = cart.at("lineItems").at(0);
  EXPECT_EQ(first.at("payload").at("productNumber"), "1234567");
  EXPECT_EQ(first.at("quantity"), 3);
  EXPECT_EQ(first.at("label"), "Zahnb\xC3\xBCrste weich");
  EXPECT_EQ(first.at("price").at("unitPrice"), 2.5);
  EXPECT_EQ(first.at("price").at("totalPrice"), 7.5);
  EXPECT_EQ(first.at("id").get<std::string>().size(), 32u);
  EXPECT_NE(first.at("referencedId"), "1234567");
  // Without a --label the simulator makes one up from the article number.
  EXPECT_EQ(cart.at("lineItems").at(1).at("label"), "Artikel 7654321");
  EXPECT_EQ(cart.at("price").at("totalPrice"), 1242.0);
  EXPECT_EQ(cart.at("currency").at("symbol"), "\xE2\x82\xAC");

  // An article without a price: its line has none, and the cart no total.
  client.Send(RequestKind::JsonPost, kLineItem, Items({{"5555555", 1}}).dump(), ContextTokenLine(token));
  const json unpriced =
      json::parse(client.Send(RequestKind::Get, kCart, {}, ContextTokenLine(token)).response);
  // Index 2 is the new article, as lines keep the order in which they were first added.
  EXPECT_FALSE(unpriced.at("lineItems").at(2).contains("price"));
  EXPECT_FALSE(unpriced.contains("price"));
}

// One way to lose the answer to a request that adds two pieces, with what the client notices and
// what the shop has really stored.
struct LossCase {
  const char* name;
  // The simulator's option; the test gives it the line item path and "=1", so that only the first
  // request there is hit.
  const char* option;
  // What the client sees of the first request, and what the cart then holds.
  long status;
  bool transportFailed;
  // An empty map means that the shop never took the items.
  std::map<std::string, long long> cart;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of LossCase;
// failures then show the row's name instead of its raw bytes.
void PrintTo(const LossCase& row, std::ostream* out) { *out << row.name; }

class ShopSimLossTest : public testing::TestWithParam<LossCase> {};

// The answer to the first line items goes missing, before or after the shop
// took them; the second request is answered as ever.
TEST_P(ShopSimLossTest, TheFirstAnswersAreLostAsScripted) {
  const LossCase& row = GetParam();
  ShopSim shop({"--access-key", kKey, "--customer", "kunde", "--password", "x", row.option,
                std::string(kLineItem) + "=1"});
  ShopClient client(shop);
  const std::string token = client.Login("kunde", "x");

  const ExchangeOutcome first =
      client.Send(RequestKind::JsonPost, kLineItem, Items({{"1234567", 2}}).dump(), ContextTokenLine(token));
  // Read before the second request is sent, so it shows what the first one left behind. The cart
  // has a path of its own, which the fault does not touch.
  const json cart = json::parse(client.Send(RequestKind::Get, kCart, {}, ContextTokenLine(token)).response);
  const ExchangeOutcome second =
      client.Send(RequestKind::JsonPost, kLineItem, Items({{"1234567", 1}}).dump(), ContextTokenLine(token));

  EXPECT_EQ(first.TransportFailed(), row.transportFailed) << first.transportText;
  EXPECT_EQ(first.status, row.status);
  EXPECT_EQ(Quantities(cart), row.cart);
  EXPECT_EQ(second.status, 200);
  // The second request adds one piece to what was kept: 2 + 1 = 3 if the first was taken, 0 + 1 =
  // 1 if it was dropped. Repeating a request whose answer was lost can therefore add its items
  // twice.
  EXPECT_EQ(Quantities(json::parse(second.response)).at("1234567"), (row.cart.empty() ? 0 : 2) + 1);
}

// The first two rows look the same to the client, a failed transfer with status 0, though the shop
// took the items in only one of them; just reading the cart tells them apart. In the third the
// transfer succeeds and the status is an error, yet the items are in the cart.
INSTANTIATE_TEST_SUITE_P(
    Losses, ShopSimLossTest,
    testing::Values(
        LossCase{"AfterTakingTheItems", "--lose-answer", 0, true, {{"1234567", 2}}},
        LossCase{"BeforeTakingTheItems", "--drop-request", 0, true, {}},
        LossCase{"AGatewayGivingUpAfterTheShopTookThem", "--gateway-timeout", 504, false, {{"1234567", 2}}}),
    [](const testing::TestParamInfo<LossCase>& info) { return info.param.name; });

}  // namespace
