#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Framing of requests and answers on the serial line:
//   STX, sequence, command, length (2 bytes, big-endian), payload,
//   CRC-16 (2 bytes, big-endian, over sequence to payload), ETX.
namespace vtx5 {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::size_t kMaxPayload = 4096;
inline constexpr std::size_t kFrameOverhead = 8;

struct Frame {
  std::uint8_t sequence = 0;
  std::uint8_t command = 0;
  std::vector<std::uint8_t> payload;

  bool operator==(const Frame&) const = default;
};

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// Throws std::length_error for a payload longer than kMaxPayload.
std::vector<std::uint8_t> EncodeFrame(const Frame& frame);

// Assembles one frame from bytes as they arrive. Memory stays bounded by
// kMaxPayload whatever the line delivers. After a result other than
// kNeedMore the next byte starts a new frame.
class FrameDecoder {
 public:
  enum class Result { kNeedMore, kComplete, kChecksumError, kFramingError };

  Result Feed(std::uint8_t byte);
  // The frame just completed; valid until the next Feed.
  const Frame& frame() const { return frame_; }

 private:
  enum class Stage {
    kStart,
    kSequence,
    kCommand,
    kLengthHigh,
    kLengthLow,
    kPayload,
    kCrcHigh,
    kCrcLow,
    kEnd
  };

  Result Finish(Result result);

  Stage stage_ = Stage::kStart;
  Frame frame_;
  std::size_t length_ = 0;
  std::uint16_t crc_ = 0;
  std::uint16_t receivedCrc_ = 0;
};

}  // namespace vtx5
