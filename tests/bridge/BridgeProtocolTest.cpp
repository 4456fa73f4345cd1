/*
 * Checks the bridge's messages in both directions: a Hello, a Request and a Reply must survive
 * encoding and decoding, and damaged ones must be refused. Body strips the length prefix from an
 * encoded message, because the decoders take only what follows it. The damage cases share one
 * test, in which a row first builds and decodes a good message, then alters its bytes and decodes
 * again.
 */
#include <BridgeProtocol.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace bridge_protocol;
using Bytes = std::vector<std::uint8_t>;

// The message without its 4-byte length, checking that length on the way.
Bytes Body(const Bytes& framed) {
  // The copy needs at least four bytes in the framed message. The length counts only what follows
  // the prefix, hence the minus 4 below.
  std::array<std::uint8_t, 4> prefix{};
  std::copy_n(framed.begin(), 4, prefix.begin());
  EXPECT_EQ(MessageLength(prefix), framed.size() - 4);
  return {framed.begin() + 4, framed.end()};
}

TEST(BridgeProtocol, EachMessageArrivesAsItWasSent) {
  const Hello hello{32, LibraryState::kOperationsMissing, 126, "no such file", {5, 67}};
  const std::optional<Hello> helloRead = DecodeHello(Body(Encode(hello)));
  ASSERT_TRUE(helloRead);
  EXPECT_EQ(helloRead->bits, 32);
  EXPECT_EQ(helloRead->state, LibraryState::kOperationsMissing);
  EXPECT_EQ(helloRead->systemError, 126u);
  EXPECT_EQ(helloRead->detail, "no such file");
  EXPECT_EQ(helloRead->missingOrdinals, (std::vector<std::uint16_t>{5, 67}));

  // The values are chosen to show losses: -7 needs its sign kept, and 2501 does not fit in one
  // byte.
  const Request request{Operation::kReadBarcodeRecord, -7, 2501, true, Bytes(2501, 0xAB)};
  const std::optional<Request> requestRead = DecodeRequest(Body(Encode(request)));
  ASSERT_TRUE(requestRead);
  EXPECT_EQ(requestRead->operation, Operation::kReadBarcodeRecord);
  EXPECT_EQ(requestRead->number, -7);
  EXPECT_EQ(requestRead->size, 2501);
  EXPECT_TRUE(requestRead->bufferGiven);
  EXPECT_EQ(requestRead->buffer, request.buffer);

  const Reply reply{-2, Convention::kCdecl, Bytes{1, 2, 3}};
  const std::optional<Reply> replyRead = DecodeReply(Body(Encode(reply)));
  ASSERT_TRUE(replyRead);
  EXPECT_EQ(replyRead->result, -2);
  EXPECT_EQ(replyRead->convention, Convention::kCdecl);
  EXPECT_EQ(replyRead->buffer, reply.buffer);
}

// Whatever is not exactly one message of its kind is refused.
struct Garbled {
  const char* name;
  // Fills an empty body with a valid message, then tells whether the body decodes. A body that
  // already has bytes is decoded as it stands.
  std::function<bool(Bytes&)> decodes;
  // Must leave at least one byte, or the next call of decodes would build a fresh valid message
  // and the damage would be lost.
  std::function<void(Bytes&)> damage;
};

void PrintTo(const Garbled& row, std::ostream* out) { *out << row.name; }

class BridgeProtocolGarbled : public testing::TestWithParam<Garbled> {};

TEST_P(BridgeProtocolGarbled, IsRefused) {
  const Garbled& row = GetParam();
  Bytes body;
  // Without this check a row whose message never decoded would pass for the wrong reason.
  ASSERT_TRUE(row.decodes(body)) << "undamaged";
  row.damage(body);
  EXPECT_FALSE(row.decodes(body));
}

const auto kRequest = [](Bytes& body) {
  if (body.empty()) {
    body = Body(Encode(Request{Operation::kQueryDeviceStatus, 0, 0, true, Bytes(6, 0)}));
  }
  return DecodeRequest(body).has_value();
};
const auto kReply = [](Bytes& body) {
  if (body.empty()) {
    body = Body(Encode(Reply{0, Convention::kStdcall, Bytes(9, 1)}));
  }
  return DecodeReply(body).has_value();
};
const auto kHello = [](Bytes& body) {
  if (body.empty()) {
    body = Body(Encode(Hello{64, LibraryState::kLoaded, 0, {}, {}}));
  }
  return DecodeHello(body).has_value();
};

// The damages write to fixed offsets in the body, so a change to the message layout means going
// through them again. The names become parts of the test names and must be unique, with no spaces.
INSTANTIATE_TEST_SUITE_P(
    Messages, BridgeProtocolGarbled,
    testing::Values(Garbled{"RequestCutShort", kRequest, [](Bytes& body) { body.pop_back(); }},
                    Garbled{"RequestWithABytePastItsEnd", kRequest, [](Bytes& body) { body.push_back(0); }},
                    Garbled{"RequestOfAnUnknownOperation", kRequest, [](Bytes& body) { body[0] = 2; }},
                    Garbled{"RequestWithABufferBeyondTheLimit", kRequest,
                            [](Bytes& body) {
                              // Keeps the first 11 bytes and rewrites the rest: a four-byte buffer
                              // length, lowest byte first, then that many zero bytes. Length and
                              // content agree, so the refusal comes from the limit and not from a
                              // message cut short.
                              body.resize(11);
                              const std::uint32_t size = kMaxBuffer + 1;
                              for (int i = 0; i < 4; ++i)
                                body.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
                              body.resize(body.size() + size);
                            }},
                    Garbled{"ReplyOfAnUnknownConvention", kReply, [](Bytes& body) { body[4] = 4; }},
                    Garbled{"ReplyCutShort", kReply, [](Bytes& body) { body.resize(6); }},
                    Garbled{"HelloOfAnotherVersion", kHello, [](Bytes& body) { body[4] = 2; }},
                    Garbled{"HelloOfAnUnknownState", kHello, [](Bytes& body) { body[9] = 3; }},
                    Garbled{"NoHelloAtAll", kHello, [](Bytes& body) { body[0] = 'X'; }}),
    [](const testing::TestParamInfo<Garbled>& info) { return info.param.name; });

// Tests both ends of the accepted range: 0 and kMaxMessage itself pass, while four 0xFF bytes,
// 4294967295, give no length. The prefix has its lowest byte first, and its fixed last 0 means
// kMaxMessage must fit in three bytes.
TEST(BridgeProtocol, ALengthBeyondAnyMessageIsRefused) {
  EXPECT_EQ(MessageLength({0, 0, 0, 0}), 0u);
  const std::uint32_t largest = kMaxMessage;
  EXPECT_EQ(MessageLength({static_cast<std::uint8_t>(largest), static_cast<std::uint8_t>(largest >> 8),
                           static_cast<std::uint8_t>(largest >> 16), 0}),
            largest);
  EXPECT_FALSE(MessageLength({0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
