#include <ProxyRules.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct CoverCase {
  const char* name;
  std::string list;
  std::string host;
  int port;
  bool covered;
};

void PrintTo(const CoverCase& row, std::ostream* out) { *out << row.name; }

std::string RowName(const testing::TestParamInfo<CoverCase>& info) { return info.param.name; }

class NoProxy : public testing::TestWithParam<CoverCase> {};

TEST_P(NoProxy, CoversTheHostOrNot) {
  EXPECT_EQ(proxy_rules::NoProxyCovers(GetParam().list, GetParam().host), GetParam().covered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoProxy,
    testing::Values(CoverCase{"EmptyList", "", "shop.dealer.de", 443, false},
                    CoverCase{"Star", "*", "shop.dealer.de", 443, true},
                    CoverCase{"SameName", "shop.dealer.de", "shop.dealer.de", 443, true},
                    CoverCase{"NameIgnoresCase", "Shop.Dealer.DE", "shop.dealer.de", 443, true},
                    CoverCase{"Domain", "dealer.de", "shop.dealer.de", 443, true},
                    CoverCase{"DomainWithDot", ".dealer.de", "shop.dealer.de", 443, true},
                    CoverCase{"DotCoversTheDomainItself", ".dealer.de", "dealer.de", 443, true},
                    CoverCase{"NotAPartOfAName", "ealer.de", "shop.dealer.de", 443, false},
                    CoverCase{"NotAPrefix", "dealer.de", "dealer.de.example", 443, false},
                    CoverCase{"CommasAndBlanks", "intern, localhost ,dealer.de", "shop.dealer.de", 443, true},
                    CoverCase{"OtherNames", "intern,localhost", "shop.dealer.de", 443, false},
                    CoverCase{"Address", "127.0.0.1", "127.0.0.1", 443, true},
                    CoverCase{"Range", "10.0.0.0/8", "10.20.30.40", 443, true},
                    CoverCase{"OutsideTheRange", "192.168.0.0/16", "192.169.0.1", 443, false},
                    CoverCase{"RangeOfAName", "10.0.0.0/8", "ten.dealer.de", 443, false},
                    CoverCase{"Ipv6", "::1", "::1", 443, true},
                    CoverCase{"Ipv6InBrackets", "[::1]", "::1", 443, true}),
    RowName);

class WindowsBypass : public testing::TestWithParam<CoverCase> {};

TEST_P(WindowsBypass, CoversTheHostOrNot) {
  EXPECT_EQ(proxy_rules::WindowsBypassCovers(GetParam().list, GetParam().host, GetParam().port),
            GetParam().covered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsBypass,
    testing::Values(CoverCase{"EmptyList", "", "shop.dealer.de", 443, false},
                    CoverCase{"SameName", "shop.dealer.de", "shop.dealer.de", 443, true},
                    CoverCase{"NameIgnoresCase", "SHOP.dealer.de", "shop.DEALER.de", 443, true},
                    CoverCase{"NoDomainMatchWithoutStar", "dealer.de", "shop.dealer.de", 443, false},
                    CoverCase{"Star", "*.dealer.de", "shop.dealer.de", 443, true},
                    CoverCase{"StarInTheMiddle", "shop*.de", "shop.dealer.de", 443, true},
                    CoverCase{"AddressWithStar", "192.168.*", "192.168.7.1", 443, true},
                    CoverCase{"SemicolonsAndBlanks", "intern; *.praxis.local ;shop.dealer.de",
                              "shop.dealer.de", 443, true},
                    CoverCase{"LocalCoversNamesWithoutDot", "<local>", "warenwirtschaft", 443, true},
                    CoverCase{"LocalLeavesNamesWithDot", "<local>", "shop.dealer.de", 443, false},
                    CoverCase{"SchemeHttps", "https://shop.dealer.de", "shop.dealer.de", 443, true},
                    CoverCase{"SchemeHttpIsAnother", "http://shop.dealer.de", "shop.dealer.de", 443, false},
                    CoverCase{"Port", "shop.dealer.de:8443", "shop.dealer.de", 8443, true},
                    CoverCase{"OtherPort", "shop.dealer.de:8443", "shop.dealer.de", 443, false},
                    CoverCase{"LoopbackByItself", "", "localhost", 8443, true},
                    CoverCase{"LoopbackAddress", "", "127.0.0.1", 8443, true},
                    CoverCase{"LoopbackIpv6", "", "::1", 8443, true},
                    CoverCase{"LoopbackProxied", "<-loopback>", "localhost", 8443, false},
                    CoverCase{"LoopbackProxiedButListed", "<-loopback>;localhost", "localhost", 8443, true}),
    RowName);

struct ListCase {
  const char* name;
  std::string list;
  std::string proxy;
};

void PrintTo(const ListCase& row, std::ostream* out) { *out << row.name; }

class WindowsProxyList : public testing::TestWithParam<ListCase> {};

TEST_P(WindowsProxyList, GivesTheProxyForHttps) {
  EXPECT_EQ(proxy_rules::WindowsProxyForHttps(GetParam().list), GetParam().proxy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsProxyList,
    testing::Values(ListCase{"Empty", "", ""}, ListCase{"OneForAll", "proxy:3128", "http://proxy:3128"},
                    ListCase{"PerScheme", "http=web:80;https=secure:8443;ftp=f:21", "http://secure:8443"},
                    ListCase{"HttpsBeforeAll", "proxy:3128;https=secure:8443", "http://secure:8443"},
                    ListCase{"OnlyForHttp", "http=web:80", ""},
                    ListCase{"SchemeKept", "https=https://secure:8443", "https://secure:8443"},
                    ListCase{"FirstOfAScriptsList", "first:8080; second:8080", "http://first:8080"}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(ProxyForDisplay, LeavesOutTheLoginAndKeepsTheRest) {
  EXPECT_EQ(proxy_rules::ProxyForDisplay("http://proxy:3128"), "http://proxy:3128");
  EXPECT_EQ(proxy_rules::ProxyForDisplay("http://kvr:Geh%40im@proxy:3128"), "http://proxy:3128");
  EXPECT_EQ(proxy_rules::ProxyForDisplay("kvr:x@proxy:3128"), "proxy:3128");
  EXPECT_EQ(proxy_rules::ProxyForDisplay("http://proxy:3128/path@x"), "http://proxy:3128/path@x");
}

}  // namespace
