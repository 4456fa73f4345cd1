/*
 * Runs the scanner operations over at most one open connection and turns each outcome into a
 * single integer. Operations on stored data go through Ask, which fails without a connection and
 * merges transport result and device status into one code; they then check the answer's length
 * before using its bytes. ProbePort calls the client directly and can work on a line of its own.
 * The timeout and link mode outlive a connection and apply to later ones.
 */
#include "ScannerLink.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Faults.h"
#include "PortDevice.h"
#include "StatusCodes.h"

namespace vtx5 {
namespace {

// Indexed by link mode: 0 gives 9600 and the default mode 3 gives 115200.
constexpr std::array<std::int32_t, 4> kBaudOfLinkMode{9600, 19200, 57600, 115200};

std::int32_t ResultOfDeviceStatus(DeviceStatus status) {
  switch (status) {
    case DeviceStatus::kOk:
      return kSuccess;
    case DeviceStatus::kUnknownCommand:
      return kInvalidCommand;
    case DeviceStatus::kBadRequest:
      return kBadParameter;
    // ReadBarcodeRecord tells kNoSuchRecord apart by the status itself. A status byte that matches
    // no enumerator also ends in kGeneralError.
    case DeviceStatus::kNoSuchRecord:
    case DeviceStatus::kMemoryFailure:
      break;
  }
  return kGeneralError;
}

// The at() call throws for a mode outside 0 to 3; ConfigureLink refuses such modes before they are
// stored.
std::int32_t BaudOf(std::int32_t linkMode) { return kBaudOfLinkMode.at(static_cast<std::size_t>(linkMode)); }

bool IsCompatibleIdentity(const std::vector<std::uint8_t>& identity) {
  // The size is compared first, so std::equal never runs on an empty or short answer.
  return identity.size() == kIdentitySize &&
         std::equal(kIdentityMagic.begin(), kIdentityMagic.end(), identity.begin());
}

// The first byte is the most significant: 00 00 01 02 gives 258, and FF FF FF FF gives -1. Callers
// check the length beforehand.
std::int32_t ReadBigEndian32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t value = 0;
  for (const std::uint8_t byte : bytes) {
    value = (value << 8) | byte;
  }
  return static_cast<std::int32_t>(value);
}

bool IsScannerAnswer(const ScannerClient::Answer& answer) {
  return answer.result == kSuccess && answer.status == DeviceStatus::kOk && IsCompatibleIdentity(answer.data);
}

}  // namespace

// Returns 1 or 0, never an error code. An open connection to the same port is reused, and any
// answer other than a communication error settles the result and keeps that connection.
std::int32_t ScannerLink::ProbePort(std::int32_t port) {
  Answer answer;
  if (connection_ && connection_->port == port) {
    answer = connection_->client.Exchange(Command::kIdentify, {}, timeout_);
    if (answer.result != kCommunicationError) {
      return IsScannerAnswer(answer) ? 1 : 0;
    }
    // The device behind the connection is gone. A scanner plugged in again
    // on the same port is a new device that only a fresh opening reaches.
    connection_.reset();
  }
  const std::filesystem::path device = DeviceOfPort(port);
  if (device.empty()) {
    return 0;
  }
  std::optional<SerialLine> line = SerialLine::Open(device, BaudOf(linkMode_));
  if (!line) {
    return 0;
  }
  // This line is separate from connection_ and closes on return, so a probe leaves no port open
  // and a connection to another port stays as it was.
  ScannerClient client(*line);
  answer = client.Exchange(Command::kIdentify, {}, timeout_);
  return IsScannerAnswer(answer) ? 1 : 0;
}

std::int32_t ScannerLink::ConfigureLink(std::int32_t mode) {
  if (mode < 0 || static_cast<std::size_t>(mode) >= kBaudOfLinkMode.size()) {
    return kBadParameter;
  }
  // Stored before the open line is switched, so the new mode stays in force for later openings
  // even when SetBaud fails.
  linkMode_ = mode;
  if (connection_ && !connection_->line.SetBaud(BaudOf(mode))) {
    return kCommunicationError;
  }
  return kSuccess;
}

std::int32_t ScannerLink::SetTimeout(std::int32_t milliseconds) {
  // A bound of 0 or less would fail every exchange before the scanner could answer.
  if (milliseconds <= 0) {
    return kBadParameter;
  }
  timeout_ = std::chrono::milliseconds(milliseconds);
  return kSuccess;
}

std::int32_t ScannerLink::OpenPort(std::int32_t port) {
  // One connection: the earlier one goes first, so a failed opening leaves none.
  connection_.reset();
  const std::filesystem::path device = DeviceOfPort(port);
  if (device.empty()) {
    return kBadParameter;
  }
  std::optional<SerialLine> line = SerialLine::Open(device, BaudOf(linkMode_));
  if (!line) {
    return kCommunicationError;
  }
  // Built in place because the client refers to the line member beside it; a copied or moved
  // Connection would leave that reference on the old object.
  connection_.emplace(port, std::move(*line));
  return kSuccess;
}

