/*
 * Tests how PasswordProtector seals passwords with a key kept in a file, here below a temporary
 * folder. Protect turns clear text into a one-line value with a prefix and makes the key on first
 * use; Unprotect and TryUnprotect open such a value and pass anything without the prefix through
 * as clear text. A second protector with another key file plays another user. Failure to protect
 * shows as an empty result, failure to open as an empty string or as nullopt.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProtectedPassword.h"
#include "SettingsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The members depend on their order: the key path needs the folder, and the protector needs the
// key path. The folder is destroyed last.
class ProtectedPasswordTest : public testing::Test {
 protected:
  TempFolder folder_;
  fs::path keyFile_ = folder_.Path() / "data/veldmark/KVR Companion Application/user.key";
  PasswordProtector protector_{keyFile_};
};

class PasswordRoundTripTest : public ProtectedPasswordTest,
                              public testing::WithParamInterface<std::string> {};

TEST_P(PasswordRoundTripTest, ProtectedValueOpensToTheClearText) {
  const std::string& clear = GetParam();
  const std::string stored = protector_.Protect(clear);
  ASSERT_TRUE(PasswordProtector::IsProtected(stored)) << stored;
  // The s suffix matters here: without it the set would end at the NUL, and neither NUL nor space
  // would be looked for.
  EXPECT_EQ(stored.find_first_of("\r\n\0 "s), std::string::npos);  // one INI line
  // Only the part after the colon is searched, because the clear text "dpapi1:" would be found in
  // the prefix itself.
  const std::string sealed = stored.substr(stored.find(':') + 1);
  // An empty text is found in every string, and a very short one could turn up in the encoded
  // bytes by chance.
  if (clear.size() >= 4) {
    EXPECT_EQ(sealed.find(clear), std::string::npos);
  }
  EXPECT_EQ(protector_.Unprotect(stored), clear);
  EXPECT_NE(protector_.Protect(clear), stored);  // a fresh nonce every time
}

// The last two texts already begin with the prefix. Protect must seal them like any other
// password, or Unprotect would not give them back.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordRoundTripTest,
                         testing::Values(""s, "geheim"s, "Passw\xC3\xB6rter mit \xC3\x9Fpace"s,
                                         std::string(2000, 'p'), "nul\0byte"s, "dpapi1:"s, "dpapi1:abc"s));

TEST_F(ProtectedPasswordTest, KeyIsMadeOnFirstUseForTheUserAlone) {
  // With a umask of 0 nothing is masked away, so the strict modes below must come from the
  // protector itself.
  ScopedUmask umask(0);
  EXPECT_FALSE(fs::exists(keyFile_));
  ASSERT_FALSE(protector_.Protect("x").empty());
  EXPECT_EQ(fs::file_size(keyFile_), 32u);
  EXPECT_EQ(ModeOf(keyFile_.string()), 0600u);
  EXPECT_EQ(ModeOf(keyFile_.parent_path().string()), 0700u);
  EXPECT_EQ(ModeOf(keyFile_.parent_path().parent_path().string()), 0700u);
  // The key must be the only entry, so no temporary file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(keyFile_.parent_path()), fs::directory_iterator()), 1);

  // A second protector on the same file uses the same key.
  const std::string key = ReadBytes(keyFile_.string());
  PasswordProtector again(keyFile_);
  EXPECT_EQ(again.Unprotect(protector_.Protect("y")), "y");
  EXPECT_EQ(ReadBytes(keyFile_.string()), key);
}

// The prefix counts only in full and in lower case: "dpapi" lacks the rest, and "DPAPI1:x" differs
// in case, so both are ordinary passwords. Reading them must not create a key either.
TEST_F(ProtectedPasswordTest, ClearValueOfAnEarlierVersionPassesThrough) {
  for (const std::string& clear : {"hunter2"s, ""s, "dpapi"s, "DPAPI1:x"s}) {
    EXPECT_EQ(protector_.Unprotect(clear), clear);
  }
  EXPECT_FALSE(fs::exists(keyFile_));
}

TEST_F(ProtectedPasswordTest, ValuesThatDoNotOpenReadEmpty) {
  PasswordProtector otherUser(folder_.Path() / "other/user.key");
  const std::string foreign = otherUser.Protect("sein Passwort");
  ASSERT_FALSE(foreign.empty());
  EXPECT_EQ(protector_.Unprotect(foreign), "");  // no key of our own yet
  ASSERT_FALSE(protector_.Protect("x").empty());
  EXPECT_EQ(protector_.Unprotect(foreign), "");  // a key, but not the one that sealed it

  // The character in the middle always changes: an A becomes a B, anything else becomes an A.
  std::string tampered = protector_.Protect("mein Passwort");
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  // Besides the altered value these are the bare prefix, characters that do not decode, data too
  // short or never sealed, and a good value with one character too many, which must not be
  // ignored.
  for (const std::string& stored : {tampered, "dpapi1:"s, "dpapi1:!!!!"s, "dpapi1:AAAA"s,
                                    "dpapi1:" + std::string(64, 'A'), protector_.Protect("z") + "="}) {
    EXPECT_EQ(protector_.Unprotect(stored), "") << stored;
  }
}

TEST_F(ProtectedPasswordTest, WithoutAKeyNothingIsProtected) {
  // A plain file stands where a parent folder of the key is needed, so that folder cannot be made.
  WriteBytes(folder_ / "plain", "x");
  PasswordProtector blocked(folder_.Path() / "plain/veldmark/user.key");
  // An empty result can only mean failure, since even a protected empty password carries the
  // prefix.
  EXPECT_EQ(blocked.Protect("geheim"), "");
  EXPECT_EQ(PasswordProtector("").Protect("geheim"), "");

  // A damaged key is neither used nor replaced: values sealed with it might
  // still be recovered from a backup of it.
  fs::create_directories(keyFile_.parent_path());
  WriteBytes(keyFile_.string(), "short");
  EXPECT_EQ(protector_.Protect("geheim"), "");
  EXPECT_EQ(ReadBytes(keyFile_.string()), "short");
}

TEST(PasswordKeyFile, FollowsTheXdgDataHome) {
  const std::string tail = "veldmark/KVR Companion Application/user.key";
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/anna");
    EXPECT_EQ(PasswordProtector::DefaultKeyFile(), "/data/anna/" + tail);
  }
  ScopedEnv home("HOME", "/home/anna");
  // An empty, relative or unset XDG_DATA_HOME falls back to .local/share below HOME. The cast
  // gives all list elements the same type, which the loop needs to deduce the list.
  for (const char* ignored : {"", "relative/path", static_cast<const char*>(nullptr)}) {
    ScopedEnv xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(PasswordProtector::DefaultKeyFile(), "/home/anna/.local/share/" + tail);
  }
}

// Unprotect returns an empty string in both cases; TryUnprotect keeps them apart, with nullopt for
// a value that does not open and an empty string for a password that is empty.
TEST_F(ProtectedPasswordTest, AValueThatDoesNotOpenIsToldFromAnEmptyPassword) {
  PasswordProtector otherUser(folder_.Path() / "other/user.key");
  const std::string foreign = otherUser.Protect("sein Passwort");
  ASSERT_FALSE(foreign.empty());
  EXPECT_EQ(protector_.TryUnprotect(foreign), std::nullopt);
  EXPECT_EQ(otherUser.TryUnprotect(foreign), std::optional<std::string>("sein Passwort"));
  EXPECT_EQ(protector_.TryUnprotect(protector_.Protect("")), std::optional<std::string>(""));
  EXPECT_EQ(protector_.TryUnprotect(""), std::optional<std::string>(""));
  EXPECT_EQ(protector_.TryUnprotect("hunter2"), std::optional<std::string>("hunter2"));
  EXPECT_EQ(protector_.TryUnprotect("dpapi1:"), std::nullopt);
}

}  // namespace
