// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProtectedPassword.h"
#include "StoredPassword.h"

namespace {

using namespace std::string_literals;

// Opens protected bytes with the system alone, as another program of the
// same user could.
std::optional<std::string> OpenWithTheSystem(const std::vector<unsigned char>& sealed,
                                             const std::string& entropy = {}) {
  // DATA_BLOB has no const form, hence the casts; the call only reads its input blobs.
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), const_cast<BYTE*>(sealed.data())};
  DATA_BLOB extra{static_cast<DWORD>(entropy.size()),
                  reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{};
  // The entropy must match the one used for sealing, so an empty string passes as no entropy at
  // all. CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than wait for a dialog nobody would
  // answer.
  if (!CryptUnprotectData(&in, nullptr, entropy.empty() ? nullptr : &extra, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  // The system allocates the output, so it is copied with its length, which keeps NUL bytes, and
  // then released with LocalFree.
  std::string clear(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return clear;
}

// A value this protector cannot open although the same user sealed it: the
// stand-in for a value of another account.
std::string SealedWithOtherEntropy(const std::string& clear) {
  // Entropy is mixed into the protection. Without the same bytes the value does not open, even for
  // the user who sealed it.
  const std::string entropy = "andere Quelle";
  DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
  DATA_BLOB extra{static_cast<DWORD>(entropy.size()),
                  reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    ADD_FAILURE() << "CryptProtectData failed: " << GetLastError();
    return {};
  }
  const std::vector<unsigned char> sealed(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  // Shows that the value itself is intact, so a later failure to open it is due to the missing
  // entropy alone.
  EXPECT_EQ(OpenWithTheSystem(sealed, entropy), clear);
  return stored_password::Encode(sealed);
}

// Both password suites use the same clear texts, but here the system holds the key and the path
// given to the protector is empty.
class PasswordDataProtectionTest : public testing::TestWithParam<std::string> {
 protected:
  PasswordProtector protector_{PasswordProtector::DefaultKeyFile()};
};

TEST_P(PasswordDataProtectionTest, ProtectedValueIsTheSystemsProtectionOfTheClearText) {
  const std::string& clear = GetParam();
  const std::string stored = protector_.Protect(clear);
  ASSERT_TRUE(PasswordProtector::IsProtected(stored)) << stored;
  EXPECT_EQ(stored.find_first_of("\r\n\0 "s), std::string::npos);  // one INI line
  if (clear.size() >= 4) {
    // The search starts behind the prefix, since the clear text "dpapi1:" equals it.
    EXPECT_EQ(stored.find(clear, stored_password::kPrefix.size()), std::string::npos);
  }
  const std::optional<std::vector<unsigned char>> sealed = stored_password::Decode(stored);
  ASSERT_TRUE(sealed.has_value()) << stored;
  // Opening without entropy proves that Protect adds none; adding some would make values already
  // stored unreadable.
  EXPECT_EQ(OpenWithTheSystem(*sealed), clear);
  EXPECT_EQ(protector_.TryUnprotect(stored), clear);
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordDataProtectionTest,
                         testing::Values(""s, "geheim"s, "Passw\xC3\xB6rter mit \xC3\x9Fpace"s,
                                         std::string(2000, 'p'), "nul\0byte"s, "dpapi1:"s, "dpapi1:abc"s));

TEST(PasswordDataProtection, ValuesThatDoNotOpenReadEmpty) {
  PasswordProtector protector(PasswordProtector::DefaultKeyFile());
  const std::string foreign = SealedWithOtherEntropy("sein Passwort");
  ASSERT_FALSE(foreign.empty());
  EXPECT_EQ(protector.TryUnprotect(foreign), std::nullopt);

  std::string tampered = protector.Protect("mein Passwort");
  // The middle of the encoded part, not of the whole value: with a prefix of 7 and a total of 307
  // characters it is (7 + 307) / 2 = 157. The prefix stays whole, so the value still counts as
  // protected and must fail to open.
  const std::size_t middle = (stored_password::kPrefix.size() + tampered.size()) / 2;
  tampered[middle] = tampered[middle] == 'A' ? 'B' : 'A';
  for (const std::string& stored : {tampered, "dpapi1:"s, "dpapi1:!!!!"s, "dpapi1:AAAA"s,
                                    "dpapi1:" + std::string(64, 'A'), protector.Protect("z") + "="}) {
    // Both ways of reading are checked: TryUnprotect reports the failure, Unprotect flattens it to
    // an empty string.
    EXPECT_EQ(protector.TryUnprotect(stored), std::nullopt) << stored;
    EXPECT_EQ(protector.Unprotect(stored), "") << stored;
  }
}

// Values without the exact prefix are clear text and come back as they are, not as a failure, so
// settings with an unprotected password stay usable.
TEST(PasswordDataProtection, ClearValueOfAnEarlierVersionPassesThrough) {
  PasswordProtector protector(PasswordProtector::DefaultKeyFile());
  for (const std::string& clear : {"hunter2"s, ""s, "dpapi"s, "DPAPI1:x"s}) {
    EXPECT_EQ(protector.TryUnprotect(clear), clear);
  }
}

// The system keeps the key with the user's account, so there is no path to name.
TEST(PasswordDataProtection, NeedsNoKeyFile) { EXPECT_TRUE(PasswordProtector::DefaultKeyFile().empty()); }

}  // namespace
