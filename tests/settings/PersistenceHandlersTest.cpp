/*
 * Checks the way a changed settings field takes into the INI file, and the defaults read from
 * installation.ini. A Persist function hands its value to a SettingsWriter, the test waits until
 * that has written, and only then compares the file's bytes. Passwords pass through a
 * PasswordProtector on the way, so those tests read the stored form and unprotect it. The
 * installation tests need no writer: they put a file in a program folder and look at the string
 * that comes back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "CIniFile.h"
#include "InstallationDefaults.h"
#include "PersistenceHandlers.h"
#include "SettingsKeys.h"
#include "SettingsTestSupport.h"
#include "SettingsWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Holds each key the table's handlers write, plus TIMEOUT, which none of them writes and which
// must therefore come through unchanged. The CR LF line ends have to stay as well.
const std::string kBefore =
    "[GLOBAL]\r\nUSERNAME_INPUT=alt\r\nREST_API_BASKET_URL=https://alt/\r\nCONFIG_APP_KEY=\r\n"
    "SUM_UP_PRODUCTS=1\r\nTIMEOUT=250\r\n";

// Passed to every WaitUntilWritten call here. The result is asserted, so a write that does not
// finish fails the test and the file is not read too early.
constexpr std::chrono::seconds kWritten{10};

// The call is wrapped in a function that takes only the writer, so handlers with string and bool
// values fit one table.
struct HandlerCase {
  const char* name;
  std::function<void(SettingsWriter&)> persist;
  std::string after;
};

void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

class PersistenceHandlerTest : public testing::TestWithParam<HandlerCase> {
 protected:
  TempFolder folder_;
  std::string iniPath_ = folder_ / "KVR_APPL.INI";
};

TEST_P(PersistenceHandlerTest, WritesTheFieldsKeyAndKeepsTheRest) {
  WriteBytes(iniPath_, kBefore);
  SettingsWriter settings(iniPath_);
  GetParam().persist(settings);
  // The Persist functions only hand the value over, so without this wait the file might still have
  // its old content.
  ASSERT_TRUE(settings.WaitUntilWritten(kWritten));
  EXPECT_EQ(ReadBytes(iniPath_), GetParam().after);
}

// An emptied user name keeps its line with nothing after the equals sign, it is not removed.
// SumUpTicked stores the 1 that is already there, so the file must equal kBefore byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PersistenceHandlerTest,
    testing::Values(
        HandlerCase{"UserName", [](SettingsWriter& s) { PersistUserName(s, "J\xC3\xBCrgen"); },
                    "[GLOBAL]\r\nUSERNAME_INPUT=J\xC3\xBCrgen\r\nREST_API_BASKET_URL=https://alt/\r\n"
                    "CONFIG_APP_KEY=\r\nSUM_UP_PRODUCTS=1\r\nTIMEOUT=250\r\n"},
        HandlerCase{"UserNameEmptied", [](SettingsWriter& s) { PersistUserName(s, ""); },
                    "[GLOBAL]\r\nUSERNAME_INPUT=\r\nREST_API_BASKET_URL=https://alt/\r\nCONFIG_APP_KEY=\r\n"
                    "SUM_UP_PRODUCTS=1\r\nTIMEOUT=250\r\n"},
        HandlerCase{
            "ShopAddress", [](SettingsWriter& s) { PersistShopAddress(s, "https://shop/"); },
            "[GLOBAL]\r\nUSERNAME_INPUT=alt\r\nREST_API_BASKET_URL=https://shop/\r\nCONFIG_APP_KEY=\r\n"
            "SUM_UP_PRODUCTS=1\r\nTIMEOUT=250\r\n"},
        HandlerCase{"ApplicationKey",
                    [](SettingsWriter& s) { PersistApplicationKey(s, "SWSCABCDEFGHIJKLMNOPQRSTUV"); },
                    "[GLOBAL]\r\nUSERNAME_INPUT=alt\r\nREST_API_BASKET_URL=https://alt/\r\n"
                    "CONFIG_APP_KEY=SWSCABCDEFGHIJKLMNOPQRSTUV\r\nSUM_UP_PRODUCTS=1\r\nTIMEOUT=250\r\n"},
        HandlerCase{
            "SumUpCleared", [](SettingsWriter& s) { PersistSumUpProducts(s, false); },
            "[GLOBAL]\r\nUSERNAME_INPUT=alt\r\nREST_API_BASKET_URL=https://alt/\r\nCONFIG_APP_KEY=\r\n"
            "SUM_UP_PRODUCTS=0\r\nTIMEOUT=250\r\n"},
        HandlerCase{"SumUpTicked", [](SettingsWriter& s) { PersistSumUpProducts(s, true); }, kBefore}),
    [](const auto& info) { return std::string(info.param.name); });

class PersistPasswordTest : public testing::Test {
 protected:
  // Returns the value as stored, so callers unprotect it themselves. A new CIniFile for each call
  // keeps an earlier read from hiding what was written since, and "(missing)" tells an absent key
  // from an empty one.
  std::string StoredPassword() const {
    CIniFile ini;
    ini.SetFileName(iniPath_);
    return ini.GetString(settings_keys::kPassword, "(missing)");
  }

  TempFolder folder_;
  std::string iniPath_ = folder_ / "KVR_APPL.INI";
  PasswordProtector protector_{folder_.Path() / "key/user.key"};
  // Declared last, as it needs iniPath_, and so destroyed before the folder it writes to. It is
  // built before a test body puts the INI file there, so the tests rely on the writer taking in
  // content that appears later.
  SettingsWriter settings_{iniPath_};
};

TEST_F(PersistPasswordTest, ClearValueOfAnEarlierVersionIsStoredProtectedAfterStartUp) {
  WriteBytes(iniPath_, "[GLOBAL]\nUSERNAME_INPUT=anna\nPASSWORD_INPUT=hunter2-alt\n");
  // Start-up: the field is filled from the file and its change writes it back.
  const std::string field = protector_.Unprotect(StoredPassword());
  ASSERT_EQ(field, "hunter2-alt");
  ASSERT_TRUE(PersistPassword(settings_, field, protector_));
  ASSERT_TRUE(settings_.WaitUntilWritten(kWritten));

  const std::string file = ReadBytes(iniPath_);
  // Looks for the first part only, so a fragment of the password left in the file is found too.
  EXPECT_EQ(file.find("hunter2"), std::string::npos) << file;
  EXPECT_TRUE(PasswordProtector::IsProtected(StoredPassword()));
  EXPECT_EQ(protector_.Unprotect(StoredPassword()), "hunter2-alt");
  // 29 is the length of the two lines ahead of the password: 9 characters for the section line and
  // 20 for the user name, line ends included.
  EXPECT_EQ(file.substr(0, 29), "[GLOBAL]\nUSERNAME_INPUT=anna\n");
}

// Starts without an INI file, so the first letter also has it created. The stored password then
// grows from "g" to "geheim".
TEST_F(PersistPasswordTest, EveryKeystrokeLeavesTheFieldsContentInTheFile) {
  std::string field;
  for (const char c : "geheim"s) {
    field += c;
    ASSERT_TRUE(PersistPassword(settings_, field, protector_));
    // Waiting in each round makes the check see this letter's write and not the one before.
    ASSERT_TRUE(settings_.WaitUntilWritten(kWritten));
    EXPECT_EQ(protector_.Unprotect(StoredPassword()), field);
  }
}

TEST_F(PersistPasswordTest, WhenProtectionFailsNoPasswordStaysInTheFile) {
  WriteBytes(iniPath_, "[GLOBAL]\nPASSWORD_INPUT=hunter2-alt\nTIMEOUT=250\n");
  // With an ordinary file named plain, no user.key can be made or read below it, so this protector
  // has no key to work with.
  WriteBytes(folder_ / "plain", "x");
  PasswordProtector broken(folder_.Path() / "plain/user.key");
  // False reports that the password was not stored, yet a write still follows. It empties the key,
  // so neither the new password in clear nor the outdated one remains.
  EXPECT_FALSE(PersistPassword(settings_, "neues-geheimnis", broken));
  ASSERT_TRUE(settings_.WaitUntilWritten(kWritten));
  EXPECT_EQ(ReadBytes(iniPath_), "[GLOBAL]\nPASSWORD_INPUT=\nTIMEOUT=250\n");
}

struct AccessKeyCase {
  const char* name;
  std::optional<std::string> installationIni;  // nullopt: no file
  std::string expected;
};

void PrintTo(const AccessKeyCase& c, std::ostream* os) { *os << c.name; }

class InstallationDefaultTest : public testing::TestWithParam<AccessKeyCase> {};

TEST_P(InstallationDefaultTest, AcceptsOnlyAWellFormedKey) {
  TempFolder program;
  // For nullopt the folder stays empty. The function under test is given the folder and finds
  // installation.ini in it by itself.
  if (GetParam().installationIni) WriteBytes(program / "installation.ini", *GetParam().installationIni);
  EXPECT_EQ(InstallationDefaultAccessKey(program.Path().string()), GetParam().expected);
}

// A key is SWSC followed by 22 capitals or digits, 26 characters in all. TooShort has 25 and
// TooLong 27. InnerBlank and Binary are 26 bytes long, so only their characters can rule them out,
// not their length. Whatever is refused gives the same empty string as a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallationDefaultTest,
    testing::Values(
        AccessKeyCase{"Valid", "[GLOBAL]\nCONFIG_APP_KEY=SWSC0123456789ABCDEFGHIJKL\n",
                      "SWSC0123456789ABCDEFGHIJKL"},
        AccessKeyCase{"QuotedAndBlanks", "[global]\r\n config_app_key = \"SWSC0123456789ABCDEFGHIJKL\" \r\n",
                      "SWSC0123456789ABCDEFGHIJKL"},
        AccessKeyCase{"NoFile", std::nullopt, ""},
        AccessKeyCase{"NoKey", "[GLOBAL]\nOTHER=SWSC0123456789ABCDEFGHIJKL\n", ""},
        AccessKeyCase{"OtherSection", "[DEFAULTS]\nCONFIG_APP_KEY=SWSC0123456789ABCDEFGHIJKL\n", ""},
        AccessKeyCase{"TooShort", "[GLOBAL]\nCONFIG_APP_KEY=SWSC0123456789ABCDEFGHIJK\n", ""},
        AccessKeyCase{"TooLong", "[GLOBAL]\nCONFIG_APP_KEY=SWSC0123456789ABCDEFGHIJKLM\n", ""},
        AccessKeyCase{"LowerCase", "[GLOBAL]\nCONFIG_APP_KEY=swsc0123456789abcdefghijkl\n", ""},
        AccessKeyCase{"InnerBlank", "[GLOBAL]\nCONFIG_APP_KEY=SWSC0123456789 ABCDEFGHIJK\n", ""},
        AccessKeyCase{"Binary", "[GLOBAL]\nCONFIG_APP_KEY=SWSC0123456789ABCDEFGHIJ\xC3\x84\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty expected string stands for no address, whether the file, the section or the key is
// absent.
struct ShopAddressCase {
  const char* name;
  std::optional<std::string> installationIni;  // nullopt: no file
  std::string expected;
};

void PrintTo(const ShopAddressCase& c, std::ostream* os) { *os << c.name; }

class InstallationShopAddressTest : public testing::TestWithParam<ShopAddressCase> {};

TEST_P(InstallationShopAddressTest, IsTheInstallationsValueAsWritten) {
  TempFolder program;
  if (GetParam().installationIni) WriteBytes(program / "installation.ini", *GetParam().installationIni);
  EXPECT_EQ(InstallationShopAddress(program.Path().string()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallationShopAddressTest,
    testing::Values(
        ShopAddressCase{"BesideTheKey",
                        "[GLOBAL]\nCONFIG_APP_KEY=SWSC0123456789ABCDEFGHIJKL\n"
                        "REST_API_BASKET_URL=https://shop.dental-depot.de/\n",
                        "https://shop.dental-depot.de/"},
        ShopAddressCase{"QuotedAndBlanks", "[global]\r\n rest_api_basket_url = \"https://shop.de/a b/\" \r\n",
                        "https://shop.de/a b/"},
        ShopAddressCase{"AloneWithoutKey", "[GLOBAL]\nREST_API_BASKET_URL=https://shop.de\n",
                        "https://shop.de"},
        ShopAddressCase{"NoFile", std::nullopt, ""},
        ShopAddressCase{"NoKey", "[GLOBAL]\nCONFIG_APP_KEY=SWSC0123456789ABCDEFGHIJKL\n", ""},
        ShopAddressCase{"OtherSection", "[DEFAULTS]\nREST_API_BASKET_URL=https://shop.de/\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
