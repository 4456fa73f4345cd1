/*
 * Sends one framed request, then feeds the bytes that come back to a decoder until a frame with
 * the same sequence number is complete, an error shows or the deadline passes. The first payload
 * byte becomes the status and the rest the data.
 */
#include "ScannerClient.h"

#include <array>

#include "Frame.h"
#include "StatusCodes.h"

namespace vtx5 {
namespace {

ScannerClient::Answer Failure(std::int32_t result) { return {result, DeviceStatus::kOk, {}}; }

}  // namespace

ScannerClient::Answer ScannerClient::Exchange(Command command, std::span<const std::uint8_t> data,
                                              std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // Wraps from 255 to 0, so a number returns only after 256 exchanges.
  ++sequence_;
  const auto commandByte = static_cast<std::uint8_t>(command);
  const Frame request{sequence_, commandByte, {data.begin(), data.end()}};

  // Must come before the write; later it could drop the start of the answer.
  line_.DiscardInput();
  if (line_.WriteAll(EncodeFrame(request), deadline) != SerialLine::Status::kOk) {
    return Failure(kCommunicationError);
  }

  FrameDecoder decoder;
  std::array<std::uint8_t, 512> chunk{};
  for (;;) {
    const SerialLine::ReadResult received = line_.ReadSome(chunk, deadline);
    if (received.status != SerialLine::Status::kOk) {
      return Failure(kCommunicationError);
    }
    for (std::size_t i = 0; i < received.count; ++i) {
      switch (decoder.Feed(chunk[i])) {
        case FrameDecoder::Result::kNeedMore:
          continue;
        case FrameDecoder::Result::kChecksumError:
          return Failure(kChecksumError);
        case FrameDecoder::Result::kFramingError:
          return Failure(kWrongCharacter);
        case FrameDecoder::Result::kComplete:
          break;
      }
      const Frame& answer = decoder.frame();
      // A late answer to an earlier request that timed out: skip it.
      if (answer.sequence != sequence_) {
        continue;
      }
      // The status byte is required, since front() and begin() + 1 below need a payload that isn't
      // empty.
      if (answer.command != (commandByte | kAnswerBit) || answer.payload.empty()) {
        return Failure(kWrongCharacter);
      }
      return {kSuccess, static_cast<DeviceStatus>(answer.payload.front()),
              std::vector<std::uint8_t>(answer.payload.begin() + 1, answer.payload.end())};
    }
  }
}

}  // namespace vtx5
