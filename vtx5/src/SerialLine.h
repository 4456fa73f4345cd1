#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vtx5 {

using Clock = std::chrono::steady_clock;

// One open serial device in raw mode, 8N1, no flow control. Owns its file
// descriptor (a handle on Windows); every transfer ends by a deadline.
class SerialLine {
 public:
  enum class Status { kOk, kTimeout, kHangUp };

  struct ReadResult {
    Status status = Status::kOk;
    std::size_t count = 0;
  };

  // nullopt when the device is missing, cannot be opened or is no serial line.
  static std::optional<SerialLine> Open(const std::filesystem::path& device, std::int32_t baud);

  SerialLine(SerialLine&& other) noexcept;
  SerialLine& operator=(SerialLine&& other) noexcept;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine();

  // False when the device no longer takes settings (it went away).
  bool SetBaud(std::int32_t baud);
  // Drops whatever arrived since the last exchange.
  void DiscardInput();
  Status WriteAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
  // Waits until at least one byte arrived or the deadline passed, then reads
  // at most buffer.size() bytes.
  ReadResult ReadSome(std::span<std::uint8_t> buffer, Clock::time_point deadline);

 private:
  // Both a descriptor and a Windows handle fit, and both mark "none" as -1.
  using NativeHandle = std::intptr_t;

  explicit SerialLine(NativeHandle handle) : handle_(handle) {}
  void Close();

  NativeHandle handle_ = -1;
};

}  // namespace vtx5
