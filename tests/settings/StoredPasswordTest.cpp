/*
 * Pins down the text form in which stored_password keeps bytes: a fixed prefix followed by padded
 * base64. One parameterised test runs known pairs through Encode and Decode, another feeds Decode
 * malformed values that must give nullopt, and two plain tests cover the full byte range and the
 * prefix check. The bytes are taken as they are; no encryption takes place here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoredPassword.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct Encoding {
  Bytes sealed;
  std::string stored;
};

class StoredPasswordEncodingTest : public testing::TestWithParam<Encoding> {};

TEST_P(StoredPasswordEncodingTest, BytesAndTextTranslateBothWays) {
  const Encoding& encoding = GetParam();
  EXPECT_EQ(stored_password::Encode(encoding.sealed), encoding.stored);
  EXPECT_EQ(stored_password::Decode(encoding.stored), encoding.sealed);
  EXPECT_TRUE(stored_password::IsProtected(encoding.stored));
}

// The base64 test vectors of RFC 4648, and the alphabet's last two digits.
INSTANTIATE_TEST_SUITE_P(Vectors, StoredPasswordEncodingTest,
                         testing::Values(Encoding{BytesOf("f"), "dpapi1:Zg=="},
                                         Encoding{BytesOf("fo"), "dpapi1:Zm8="},
                                         Encoding{BytesOf("foo"), "dpapi1:Zm9v"},
                                         Encoding{BytesOf("foob"), "dpapi1:Zm9vYg=="},
                                         Encoding{BytesOf("fooba"), "dpapi1:Zm9vYmE="},
                                         Encoding{BytesOf("foobar"), "dpapi1:Zm9vYmFy"},
                                         Encoding{Bytes{0xFB, 0xFF}, "dpapi1:+/8="},
                                         Encoding{Bytes{0x00, 0x00, 0x00}, "dpapi1:AAAA"}));

TEST(StoredPassword, EveryByteValueSurvives) {
  Bytes all;
  for (int value = 0; value < 256; ++value) {
    all.push_back(static_cast<unsigned char>(value));
  }
  // 256 bytes are 85 groups of three and one byte left over, so the text has to end in two padding
  // signs.
  const std::string stored = stored_password::Encode(all);
  EXPECT_EQ(stored.find_first_of("\r\n\t "), std::string::npos) << "one INI line";
  EXPECT_TRUE(stored.ends_with("==")) << stored;
  EXPECT_EQ(stored_password::Decode(stored), all);
}

class StoredPasswordRejectionTest : public testing::TestWithParam<std::string> {};

TEST_P(StoredPasswordRejectionTest, ValueIsNoProtectedBytes) {
  EXPECT_EQ(stored_password::Decode(GetParam()), std::nullopt);
}

// Decode accepts one spelling per value. In "Zh==" the h is 33, binary 100001, and its low four
// bits belong to no byte, so they must be zero as in "Zg=="; "Zm9=" fails likewise on its low two
// bits. The others break the length, the padding, the alphabet (the URL digits - and _) or the
// prefix, or hold white space or no data.
INSTANTIATE_TEST_SUITE_P(Values, StoredPasswordRejectionTest,
                         testing::Values("dpapi1:", "dpapi1:Zg=", "dpapi1:Zg", "dpapi1:Zh==", "dpapi1:Zm9=",
                                         "dpapi1:Z===", "dpapi1:====", "dpapi1:Zm9v\r\n", "dpapi1:Zm 9v",
                                         "dpapi1:Zm9-", "dpapi1:Zm9_", "dpapi1:=Zm9",
                                         "dpapi1:Zg==Zg==", "DPAPI1:Zm9v", "Zm9v", ""));

TEST(StoredPassword, OnlyTheExactPrefixMarksAProtectedValue) {
  // The prefix alone counts as protected although Decode rejects it: IsProtected looks at the
  // marker, not at what follows.
  EXPECT_TRUE(stored_password::IsProtected("dpapi1:"));
  EXPECT_TRUE(stored_password::IsProtected("dpapi1:Zm9v"));
  EXPECT_FALSE(stored_password::IsProtected("dpapi1"));
  EXPECT_FALSE(stored_password::IsProtected("DPAPI1:Zm9v"));
  EXPECT_FALSE(stored_password::IsProtected(" dpapi1:Zm9v"));
  EXPECT_FALSE(stored_password::IsProtected("hunter2"));
}

}  // namespace
