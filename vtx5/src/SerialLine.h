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
// descriptor; every transfer ends by a deadline.
class SerialLine {
 public:
  enum class Status { kOk, kTimeout, kHangUp };

  struct ReadResult {
    Status status = Status::kOk;
    std::size_t count = 0;
  };

  // nullopt when the node is missing, cannot be opened or is no terminal.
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
  explicit SerialLine(int fd) : fd_(fd) {}
  void Close();

  int fd_ = -1;
};

}  // namespace vtx5
