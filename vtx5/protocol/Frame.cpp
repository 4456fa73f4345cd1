/*
 * Turns frames into bytes and bytes back into frames. EncodeFrame builds a whole frame at once,
 * while FrameDecoder takes one byte per call and remembers its stage, the running checksum and the
 * partial frame between calls. Both directions use CrcUpdate, so a change to it alters sending and
 * receiving alike.
 */
#include "Frame.h"

#include <stdexcept>

namespace vtx5 {

namespace {

constexpr std::uint16_t kCrcInitial = 0xFFFF;

// Puts the byte into the upper half of the register, then shifts out eight bits, highest first,
// applying the polynomial whenever a 1 drops out.
std::uint16_t CrcUpdate(std::uint16_t crc, std::uint8_t byte) {
  crc ^= static_cast<std::uint16_t>(byte << 8);
  for (int bit = 0; bit < 8; ++bit) {
    crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                              : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

}  // namespace

// No bytes at all give the initial value 0xFFFF.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = kCrcInitial;
  for (const std::uint8_t byte : bytes) {
    crc = CrcUpdate(crc, byte);
  }
  return crc;
}

std::vector<std::uint8_t> EncodeFrame(const Frame& frame) {
  if (frame.payload.size() > kMaxPayload) {
    throw std::length_error("frame payload too long");
  }
  const auto length = static_cast<std::uint16_t>(frame.payload.size());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(frame.payload.size() + kFrameOverhead);
  bytes.push_back(kStx);
  bytes.push_back(frame.sequence);
  bytes.push_back(frame.command);
  bytes.push_back(static_cast<std::uint8_t>(length >> 8));
  // The high byte went first: a length of 300 (0x012C) is sent as 0x01, 0x2C.
  bytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
  bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
  // Skips STX, and has to run before the checksum itself is appended.
  const std::uint16_t crc = Crc16(std::span(bytes).subspan(1));
  bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
  bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  bytes.push_back(kEtx);
  return bytes;
}

// The length alone decides where the payload ends, so STX and ETX values may occur inside it
// unescaped.
FrameDecoder::Result FrameDecoder::Feed(std::uint8_t byte) {
  switch (stage_) {
    case Stage::kStart:
      if (byte != kStx) {
        // A stray byte between frames is reported at once, and the decoder keeps waiting for STX.
        return Finish(Result::kFramingError);
      }
      frame_.payload.clear();
      crc_ = kCrcInitial;
      stage_ = Stage::kSequence;
      return Result::kNeedMore;
    case Stage::kSequence:
      crc_ = CrcUpdate(crc_, byte);
      frame_.sequence = byte;
      stage_ = Stage::kCommand;
      return Result::kNeedMore;
    case Stage::kCommand:
      crc_ = CrcUpdate(crc_, byte);
      frame_.command = byte;
      stage_ = Stage::kLengthHigh;
      return Result::kNeedMore;
    case Stage::kLengthHigh:
      crc_ = CrcUpdate(crc_, byte);
      length_ = static_cast<std::size_t>(byte) << 8;
      stage_ = Stage::kLengthLow;
      return Result::kNeedMore;
    case Stage::kLengthLow:
      crc_ = CrcUpdate(crc_, byte);
      length_ |= byte;
      // Two length bytes can claim up to 65535, so the limit is checked before memory is reserved.
      if (length_ > kMaxPayload) {
        return Finish(Result::kFramingError);
      }
      frame_.payload.reserve(length_);
      // An empty payload has to skip its stage, which stores a byte before comparing sizes and so
      // would never match 0.
      stage_ = length_ == 0 ? Stage::kCrcHigh : Stage::kPayload;
      return Result::kNeedMore;
    case Stage::kPayload:
      crc_ = CrcUpdate(crc_, byte);
      frame_.payload.push_back(byte);
      if (frame_.payload.size() == length_) {
        stage_ = Stage::kCrcHigh;
      }
      return Result::kNeedMore;
    case Stage::kCrcHigh:
      // Checksum bytes are collected apart and do not enter crc_.
      receivedCrc_ = static_cast<std::uint16_t>(byte << 8);
      stage_ = Stage::kCrcLow;
      return Result::kNeedMore;
    case Stage::kCrcLow:
      receivedCrc_ |= byte;
      stage_ = Stage::kEnd;
      return Result::kNeedMore;
    case Stage::kEnd:
      break;
  }
  // A wrong end byte means the length was wrong too, so the checksum proves
  // nothing: report the framing first.
  if (byte != kEtx) {
    return Finish(Result::kFramingError);
  }
  return Finish(crc_ == receivedCrc_ ? Result::kComplete : Result::kChecksumError);
}

// Leaves frame_ alone so that the caller can still read it; the next STX clears the payload.
FrameDecoder::Result FrameDecoder::Finish(Result result) {
  stage_ = Stage::kStart;
  length_ = 0;
  return result;
}

}  // namespace vtx5
