/*
 * Turns a decoded request into the bytes of an answer frame, with the configured faults worked in.
 * Answer wraps what Payload builds and counts the answers, while Payload counts the records it
 * hands out. HangUpDue compares that second count with the limit, so the caller has to ask it
 * before asking for the next answer. Every payload begins with a status byte, and a refused
 * request gets nothing but that byte.
 */
#include "SimulatedScanner.h"

#include <algorithm>

#include "Protocol.h"

namespace scannersim {
namespace {

using vtx5::Command;
using vtx5::DeviceStatus;

// The record header's content is ours to choose: a record mark and the low
// byte of the index, never read by the program.
constexpr std::uint8_t kRecordMark = 0xB0;
constexpr std::uint8_t kTrailerMark = 'T';
constexpr std::uint8_t kWrongByte = 0x55;

std::vector<std::uint8_t> StatusOnly(DeviceStatus status) { return {static_cast<std::uint8_t>(status)}; }

std::vector<std::uint8_t> Ok() { return StatusOnly(DeviceStatus::kOk); }

// Writes the lowest size bytes of value, highest first: 0x0102 with size 2 becomes 01 02. Higher
// bytes are dropped silently, so a caller must limit the value itself. Size may be at most 4, as a
// wider shift of a 32-bit value is undefined.
void AppendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

}  // namespace

bool SimulatedScanner::HangUpDue() const {
  // Without a limit this stays false; a limit of 0 is due before the first record.
  return options_.hangUpAfterRecords && recordsRead_ >= *options_.hangUpAfterRecords;
}

std::vector<std::uint8_t> SimulatedScanner::Answer(const vtx5::Frame& request) {
  // Returns before Payload runs, so a silent scanner neither clears its memory nor counts
  // anything.
  if (options_.silent) {
    return {};
  }
  const vtx5::Frame answer{request.sequence, static_cast<std::uint8_t>(request.command | vtx5::kAnswerBit),
                           Payload(request)};
  std::vector<std::uint8_t> bytes = vtx5::EncodeFrame(answer);
  ++answersSent_;
  // The count is already raised, so the first answer is number 1. An unset option equals no
  // number.
  if (options_.corruptChecksumAnswer == answersSent_) {
    // Flipping all bits guarantees a byte that differs from the right one.
    bytes[bytes.size() - 2] ^= 0xFF;
  }
  if (options_.wrongByteAnswer == answersSent_) {
    bytes.back() = kWrongByte;
  }
  return bytes;
}

std::vector<std::uint8_t> SimulatedScanner::Payload(const vtx5::Frame& request) {
  const auto expectData = [&request](std::size_t size) { return request.payload.size() == size; };
  switch (static_cast<Command>(request.command)) {
    case Command::kIdentify: {
      // Each break in this switch ends at the kBadRequest below, the answer to a request with the
      // wrong amount of data.
      if (!expectData(0)) {
        break;
      }
      std::vector<std::uint8_t> payload = Ok();
      payload.insert(payload.end(), vtx5::kIdentityMagic.begin(), vtx5::kIdentityMagic.end());
      payload.insert(payload.end(), options_.serial.begin(), options_.serial.end());
      payload.push_back(0x10);
      return payload;
    }
    case Command::kTextMode:
    case Command::kTrailerMode:
      if (!expectData(0)) {
        break;
      }
      return {static_cast<std::uint8_t>(DeviceStatus::kOk),
              request.command == static_cast<std::uint8_t>(Command::kTextMode) ? options_.textMode
                                                                               : options_.trailerMode};
    case Command::kCount:
    case Command::kStatus: {
      if (!expectData(0)) {
        break;
      }
      const ScannerMemory* barcodes = memory_.Current();
      if (barcodes == nullptr) {
        return StatusOnly(DeviceStatus::kMemoryFailure);
      }
      std::vector<std::uint8_t> payload = Ok();
      if (request.command == static_cast<std::uint8_t>(Command::kCount)) {
        AppendBigEndian(payload, static_cast<std::uint32_t>(barcodes->size()), 4);
      } else {
        // Stored count (saturated), the two modes, battery percent, flags.
        AppendBigEndian(payload, static_cast<std::uint32_t>(std::min<std::size_t>(barcodes->size(), 0xFFFF)),
                        2);
        payload.insert(payload.end(), {options_.textMode, options_.trailerMode, 100, 0});
      }
      return payload;
    }
    case Command::kReadRecord: {
      if (!expectData(vtx5::kRecordIndexSize)) {
        break;
      }
      // Widened before shifting, because a plain byte would become a signed int and could overflow
      // at 24 bits. The bytes 00 00 01 02 give index 258.
      const std::uint32_t index = (std::uint32_t{request.payload[0]} << 24) |
                                  (std::uint32_t{request.payload[1]} << 16) |
                                  (std::uint32_t{request.payload[2]} << 8) | request.payload[3];
      const ScannerMemory* barcodes = memory_.Current();
      if (barcodes == nullptr) {
        return StatusOnly(DeviceStatus::kMemoryFailure);
      }
      if (index >= barcodes->size()) {
        return StatusOnly(DeviceStatus::kNoSuchRecord);
      }
      const std::string barcode = barcodes->Barcode(index);
      std::vector<std::uint8_t> payload = Ok();
      payload.insert(payload.end(), {kRecordMark, static_cast<std::uint8_t>(index & 0xFF)});
      payload.insert(payload.end(), barcode.begin(), barcode.end());
      if (options_.trailerMode == 1) {
        payload.push_back(kTrailerMark);
        // The index counts from 0 and the trailer from 1, so record 0 ends in T 00 00 01.
        AppendBigEndian(payload, index + 1, 3);
      }
      // Reached by successful reads only; a bad index or failed memory does not bring the hang-up
      // closer.
      ++recordsRead_;
      return payload;
    }
    case Command::kClear:
      if (!expectData(0)) {
        break;
      }
      return StatusOnly(memory_.Clear() ? DeviceStatus::kOk : DeviceStatus::kMemoryFailure);
    default:
      return StatusOnly(DeviceStatus::kUnknownCommand);
  }
  return StatusOnly(DeviceStatus::kBadRequest);
}

}  // namespace scannersim
