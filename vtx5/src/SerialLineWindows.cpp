#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "SerialLine.h"

namespace vtx5 {
namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool ApplyRawMode(HANDLE handle, std::int32_t baud) {
  DCB settings{};
  settings.DCBlength = sizeof settings;
  if (!GetCommState(handle, &settings)) {
    return false;
  }
  settings.BaudRate = static_cast<DWORD>(baud);
  settings.ByteSize = 8;
  settings.Parity = NOPARITY;
  settings.StopBits = ONESTOPBIT;
  settings.fBinary = TRUE;
  settings.fParity = FALSE;
  settings.fOutxCtsFlow = FALSE;
  settings.fOutxDsrFlow = FALSE;
  settings.fDtrControl = DTR_CONTROL_ENABLE;
  settings.fDsrSensitivity = FALSE;
  settings.fOutX = FALSE;
  settings.fInX = FALSE;
  settings.fErrorChar = FALSE;
  settings.fNull = FALSE;
  settings.fRtsControl = RTS_CONTROL_ENABLE;
  // Otherwise a line error stops every later transfer until it is cleared.
  settings.fAbortOnError = FALSE;
  return SetCommState(handle, &settings) != 0;
}

// Milliseconds left until the deadline, rounded up so that a wait never
// ends just before it; 0 once it passed.
DWORD MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) {
    return 0;
  }
  // MAXDWORD has a meaning of its own in the time-outs.
  constexpr auto kLongest = static_cast<long long>(std::numeric_limits<DWORD>::max() - 1);
  return static_cast<DWORD>(left < kLongest ? left : kLongest);
}

// A read that got a byte returns once the line pauses this long.
constexpr DWORD kPauseAfterByteMilliseconds = 5;

// A read waits for the first byte until the time-out and returns after a
// pause in what follows; a write gives up after its time-out. (The mode
// that returns at the very first byte is not kept by every serial driver:
// Wine's waits out the whole time-out.)
bool BoundTransfers(HANDLE handle, DWORD readMilliseconds, DWORD writeMilliseconds) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = kPauseAfterByteMilliseconds;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = readMilliseconds;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = writeMilliseconds;
  return SetCommTimeouts(handle, &timeouts) != 0;
}

}  // namespace

std::optional<SerialLine> SerialLine::Open(const std::filesystem::path& device, std::int32_t baud) {
  const HANDLE handle =
      CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  SerialLine line(reinterpret_cast<std::intptr_t>(handle));
  if (!ApplyRawMode(handle, baud)) {
    return std::nullopt;
  }
  return line;
}

void SerialLine::Close() {
  if (handle_ != -1) {
    CloseHandle(HandleOf(handle_));
    handle_ = -1;
  }
}

bool SerialLine::SetBaud(std::int32_t baud) { return ApplyRawMode(HandleOf(handle_), baud); }

void SerialLine::DiscardInput() { PurgeComm(HandleOf(handle_), PURGE_RXCLEAR); }

SerialLine::Status SerialLine::WriteAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  const HANDLE handle = HandleOf(handle_);
  while (!bytes.empty()) {
    const DWORD left = MillisecondsUntil(deadline);
    if (left == 0) {
      return Status::kTimeout;
    }
    if (!BoundTransfers(handle, left, left)) {
      return Status::kHangUp;
    }
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return Status::kHangUp;
    }
    bytes = bytes.subspan(written);
  }
  return Status::kOk;
}

SerialLine::ReadResult SerialLine::ReadSome(std::span<std::uint8_t> buffer, Clock::time_point deadline) {
  const HANDLE handle = HandleOf(handle_);
  for (;;) {
    const DWORD left = MillisecondsUntil(deadline);
    if (left == 0) {
      return {Status::kTimeout, 0};
    }
    if (!BoundTransfers(handle, left, left)) {
      return {Status::kHangUp, 0};
    }
    DWORD received = 0;
    const auto room = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    // A device that went away fails the read; it never returns 0 bytes early.
    if (!ReadFile(handle, buffer.data(), room, &received, nullptr)) {
      return {Status::kHangUp, 0};
    }
    if (received > 0) {
      return {Status::kOk, received};
    }
  }
}

}  // namespace vtx5
