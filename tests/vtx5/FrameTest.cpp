/*
 * Checks the frame encoder, its checksum and the decoder that takes a frame byte by byte. The
 * decoder cases start from one encoded sample, damage it in a chosen place and state both the
 * verdict and the byte at which it must come. A last test feeds several frames through one decoder
 * to show that it recovers by itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Frame.h"

namespace {

using vtx5::EncodeFrame;
using vtx5::Frame;
using vtx5::FrameDecoder;
using Bytes = std::vector<std::uint8_t>;

TEST(Crc16, MatchesTheCcittFalseCheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(vtx5::Crc16(Bytes(check.begin(), check.end())), 0x29B1);
}

TEST(EncodeFrame, LaysOutHeaderPayloadChecksumAndEnd) {
  const Bytes bytes = EncodeFrame({0x07, 0x86, {0xB0, 0x00, 'A'}});
  // The checksum covers sequence, command, length and payload, but neither the start byte 0x02 nor
  // the end byte 0x03. The length 3 goes out as 0x00 0x03, high byte first, and so does the
  // checksum.
  const std::uint16_t crc = vtx5::Crc16(Bytes{0x07, 0x86, 0x00, 0x03, 0xB0, 0x00, 'A'});
  EXPECT_EQ(bytes, (Bytes{0x02, 0x07, 0x86, 0x00, 0x03, 0xB0, 0x00, 'A', static_cast<std::uint8_t>(crc >> 8),
                          static_cast<std::uint8_t>(crc & 0xFF), 0x03}));
}

TEST(EncodeFrame, RefusesAPayloadBeyondTheMaximum) {
  // The largest payload must still pass, so that the limit is not off by one.
  EXPECT_NO_THROW(EncodeFrame({1, 1, Bytes(vtx5::kMaxPayload, 0x02)}));
  EXPECT_THROW(EncodeFrame({1, 1, Bytes(vtx5::kMaxPayload + 1, 0x02)}), std::length_error);
}

struct DecodeCase {
  std::string name;
  std::function<Bytes()> bytes;
  FrameDecoder::Result result;
  // Where the decoder gives its verdict; -1 for the last byte.
  int verdictAt = -1;
};

// GoogleTest finds this by its name and prints the case name in failures instead of the raw bytes
// of the struct.
void PrintTo(const DecodeCase& decodeCase, std::ostream* out) { *out << decodeCase.name; }

class FrameDecoding : public testing::TestWithParam<DecodeCase> {};

// Payload bytes that look like STX and ETX must not confuse the framing.
const Frame kSample{0x2A, 0x81, {0x00, 0x02, 0x03, 0xFF, 'K', 'V', 'R'}};

Bytes Sample() { return EncodeFrame(kSample); }

// Replaces a byte counted from the start: 0 is the start byte, 1 the sequence, 3 and 4 the length.
Bytes Changed(std::size_t index, std::uint8_t value) {
  Bytes bytes = Sample();
  bytes.at(index) = value;
  return bytes;
}

// Counts from the end: 0 is the end byte, 1 and 2 the checksum's low and high byte, and the
// payload begins at 3. Flipped(5) thus turns the sample's 'K' into 'J'.
Bytes Flipped(std::size_t fromEnd) {
  Bytes bytes = Sample();
  bytes.at(bytes.size() - 1 - fromEnd) ^= 0x01;
  return bytes;
}

TEST_P(FrameDecoding, GivesItsVerdictAtTheRightByte) {
  const Bytes bytes = GetParam().bytes();
  FrameDecoder decoder;
  int at = 0;
  FrameDecoder::Result result = FrameDecoder::Result::kNeedMore;
  for (; at < static_cast<int>(bytes.size()); ++at) {
    result = decoder.Feed(bytes[static_cast<std::size_t>(at)]);
    // Stopping here leaves the index of the deciding byte in at; without a verdict at ends at
    // bytes.size() and is not compared.
    if (result != FrameDecoder::Result::kNeedMore) {
      break;
    }
  }
  EXPECT_EQ(result, GetParam().result);
  if (result != FrameDecoder::Result::kNeedMore) {
    EXPECT_EQ(at, GetParam().verdictAt < 0 ? static_cast<int>(bytes.size()) - 1 : GetParam().verdictAt);
  }
  if (result == FrameDecoder::Result::kComplete) {
    // Encoding the decoded frame again must give the same bytes, which checks its fields without
    // listing them.
    EXPECT_EQ(EncodeFrame(decoder.frame()), bytes);
  }
}

// A wrong checksum is reported only at the end byte, hence the default verdictAt. A length of 0x10
// 0x01, 4097, is refused at index 4, as soon as its low byte is in and before any payload.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDecoding,
    testing::Values(
        DecodeCase{"Intact", Sample, FrameDecoder::Result::kComplete},
        DecodeCase{"EmptyPayload",
                   [] {
                     return EncodeFrame({1, 2, {}});
                   },
                   FrameDecoder::Result::kComplete},
        DecodeCase{"LargestPayload",
                   [] {
                     // Filled with the end byte's value, so a decoder that looked for the end
                     // instead of counting would stop early.
                     return EncodeFrame({1, 2, Bytes(vtx5::kMaxPayload, 0x03)});
                   },
                   FrameDecoder::Result::kComplete},
        DecodeCase{"PayloadByteFlipped", [] { return Flipped(5); }, FrameDecoder::Result::kChecksumError},
        DecodeCase{"SequenceFlipped", [] { return Changed(1, 0x2B); }, FrameDecoder::Result::kChecksumError},
        DecodeCase{"ChecksumHighFlipped", [] { return Flipped(2); }, FrameDecoder::Result::kChecksumError},
        DecodeCase{"ChecksumLowFlipped", [] { return Flipped(1); }, FrameDecoder::Result::kChecksumError},
        DecodeCase{"NoStartByte", [] { return Changed(0, 'A'); }, FrameDecoder::Result::kFramingError, 0},
        DecodeCase{"WrongEndByte", [] { return Changed(Sample().size() - 1, 0x55); },
                   FrameDecoder::Result::kFramingError},
        DecodeCase{"LengthBeyondMaximum", [] { return Bytes{0x02, 0x01, 0x81, 0x10, 0x01, 0x00}; },
                   FrameDecoder::Result::kFramingError, 4},
        DecodeCase{"LengthOneTooLong",
                   [] {
                     // With length 8 instead of 7 the checksum's high byte is taken as payload and
                     // the old end byte as checksum. The added 0x00 then stands where the end byte
                     // belongs, and that error outranks the wrong checksum.
                     Bytes bytes = Changed(4, static_cast<std::uint8_t>(kSample.payload.size() + 1));
                     bytes.push_back(0x00);
                     return bytes;
                   },
                   FrameDecoder::Result::kFramingError},
        DecodeCase{"EndMissing",
                   [] {
                     Bytes bytes = Sample();
                     bytes.pop_back();
                     return bytes;
                   },
                   FrameDecoder::Result::kNeedMore}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// The damaged frame gives one verdict at its end and the stray 'x' another, as it cannot start a
// frame. The intact frame must then decode without any reset call in between.
TEST(FrameDecoder, StartsAfreshAfterAFaultyFrame) {
  Bytes stream = Flipped(5);
  stream.push_back('x');
  const Bytes good = Sample();
  stream.insert(stream.end(), good.begin(), good.end());

  FrameDecoder decoder;
  std::vector<FrameDecoder::Result> verdicts;
  for (const std::uint8_t byte : stream) {
    if (const FrameDecoder::Result result = decoder.Feed(byte); result != FrameDecoder::Result::kNeedMore) {
      verdicts.push_back(result);
    }
  }
  EXPECT_EQ(verdicts, (std::vector{FrameDecoder::Result::kChecksumError, FrameDecoder::Result::kFramingError,
                                   FrameDecoder::Result::kComplete}));
  EXPECT_EQ(decoder.frame(), kSample);
}

}  // namespace