std::int32_t ScannerLink::ClosePort(std::int32_t port) {
  if (!connection_ || connection_->port != port) {
    return kCommunicationError;
  }
  connection_.reset();
  return kSuccess;
}

// The status stays in the answer after it is mapped into result, so a caller can still see which
// device status lies behind kGeneralError.
ScannerLink::Answer ScannerLink::Ask(Command command, std::span<const std::uint8_t> data) {
  if (!connection_) {
    return {kCommunicationError, DeviceStatus::kOk, {}};
  }
  Answer answer = connection_->client.Exchange(command, data, timeout_);
  if (answer.result == kSuccess) {
    answer.result = ResultOfDeviceStatus(answer.status);
  }
  return answer;
}

std::int32_t ScannerLink::CountStoredBarcodes() {
  const Answer answer = Ask(Command::kCount);
  if (answer.result != kSuccess) {
    return answer.result;
  }
  if (answer.data.size() != kCountSize) {
    return kWrongCharacter;
  }
  const std::int32_t count = ReadBigEndian32(answer.data);
  // A count with the top bit set would read as a status code: FF FF FF FE would come out as -2,
  // which is kBadParameter.
  return count < 0 ? kGeneralError : count;
}

std::int32_t ScannerLink::QueryDeviceStatus(std::uint8_t* status) {
  if (status == nullptr) {
    return kBadParameter;
  }
  const Answer answer = Ask(Command::kStatus);
  if (answer.result != kSuccess) {
    return answer.result;
  }
  if (answer.data.size() != kStatusSize) {
    return kWrongCharacter;
  }
  // No size is passed in, so the caller's buffer must hold kStatusSize bytes. It is written only
  // on success.
  std::memcpy(status, answer.data.data(), kStatusSize);
  return kSuccess;
}

std::int32_t ScannerLink::ReadDeviceIdentity(std::uint8_t* identity, std::int32_t size) {
  if (identity == nullptr || size < static_cast<std::int32_t>(kIdentitySize)) {
    return kBadParameter;
  }
  const Answer answer = Ask(Command::kIdentify);
  if (answer.result != kSuccess) {
    return answer.result;
  }
  if (answer.data.size() != kIdentitySize) {
    return kWrongCharacter;
  }
  std::memcpy(identity, answer.data.data(), kIdentitySize);
  // The identity is already copied here, so a value set in CurrentFaults() changes only the
  // returned code.
  return CurrentFaults().identity.value_or(kSuccess);
}

// The answer must be exactly one byte. Its value, 0 to 255, can't be mistaken for the negative
// error codes.
std::int32_t ScannerLink::QueryMode(Command command) {
  const Answer answer = Ask(command);
  if (answer.result != kSuccess) {
    return answer.result;
  }
  if (answer.data.size() != 1) {
    return kWrongCharacter;
  }
  return answer.data.front();
}

std::int32_t ScannerLink::QueryTextMode() { return QueryMode(Command::kTextMode); }

std::int32_t ScannerLink::QueryTrailerMode() { return QueryMode(Command::kTrailerMode); }

std::int32_t ScannerLink::ReadBarcodeRecord(std::uint8_t* record, std::int32_t index, std::int32_t size) {
  if (record == nullptr || index < 0 || size < 1) {
    return kBadParameter;
  }
  const auto unsignedIndex = static_cast<std::uint32_t>(index);
  // Most significant byte first, as in the count: index 258 is sent as 00 00 01 02.
  const std::array<std::uint8_t, kRecordIndexSize> request{
      static_cast<std::uint8_t>(unsignedIndex >> 24), static_cast<std::uint8_t>(unsignedIndex >> 16),
      static_cast<std::uint8_t>(unsignedIndex >> 8), static_cast<std::uint8_t>(unsignedIndex)};
  const Answer answer = Ask(Command::kReadRecord, request);
  // Tested before result, which Ask has already set to kGeneralError for this status.
  if (answer.status == DeviceStatus::kNoSuchRecord) {
    return AnswerPastCount();
  }
  if (answer.result != kSuccess) {
    return answer.result;
  }
  // An empty record is a success of length 0 and leaves the buffer untouched.
  if (answer.data.empty()) {
    return 0;
  }
  // The caller's buffer bounds the copy; the length tells it what was cut.
  std::memcpy(record, answer.data.data(), std::min(answer.data.size(), static_cast<std::size_t>(size)));
  // The full length, not the copied one: a record of 40 bytes read with size 16 copies 16 and
  // returns 40.
  return static_cast<std::int32_t>(answer.data.size());
}

std::int32_t ScannerLink::ClearStoredBarcodes() { return Ask(Command::kClear).result; }

}  // namespace vtx5
