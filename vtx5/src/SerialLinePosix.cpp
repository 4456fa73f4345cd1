/*
 * Implements SerialLine on termios and a non-blocking descriptor. Reads and writes first wait in
 * poll for the time left, then transfer what the descriptor takes or has, and go back to waiting
 * when the call was interrupted or would block. Timeouts therefore come only from WaitFor, while
 * other failures are reported as a hang-up.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "SerialLine.h"

namespace vtx5 {
namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// Any rate not listed falls back to 115200.
speed_t SpeedOf(std::int32_t baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 57600:
      return B57600;
    default:
      return B115200;
  }
}

bool ApplyRawMode(int fd, std::int32_t baud) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    return false;
  }
  cfmakeraw(&settings);
  // CLOCAL ignores the modem status lines, so a cable without carrier detect works; CREAD enables
  // the receiver.
  settings.c_cflag |= CLOCAL | CREAD;
  // Clearing CSTOPB gives one stop bit, and clearing HUPCL keeps the last close from dropping the
  // modem lines.
  settings.c_cflag &= ~(CSTOPB | CRTSCTS | HUPCL);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With at least one byte required, a read of 0 bytes can only mean hang-up.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, SpeedOf(baud));
  cfsetospeed(&settings, SpeedOf(baud));
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Milliseconds left until the deadline, rounded up so that a poll never
// returns just before it; 0 once it passed.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Result of waiting for one poll event; kOk means the event is there.
SerialLine::Status WaitFor(int fd, short event, Clock::time_point deadline) {
  for (;;) {
    // The time left is worked out again on each turn, so repeated signals can't stretch the wait
    // past the deadline.
    pollfd entry{fd, event, 0};
    const int ready = poll(&entry, 1, MillisecondsUntil(deadline));
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      return SerialLine::Status::kHangUp;
    }
    if (ready == 0) {
      return SerialLine::Status::kTimeout;
    }
    // Tested before anything else in revents, so bytes that arrived together with a hang-up can
    // still be read.
    if ((entry.revents & event) != 0) {
      return SerialLine::Status::kOk;
    }
    return SerialLine::Status::kHangUp;
  }
}

}  // namespace

std::optional<SerialLine> SerialLine::Open(const std::filesystem::path& device, std::int32_t baud) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  // Owns the descriptor from here on, so the failed return below closes it.
  SerialLine line(fd);
  if (!ApplyRawMode(fd, baud)) {
    return std::nullopt;
  }
  return line;
}

void SerialLine::Close() {
  if (handle_ >= 0) {
    ::close(Descriptor(handle_));
    handle_ = -1;
  }
}

bool SerialLine::SetBaud(std::int32_t baud) { return ApplyRawMode(Descriptor(handle_), baud); }

void SerialLine::DiscardInput() { tcflush(Descriptor(handle_), TCIFLUSH); }

SerialLine::Status SerialLine::WriteAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  const int fd = Descriptor(handle_);
  while (!bytes.empty()) {
    const Status ready = WaitFor(fd, POLLOUT, deadline);
    if (ready != Status::kOk) {
      return ready;
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // Readiness can be gone by the time of the write; the loop then waits again under the same
      // deadline.
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      return Status::kHangUp;
    }
    // A write may take only part: 4 of 10 bytes accepted leaves 6 for the next turn.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return Status::kOk;
}

SerialLine::ReadResult SerialLine::ReadSome(std::span<std::uint8_t> buffer, Clock::time_point deadline) {
  const int fd = Descriptor(handle_);
  for (;;) {
    const Status ready = WaitFor(fd, POLLIN, deadline);
    if (ready != Status::kOk) {
      return {ready, 0};
    }
    const ssize_t received = ::read(fd, buffer.data(), buffer.size());
    if (received > 0) {
      return {Status::kOk, static_cast<std::size_t>(received)};
    }
    if (received < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    // Reached on 0 bytes, the end of the stream, or on an error that a retry would not cure.
    return {Status::kHangUp, 0};
  }
}

}  // namespace vtx5
